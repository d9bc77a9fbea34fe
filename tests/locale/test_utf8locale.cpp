// The switch to a UTF-8 locale that the programs make before Qt starts: Qt
// then finds the codeset it wants (and says nothing), and every category
// but the character type means what the environment made it mean.
#include <QtTest>

#include <clocale>
#include <cstdlib>

#include <langinfo.h>

#include "toolrun.h"
#include "utf8locale.h"

namespace {

const char* const kVariables[] = {
    "LANG",        "LC_ALL",   "LC_CTYPE", "LC_NUMERIC", "LC_TIME",      "LC_COLLATE",     "LC_MONETARY",
    "LC_MESSAGES", "LC_PAPER", "LC_NAME",  "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION",
};

// "NAME=VALUE ..." as the environment's locale variables, and back.
void setLocaleEnvironment(const QString& settings)
{
    for (const char* name : kVariables)
        qunsetenv(name);
    for (const QString& setting : settings.split(u' ', Qt::SkipEmptyParts))
        qputenv(setting.section(u'=', 0, 0).toLatin1().constData(), setting.section(u'=', 1).toLatin1());
}

QString localeEnvironment()
{
    QStringList set;
    for (const char* name : kVariables)
        if (qEnvironmentVariableIsSet(name))
            set << QString::fromLatin1(name) + u'=' + qEnvironmentVariable(name);
    return set.join(u' ');
}

bool utf8Codeset()
{
    const QByteArray codeset = QByteArray(nl_langinfo(CODESET)).toLower();
    return codeset == "utf-8" || codeset == "utf8";
}

} // namespace

class TestUtf8Locale : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { std::setlocale(LC_ALL, "C"); }

    void switchesTheCharacterTypeOnly_data()
    {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("after");
        QTest::newRow("no locale at all") << ""
                                          << "LC_CTYPE=C.UTF-8";
        QTest::newRow("the C locale") << "LANG=C"
                                      << "LANG=C LC_CTYPE=C.UTF-8";
        QTest::newRow("LC_ALL over the other categories")
            << "LANG=C.UTF-8 LC_ALL=POSIX LC_PAPER=C.UTF-8"
            << "LANG=C.UTF-8 LC_CTYPE=C.UTF-8 LC_NUMERIC=POSIX LC_TIME=POSIX LC_COLLATE=POSIX LC_MONETARY=POSIX "
               "LC_MESSAGES=POSIX LC_PAPER=POSIX LC_NAME=POSIX LC_ADDRESS=POSIX LC_TELEPHONE=POSIX "
               "LC_MEASUREMENT=POSIX LC_IDENTIFICATION=POSIX";
        QTest::newRow("only the character type C") << "LANG=C.UTF-8 LC_CTYPE=C"
                                                   << "LANG=C.UTF-8 LC_CTYPE=C.UTF-8";
        QTest::newRow("UTF-8 already") << "LANG=C.UTF-8"
                                       << "LANG=C.UTF-8";
        QTest::newRow("a locale that is not installed") << "LANG=xx_YY.UTF-8"
                                                        << "LANG=xx_YY.UTF-8 LC_CTYPE=C.UTF-8";
    }
    void switchesTheCharacterTypeOnly()
    {
        QFETCH(QString, environment);
        QFETCH(QString, after);
        setLocaleEnvironment(environment);
        std::setlocale(LC_ALL, "C");
        useUtf8Locale();
        QCOMPARE(localeEnvironment(), after);
        // The process's messages and numbers stay C until Qt sets them.
        QCOMPARE(QByteArray(std::setlocale(LC_MESSAGES, nullptr)), QByteArray("C"));
        QCOMPARE(QByteArray(std::setlocale(LC_NUMERIC, nullptr)), QByteArray("C"));
        // What Qt does first; its check of the codeset then passes, also
        // where the environment's locale cannot be loaded.
        std::setlocale(LC_ALL, "");
        QVERIFY2(utf8Codeset(), nl_langinfo(CODESET));
    }

    // The drawing commands start Qt: in the C locale they say nothing about
    // it (Qt 6.8 warns in four lines unless the switch came first).
    void drawingCommandsSayNothingInTheCLocale()
    {
        QTemporaryDir dir;
        const QString settings = dir.filePath(QStringLiteral("a.om7"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : kVariables)
            env.remove(QString::fromLatin1(name));
        QCOMPARE(launch(QStringLiteral(OM7TOOL_PATH), {QStringLiteral("defaults"), QStringLiteral("-o"), settings}, env)
                     .status,
                 0);
        for (const QString& command : {QStringLiteral("picture"), QStringLiteral("pdf")}) {
            const QString out = dir.filePath(QStringLiteral("out.") +
                                             (command == u"pdf" ? QStringLiteral("pdf") : QStringLiteral("png")));
            const Run r = launch(QStringLiteral(OM7TOOL_PATH), {command, settings, QStringLiteral("-o"), out}, env);
            QCOMPARE(r.err, QByteArray());
            QCOMPARE(r.status, 0);
            QVERIFY(QFileInfo(out).size() > 0);
        }
    }
};

QTEST_APPLESS_MAIN(TestUtf8Locale)
#include "test_utf8locale.moc"
