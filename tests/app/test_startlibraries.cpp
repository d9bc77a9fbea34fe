#include <QtTest>

// What the program loads to start: Qt's print support and the print
// system's library (and what they pull in) are loaded on the first print,
// not at every start. The dynamic
// loader's own account lists every library it loads.
class TestStartLibraries : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void noPrintServiceLibraryAtStart_data()
    {
        QTest::addColumn<QString>("library");
        for (const char* library : {"libQt6PrintSupport.so", "xrom7k-print.so", "libcups.so", "libgnutls.so",
                                    "libavahi-client.so", "libkrb5.so"})
            QTest::newRow(library) << QString::fromLatin1(library);
    }

    void noPrintServiceLibraryAtStart()
    {
        QFETCH(QString, library);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(XROM7K_PATH), {QStringLiteral("--version")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QByteArray account = p.readAllStandardError();
        QVERIFY2(account.contains("libQt6Widgets.so"), "the loader's account is there");
        QVERIFY2(!account.contains(library.toLatin1()), qPrintable(library));
    }
};

QTEST_GUILESS_MAIN(TestStartLibraries)
#include "test_startlibraries.moc"
