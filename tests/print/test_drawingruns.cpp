// What a drawing run of om7tool leaves in the temporary folder: nothing,
// however it ends, as long as the end can be caught.
#include <QtTest>

#include <csignal>

#include "toolrun.h"

class TestDrawingRuns : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString fleet;

    QProcessEnvironment environment(const QString& tmp) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmp);
        env.remove(QStringLiteral("XDG_RUNTIME_DIR")); // Qt's wants one of its own then
        return env;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        fleet = dir.filePath(QStringLiteral("fleet"));
        QVERIFY(QDir().mkpath(fleet));
        const QString first = fleet + QStringLiteral("/m0.om7");
        QCOMPARE(launch(QStringLiteral(OM7TOOL_PATH), {QStringLiteral("defaults"), QStringLiteral("-o"), first}).status,
                 0);
        // Enough sheets that a run is still drawing when it is stopped.
        for (int i = 1; i < 3000; ++i)
            QVERIFY(QFile::copy(first, fleet + QStringLiteral("/m%1.om7").arg(i)));
    }

    void signalledRunLeavesNothing_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGPIPE") << SIGPIPE;
        QTest::newRow("SIGABRT") << SIGABRT;
        QTest::newRow("SIGALRM") << SIGALRM;
        QTest::newRow("SIGUSR1") << SIGUSR1;
    }
    void signalledRunLeavesNothing()
    {
        QFETCH(int, signal);
        QTemporaryDir tmp;
        QProcess run;
        run.setProcessEnvironment(environment(tmp.path()));
        run.setStandardOutputFile(QProcess::nullDevice());
        run.start(QStringLiteral(OM7TOOL_PATH),
                  {QStringLiteral("pdf"), fleet, QStringLiteral("-o"), QStringLiteral("-")});
        QVERIFY(run.waitForStarted());
        // Once it has a folder there, Qt has started and the run draws.
        const QDir folder(tmp.path());
        QTRY_VERIFY_WITH_TIMEOUT(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() >= 1,
                                 20000);
        ::kill(static_cast<pid_t>(run.processId()), signal);
        QVERIFY(run.waitForFinished(20000));
        QCOMPARE(run.exitStatus(), QProcess::CrashExit);
        QCOMPARE(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // A TMPDIR that does not exist: the run stages in /tmp, never in the
    // current or the root folder, and Qt makes no runtime folder there.
    void missingTmpdirFallsBackToTmp()
    {
        const QString cwd = dir.filePath(QStringLiteral("here"));
        QVERIFY(QDir().mkpath(cwd));
        QProcess run;
        run.setProcessEnvironment(environment(dir.filePath(QStringLiteral("nonexistent"))));
        run.setWorkingDirectory(cwd);
        run.start(QStringLiteral(OM7TOOL_PATH), {QStringLiteral("pdf"), fleet + QStringLiteral("/m0.om7"),
                                                 QStringLiteral("-o"), QStringLiteral("-")});
        QVERIFY(run.waitForFinished(60000));
        QCOMPARE(run.exitCode(), 0);
        QVERIFY(run.readAllStandardOutput().startsWith("%PDF-"));
        QCOMPARE(run.readAllStandardError(), QByteArray());
        QCOMPARE(QDir(cwd).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestDrawingRuns)
#include "test_drawingruns.moc"
