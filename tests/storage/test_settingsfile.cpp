/*
 * Saves and loads settings files in a temporary folder and compares them byte for byte with what
 * the encoder gives, or field for field with the record. Most tests start from one of two records,
 * the defaults and the one from changed(), so that a step that did nothing shows up as a wrong
 * record or wrong bytes. The harder saves run in another process: through the command-line tool as
 * an unprivileged user, or in a forked child whose memory or file size is limited or measured. The
 * parent then looks at the exit status, the file's bytes and what else is in the folder.
 */
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "filecontents.h"
#include "settingsfixture.h"
#include "filelayout.h"
#include "settingsfileqt.h"
#include "unprivileged.h"

namespace {

// Must differ from defaultSettings(), since tests tell a loaded or untouched record from a default
// one by comparing with this.
Configuration changed()
{
    Configuration c = defaultSettings();
    c.CTIndex = 300;
    c.Alarm2.VoltageReversal = 1;
    c.DemandSyncInput = 0;
    return c;
}

// The expected bytes come from the program's own encoder, so these tests check what reaches the
// disk, not the layout of the fields. QByteArray copies the data, so the result outlives b.
QByteArray bytes(const Configuration& c)
{
    const SettingsBytes b = encodeSettingsFile(c);
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row. Assigning the new folder
    // destroys the previous one, which deletes its files.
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
        // Starts from the defaults, so a field the read failed to fill would differ from
        // changed().
        Configuration back = defaultSettings();
        QVERIFY(readSettingsFile(path, back));
        QCOMPARE(back, changed());
    }

    void savingOverALongerFileKeepsItsTail()
    {
        const QString path = dir.filePath(QStringLiteral("long.om7"));
        const QByteArray tail(24, '\x7e');
        // 100 bytes on disk: 76 to be overwritten and 24 that belong to no setting. After the save
        // the size is still 100, and the last 24 are unchanged.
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
        // Shorter than the 76-byte record, so no tail exists to keep, and the result is the same
        // as for a new file.
        put(path, QByteArray(10, '\x01'));
        QVERIFY(writeSettingsFile(path, defaultSettings()));
        QCOMPARE(contents(path), bytes(defaultSettings()));
    }

    void readingAShortFileIsASuccess()
    {
        const QString path = dir.filePath(QStringLiteral("empty.om7"));
        put(path, {});
        // An empty file holds no fields, so the read succeeds and the record keeps the values it
        // had, not the defaults.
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
        // Made for each row, though only the last one names it. It can succeed each time because
        // init() gives each row an empty folder.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        const QString path = dir.filePath(name);
        Configuration c = changed();
        QVERIFY(!readSettingsFile(path, c));
        // A failed read must leave the caller's record as it was.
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
        // 80 bytes, 76 of settings and 4 of tail, so a partial overwrite or a cut would show in
        // the comparison below.
        const QByteArray old = bytes(changed()) + "tail";
        put(path, old);
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));

        const Run r = nobody.run({QStringLiteral("defaults"), QStringLiteral("-o"), path});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, "om7tool defaults: cannot write " + path.toUtf8() + ": permission denied\n");
        QCOMPARE(contents(path), old);
        // Hidden files are counted too, so a temporary file left by the refused save would raise
        // the number above three.
        QCOMPARE(QDir(nobody.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }

    // Where a replacement would fail or hand the file over, the file is
    // written in place: its first 76 bytes, nothing else about it changed.
    void savedInPlaceWhereReplacingIsUnsafe_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("fileOfNobody"); // else root's
        QTest::addColumn<int>("fileMode");
        // In the first row the folder, made by root, lets nobody create or rename no file. In the
        // second a rename would work but leave a file owned by nobody. In the third the sticky bit
        // stops nobody from replacing a file that root owns.
        QTest::newRow("nobody's file in a folder nobody may not write") << 0755 << true << 0644;
        QTest::newRow("root's 0666 file in a folder anyone may write") << 0777 << false << 0666;
        QTest::newRow("root's 0666 file in a sticky folder like /tmp") << 01777 << false << 0666;
    }

    void savedInPlaceWhereReplacingIsUnsafe()
    {
        QFETCH(int, folderMode);
        QFETCH(bool, fileOfNobody);
        QFETCH(int, fileMode);
        if (::geteuid() != 0)
            QSKIP("files of two owners need root");
        const UnprivilegedTool nobody;
        if (!nobody.isReady())
            QFAIL(qPrintable(nobody.why()));
        const QString folder = nobody.filePath(QStringLiteral("folder"));
        QVERIFY(QDir().mkdir(folder));
        const QString path = folder + QStringLiteral("/site.om7");
        const QByteArray tail(24, '\x7e');
        put(path, bytes(changed()) + tail);
        const QByteArray native = QFile::encodeName(path);
        // The file is written first, while root still owns the setup. The modes are then set with
        // chmod because the umask may have narrowed those given at creation.
        if (fileOfNobody)
            QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
        QCOMPARE(::chmod(native.constData(), static_cast<mode_t>(fileMode)), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), static_cast<mode_t>(folderMode)), 0);
        struct stat before {};
        QCOMPARE(::stat(native.constData(), &before), 0);

        const Run r = nobody.run({QStringLiteral("defaults"), QStringLiteral("-o"), path});
        // Compared before the status, so that a failure prints the tool's own message.
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.status, 0);
        QCOMPARE(contents(path), bytes(defaultSettings()) + tail);
        struct stat after {};
        QCOMPARE(::stat(native.constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino); // the same file, not a new one
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("site.om7")});
    }

    // The bytes after the settings are copied by the file system, holes
    // kept: a 2 GiB sparse file costs neither memory nor disk.
    void largeSparseFileKeepsItsTailAndHoles()
    {
        const QString path = dir.filePath(QStringLiteral("huge.om7"));
        const QByteArray native = QFile::encodeName(path);
        // The cast comes before the shift because 2 << 30 is 2147483648, one more than a 32-bit
        // int can hold.
        constexpr off_t kSize = off_t(2) << 30;
        {
            const int fd = ::open(native.constData(), O_CREAT | O_WRONLY, 0644);
            QVERIFY(fd >= 0);
            const QByteArray head = bytes(changed()) + "after the settings";
            // Three small writes far apart. The gaps between them are never written and stay
            // holes, and the last one starts at kSize - 3, so the file ends exactly at kSize.
            QCOMPARE(::pwrite(fd, head.constData(), head.size(), 0), head.size());
            QCOMPARE(::pwrite(fd, "middle", 6, kSize / 2), 6);
            QCOMPARE(::pwrite(fd, "end", 3, kSize - 3), 3);
            QCOMPARE(::close(fd), 0);
        }
        // In a child, so that its peak memory is the save's alone.
        const long pageKiB = ::sysconf(_SC_PAGESIZE) / 1024;
        long residentKiB = 0;
        {
            QFile statm(QStringLiteral("/proc/self/statm"));
            QVERIFY(statm.open(QIODevice::ReadOnly));
            // The second number in statm is the resident size in pages. With 4096-byte pages, 5000
            // pages give 20000 KiB.
            residentKiB = statm.readAll().split(' ').value(1).toLong() * pageKiB;
        }
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        // The child leaves by _exit, so it does not run the exit handlers and static destructors
        // it shares with the test process.
        if (pid == 0)
            ::_exit(writeSettingsFile(path, defaultSettings()) ? 0 : 1);
        int status = 0;
        rusage usage{};
        QCOMPARE(::wait4(pid, &status, 0, &usage), pid);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // On Linux ru_maxrss is in KiB and includes pages the child took over from the parent,
        // hence the subtraction. The save may add less than 32 MiB, far below the 2097152 KiB of
        // the whole file.
        QVERIFY2(usage.ru_maxrss - residentKiB < 32 * 1024, qPrintable(QString::number(usage.ru_maxrss - residentKiB)));

        struct stat st {};
        QCOMPARE(::stat(native.constData(), &st), 0);
        QCOMPARE(st.st_size, kSize);
        // st_blocks counts units of 512 bytes. Under 16 MiB on disk means the holes were not
        // filled with zeros.
        QVERIFY2(st.st_blocks * 512 < 16 << 20, qPrintable(QString::number(st.st_blocks * 512)));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // 94 is 76 bytes of settings plus the 18 of the text after them.
        QCOMPARE(f.read(94), bytes(defaultSettings()) + "after the settings");
        QVERIFY(f.seek(kSize / 2 - 2));
        // Two zero bytes from the hole, then the six letters. The length is given because the
        // literal starts with a null byte, where a plain string would end.
        QCOMPARE(f.read(8), QByteArray("\0\0middle", 8));
        QVERIFY(f.seek(kSize - 3));
        QCOMPARE(f.read(3), QByteArray("end"));
    }

    void writeCutShortLeavesTheOldFile_data()
    {
        QTest::addColumn<int>("limit");
        // The old file is 106 bytes, 76 of settings and 30 of tail. A limit of 40 stops within the
        // settings, and one of 80 leaves room for only 4 tail bytes.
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
        // The limit is set in the child so that the test process can still write. SIGXFSZ would
        // kill the child by default; ignored, it lets the write fail with an error the save can
        // report.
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
        // The old bytes must survive whole, and no half-written temporary file may stay beside
        // them.
        QCOMPARE(contents(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("full.om7")});
    }

private:
    std::unique_ptr<QTemporaryDir> tmp;
    // Lets the tests use dir like a plain folder object while init() replaces the real one. It
    // looks up tmp at each call, so it must not be used before init() has run.
    struct Dir {
        TestSettingsFile* t;
        QString filePath(const QString& name) const { return t->tmp->filePath(name); }
        QString path() const { return t->tmp->path(); }
    } dir{this};
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "test_settingsfile.moc"
