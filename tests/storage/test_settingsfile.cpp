#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "filecontents.h"
#include "settingsfixture.h"
#include "filelayout.h"
#include "settingsfileqt.h"
#include "unprivileged.h"

namespace {

Configuration changed()
{
    Configuration c = defaultSettings();
    c.CTIndex = 300;
    c.Alarm2.VoltageReversal = 1;
    c.DemandSyncInput = 0;
    return c;
}

QByteArray bytes(const Configuration& c)
{
    const SettingsBytes b = encodeSettingsFile(c);
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
    }

    void newFileIsExactly76Bytes()
    {
        const QString path = dir.filePath(QStringLiteral("SITE1.OM7"));
        QVERIFY(writeSettingsFile(path, defaultSettings()));
        QCOMPARE(contents(path), bytes(defaultSettings()));
    }

    void writeThenReadGivesEveryField()
    {
        const QString path = dir.filePath(QStringLiteral("round.om2"));
        QVERIFY(writeSettingsFile(path, changed()));
        Configuration back = defaultSettings();
        QVERIFY(readSettingsFile(path, back));
        QCOMPARE(back, changed());
    }

    void savingOverALongerFileKeepsItsTail()
    {
        const QString path = dir.filePath(QStringLiteral("long.om7"));
        const QByteArray tail(24, '\x7e');
        put(path, QByteArray(76, '\x01') + tail);
        QVERIFY(writeSettingsFile(path, changed()));
        QCOMPARE(contents(path), bytes(changed()) + tail);
        Configuration back = defaultSettings();
        QVERIFY(readSettingsFile(path, back));
        QCOMPARE(back, changed());
    }

    void savingOverAShorterFileReplacesIt()
    {
        const QString path = dir.filePath(QStringLiteral("short.om7"));
        put(path, QByteArray(10, '\x01'));
        QVERIFY(writeSettingsFile(path, defaultSettings()));
        QCOMPARE(contents(path), bytes(defaultSettings()));
    }

    void readingAShortFileIsASuccess()
    {
        const QString path = dir.filePath(QStringLiteral("empty.om7"));
        put(path, {});
        Configuration c = changed();
        QVERIFY(readSettingsFile(path, c));
        QCOMPARE(c, changed());
    }

    void missingOrUnusablePathsFail_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("writable");
        QTest::newRow("missing file: read fails, write creates it") << "nothere.om7" << true;
        QTest::newRow("missing directory") << "no/such/dir.om7" << false;
        QTest::newRow("a directory") << "sub" << false;
    }

    void missingOrUnusablePathsFail()
    {
        QFETCH(QString, name);
        QFETCH(bool, writable);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        const QString path = dir.filePath(name);
        Configuration c = changed();
        QVERIFY(!readSettingsFile(path, c));
        QCOMPARE(c, changed());
        QCOMPARE(bool(writeSettingsFile(path, defaultSettings())), writable);
    }

    void readOnlyFileIsRefused()
    {
        // Root may write anything, so the attempt runs as an unprivileged
        // user, through the command-line tool that wraps the same function.
        const UnprivilegedTool nobody;
        if (!nobody.isReady())
            QFAIL(qPrintable(nobody.why()));
        const QString path = nobody.filePath(QStringLiteral("locked.om7"));
        const QByteArray old = bytes(changed()) + "tail";
        put(path, old);
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));

        const Run r = nobody.run({QStringLiteral("defaults"), QStringLiteral("-o"), path});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, "om7tool defaults: cannot write " + path.toUtf8() + ": permission denied\n");
        QCOMPARE(contents(path), old);
        QCOMPARE(QDir(nobody.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }

    void writeCutShortLeavesTheOldFile_data()
    {
        QTest::addColumn<int>("limit");
        QTest::newRow("nothing fits") << 0;
        QTest::newRow("part of the settings fit") << 40;
        QTest::newRow("the settings fit, the kept tail does not") << 80;
    }

    void writeCutShortLeavesTheOldFile()
    {
        // A real short write: a child process with a file-size limit, as on a
        // disk that fills up part-way through the save.
        QFETCH(int, limit);
        const QString path = dir.filePath(QStringLiteral("full.om7"));
        const QByteArray old = bytes(changed()) + QByteArray(30, '\x55');
        put(path, old);

        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit rl{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
            ::setrlimit(RLIMIT_FSIZE, &rl);
            ::_exit(writeSettingsFile(path, defaultSettings()) ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 1);
        QCOMPARE(contents(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("full.om7")});
    }

private:
    std::unique_ptr<QTemporaryDir> tmp;
    struct Dir {
        TestSettingsFile* t;
        QString filePath(const QString& name) const { return t->tmp->filePath(name); }
        QString path() const { return t->tmp->path(); }
    } dir{this};
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "test_settingsfile.moc"
