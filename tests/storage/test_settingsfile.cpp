#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "settingsfixture.h"
#include "filelayout.h"
#include "settingsfile.h"
#include "unprivileged.h"

namespace {

Configuration Changed()
{
    Configuration c = Defaults();
    c.CTIndex = 300;
    c.Alarm2.VoltageReversal = 1;
    c.DemandSyncInput = 0;
    return c;
}

QByteArray Bytes(const Configuration& c)
{
    const SettingsBytes b = EncodeSettingsFile(c);
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

QByteArray Contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void Put(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), data.size());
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
        QVERIFY(WriteSettingsFile(path, Defaults()));
        QCOMPARE(Contents(path), Bytes(Defaults()));
    }

    void writeThenReadGivesEveryField()
    {
        const QString path = dir.filePath(QStringLiteral("round.om2"));
        QVERIFY(WriteSettingsFile(path, Changed()));
        Configuration back = Defaults();
        QVERIFY(ReadSettingsFile(path, back));
        QCOMPARE(back, Changed());
    }

    void savingOverALongerFileKeepsItsTail()
    {
        const QString path = dir.filePath(QStringLiteral("long.om7"));
        const QByteArray tail(24, '\x7e');
        Put(path, QByteArray(76, '\x01') + tail);
        QVERIFY(WriteSettingsFile(path, Changed()));
        QCOMPARE(Contents(path), Bytes(Changed()) + tail);
        Configuration back = Defaults();
        QVERIFY(ReadSettingsFile(path, back));
        QCOMPARE(back, Changed());
    }

    void savingOverAShorterFileReplacesIt()
    {
        const QString path = dir.filePath(QStringLiteral("short.om7"));
        Put(path, QByteArray(10, '\x01'));
        QVERIFY(WriteSettingsFile(path, Defaults()));
        QCOMPARE(Contents(path), Bytes(Defaults()));
    }

    void readingAShortFileIsASuccess()
    {
        const QString path = dir.filePath(QStringLiteral("empty.om7"));
        Put(path, {});
        Configuration c = Changed();
        QVERIFY(ReadSettingsFile(path, c));
        QCOMPARE(c, Changed());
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
        Configuration c = Changed();
        QVERIFY(!ReadSettingsFile(path, c));
        QCOMPARE(c, Changed());
        QCOMPARE(bool(WriteSettingsFile(path, Defaults())), writable);
    }

    void readOnlyFileIsRefused()
    {
        // Root may write anything, so the attempt runs as an unprivileged
        // user, through the command-line tool that wraps the same function.
        const UnprivilegedTool nobody;
        if (!nobody.isReady())
            QFAIL(qPrintable(nobody.why()));
        const QString path = nobody.filePath(QStringLiteral("locked.om7"));
        const QByteArray old = Bytes(Changed()) + "tail";
        Put(path, old);
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));

        const Run r = nobody.run({QStringLiteral("defaults"), QStringLiteral("-o"), path});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, "om7tool defaults: cannot write " + path.toUtf8() + ": permission denied\n");
        QCOMPARE(Contents(path), old);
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
        const QByteArray old = Bytes(Changed()) + QByteArray(30, '\x55');
        Put(path, old);

        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit rl{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
            ::setrlimit(RLIMIT_FSIZE, &rl);
            ::_exit(WriteSettingsFile(path, Defaults()) ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 1);
        QCOMPARE(Contents(path), old);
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
