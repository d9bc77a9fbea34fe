// The program itself, from its main(), under a file-size limit (ulimit -f):
// a Save that runs into it is a write error with its message box, not a
// death by SIGXFSZ, and the file and its folder stay as they were.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include "toolrun.h"

class TestFileSizeLimit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void saveUnderTheLimitSaysWhy()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString site = tmp.filePath(QStringLiteral("site.om7"));
        const QByteArray before(76, '\0');
        {
            QFile f(site);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(before) == 76);
        }
        QProcess program;
        QProcessEnvironment env = withPreloaded(QStringLiteral(OM7_SAVEDRIVER_PATH));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Whatever else the program may write (caches) goes here too.
        for (const char* name : {"HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
            env.insert(QString::fromLatin1(name), tmp.path());
        program.setProcessEnvironment(env);
        program.setChildProcessModifier([] {
            const rlimit none{0, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &none);
        });
        program.start(QStringLiteral(XROM7K_PATH), {site});
        QVERIFY(program.waitForFinished(60000));
        const QByteArray err = program.readAllStandardError();
        QVERIFY2(program.exitStatus() == QProcess::NormalExit, err.constData());
        QCOMPARE(program.exitCode(), 0);
        const QByteArray out = program.readAllStandardOutput();
        QCOMPARE(out, "box: Configuration read from " + QFile::encodeName(site) + "\nbox: Error - could not write to " +
                          QFile::encodeName(site) + "\n");
        QFile f(site);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("site.om7")});
    }
};

QTEST_GUILESS_MAIN(TestFileSizeLimit)
#include "test_filesizelimit.moc"
