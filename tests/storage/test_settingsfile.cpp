#include <QtTest>

#include <algorithm>
#include <cstdlib>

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
        OM7_AS_ROOT_WITH_NOBODY(nobody, "files of two owners need root");
        const QString folder = nobody.makeFolder();
        QVERIFY(!folder.isEmpty());
        const QString path = folder + QStringLiteral("/site.om7");
        const QByteArray tail(24, '\x7e');
        put(path, bytes(changed()) + tail);
        const QByteArray native = QFile::encodeName(path);
        if (fileOfNobody)
            QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
        QCOMPARE(::chmod(native.constData(), static_cast<mode_t>(fileMode)), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), static_cast<mode_t>(folderMode)), 0);
        struct stat before {};
        QCOMPARE(::stat(native.constData(), &before), 0);

        const Run r = nobody.run({QStringLiteral("defaults"), QStringLiteral("-o"), path});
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

    // Only a settings file is ever written in place: a picture or a PDF
    // that cannot be replaced is refused, the old file whole.
    void picturesAndPdfsAreNeverWrittenInPlace_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("picture") << QStringLiteral("picture");
        QTest::newRow("pdf") << QStringLiteral("pdf");
    }

    void picturesAndPdfsAreNeverWrittenInPlace()
    {
        QFETCH(QString, command);
        OM7_AS_ROOT_WITH_NOBODY(nobody, "a file in a folder its owner may not write needs root to set up");
        const QString settings = nobody.filePath(QStringLiteral("site.om7"));
        put(settings, bytes(changed()));
        const QString folder = nobody.makeFolder();
        QVERIFY(!folder.isEmpty());
        const QString out = folder + QStringLiteral("/out");
        const QByteArray old = "the old file, which nobody may write";
        put(out, old);
        QCOMPARE(::chown(QFile::encodeName(out).constData(), 65534, 65534), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);

        const Run r = nobody.run({command, settings, QStringLiteral("-o"), out});
        QCOMPARE(r.status, 1);
        // Our one line; fontconfig may add its own where nobody has no
        // writable cache (a fresh system).
        const QByteArray line =
            "om7tool " + command.toUtf8() + ": cannot write " + out.toUtf8() + ": permission denied";
        QVERIFY2(r.err.split('\n').contains(line), r.err.constData());
        QCOMPARE(contents(out), old);
    }

    // A file-size limit is a write error with its message, not a silent
    // death; the temporary file goes.
    void fileSizeLimitIsAWriteError()
    {
        const QString path = dir.filePath(QStringLiteral("site.om7"));
        put(path, bytes(defaultSettings()));
        QProcess p;
        p.setChildProcessModifier([] {
            const rlimit none{0, 0};
            ::setrlimit(RLIMIT_FSIZE, &none);
        });
        p.start(QStringLiteral(OM7TOOL_PATH), {QStringLiteral("set"), path, QStringLiteral("Hz50=true")});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(p.readAllStandardError(),
                 "om7tool set: cannot write " + QFile::encodeName(path) + ": file too large\n");
        QCOMPARE(contents(path), bytes(defaultSettings()));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("site.om7")});
    }

    // A file with other names is never written in place: there, its other
    // names would change too. Where it cannot be replaced either, the save
    // is refused and every name keeps its bytes.
    void hardLinkedFileIsNotWrittenInPlace()
    {
        OM7_AS_ROOT_WITH_NOBODY(nobody, "files of two owners need root");
        const QString folder = nobody.makeFolder();
        QVERIFY(!folder.isEmpty());
        const QString path = folder + QStringLiteral("/site.om7");
        const QString twin = nobody.filePath(QStringLiteral("twin.om7"));
        const QByteArray old = bytes(changed());
        put(path, old);
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(twin).constData()), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);

        const Run r = nobody.run({QStringLiteral("defaults"), QStringLiteral("-o"), path});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, "om7tool defaults: cannot write " + path.toUtf8() +
                            ": it has other hard links, and no new file can be made beside it: permission denied\n");
        QCOMPARE(contents(path), old);
        QCOMPARE(contents(twin), old);
    }

    // In place, a save is one write of the 76 bytes at the start: a save
    // killed at any point leaves the old bytes or the new, the tail as it
    // was. A short old file that grows is its old bytes at their old length,
    // or the whole new 76.
    void inPlaceSavesKilledAtRandomLeaveOldOrNew_data()
    {
        QTest::addColumn<int>("oldLength");
        QTest::newRow("76 bytes and a tail") << 100;
        QTest::newRow("a short file that grows") << 40;
    }

    void inPlaceSavesKilledAtRandomLeaveOldOrNew()
    {
        QFETCH(int, oldLength);
        OM7_AS_ROOT_WITH_NOBODY(nobody, "a file in a folder its owner may not write needs root to set up");
        const QString folder = nobody.makeFolder();
        QVERIFY(!folder.isEmpty());
        const QString path = folder + QStringLiteral("/site.om7");
        const QByteArray native = QFile::encodeName(path);
        const QByteArray tail(24, '\x7e');
        const QByteArray a = bytes(changed()) + tail;
        const QByteArray b = bytes(defaultSettings()) + tail;
        const QByteArray start = a.left(oldLength);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);

        QSet<QByteArray> seen;
        std::srand(static_cast<unsigned>(::getpid()));
        for (int run = 0; run < 150; ++run) {
            put(path, start);
            QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
            const pid_t pid = ::fork();
            QVERIFY(pid >= 0);
            if (pid == 0) {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(2);
                for (int i = 0;; ++i) {
                    if (!writeSettingsFile(path, i % 2 ? changed() : defaultSettings()))
                        ::_exit(3);
                }
            }
            ::usleep(static_cast<useconds_t>(std::rand() % 3000));
            ::kill(pid, SIGKILL);
            int status = 0;
            QCOMPARE(::waitpid(pid, &status, 0), pid);
            QVERIFY2(WIFSIGNALED(status), qPrintable(QString::number(WEXITSTATUS(status))));
            const QByteArray now = contents(path);
            const QByteArray grown = oldLength < 76 ? now.left(76) : now;
            QVERIFY2(now == start || grown == a.left(std::max(76, oldLength)) ||
                         grown == b.left(std::max(76, oldLength)),
                     now.toHex().constData());
            seen.insert(now);
        }
        // The kills fell both before and within the saves.
        QVERIFY2(seen.size() >= 2, "every kill fell at the same point");
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("site.om7")});
    }

    // Two updates of one file at once: the second waits for the first's
    // lock and then reads what it wrote, so both changes land.
    void concurrentSetsKeepBothChanges()
    {
        const QString path = dir.filePath(QStringLiteral("shared.om7"));
        const QString alone = dir.filePath(QStringLiteral("alone.om7"));
        put(alone, bytes(defaultSettings()));
        for (const char* change : {"Hz50=true", "CTIndex=300"})
            QCOMPARE(
                QProcess::execute(QStringLiteral(OM7TOOL_PATH), {QStringLiteral("set"), alone, QLatin1String(change)}),
                0);
        const QByteArray both = contents(alone);
        QVERIFY(both != bytes(defaultSettings()));
        for (int round = 0; round < 30; ++round) {
            put(path, bytes(defaultSettings()));
            QProcess first, second;
            first.start(QStringLiteral(OM7TOOL_PATH), {QStringLiteral("set"), path, QStringLiteral("Hz50=true")});
            second.start(QStringLiteral(OM7TOOL_PATH), {QStringLiteral("set"), path, QStringLiteral("CTIndex=300")});
            QVERIFY(first.waitForFinished(20000) && second.waitForFinished(20000));
            QCOMPARE(first.readAllStandardError(), QByteArray());
            QCOMPARE(second.readAllStandardError(), QByteArray());
            QCOMPARE(first.exitCode(), 0);
            QCOMPARE(second.exitCode(), 0);
            QCOMPARE(contents(path), both);
        }
    }

    // A writer that takes no lock renames its file over the one being
    // updated: the update fails and says why, and that writer's file stays.
    void updateOfAReplacedFileFails()
    {
        const QString path = dir.filePath(QStringLiteral("site.om7"));
        const QString other = dir.filePath(QStringLiteral("other.om7"));
        put(path, bytes(defaultSettings()));
        put(other, bytes(changed()));
        SettingsUpdate update(QFile::encodeName(path).toStdString());
        Configuration c = defaultSettings();
        QVERIFY(update.read(c));
        QCOMPARE(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
        c.Hz50 = 1;
        QCOMPARE(QString::fromStdString(update.write(c).cause), QStringLiteral("the file changed during the save"));
        QCOMPARE(contents(path), bytes(changed()));
    }

    // A save against the state of a file read earlier: any of its marks
    // that differs is another program's change, and nothing is written.
    // Each mark alone, as a change can show in one only (the bytes: one
    // made within the clock's last tick; the change time: a mode changed).
    void saveAgainstAnEarlierStateChecksEachMark_data()
    {
        QTest::addColumn<QString>("mark");
        QTest::addColumn<int>("found");
        QTest::newRow("none differs: saved") << "" << int(FileChange::None);
        QTest::newRow("a byte") << "bytes" << int(FileChange::Changed);
        QTest::newRow("the size") << "size" << int(FileChange::Changed);
        QTest::newRow("the modification time") << "modified" << int(FileChange::Changed);
        QTest::newRow("the change time") << "changed" << int(FileChange::Changed);
        QTest::newRow("the inode") << "inode" << int(FileChange::Replaced);
    }
    void saveAgainstAnEarlierStateChecksEachMark()
    {
        QFETCH(QString, mark);
        QFETCH(int, found);
        const QString path = dir.filePath(QStringLiteral("site.om7"));
        put(path, bytes(defaultSettings()) + QByteArray("tail"));
        Configuration c = defaultSettings();
        SettingsFileState state;
        QVERIFY(readSettingsFile(path, c, state));
        QCOMPARE(state.bytes.size(), std::size_t(76));
        if (mark == QStringLiteral("bytes"))
            state.bytes[40] ^= 1;
        else if (mark == QStringLiteral("size"))
            ++state.size;
        else if (mark == QStringLiteral("modified"))
            state.modified.tv_nsec ^= 1;
        else if (mark == QStringLiteral("changed"))
            state.changed.tv_sec -= 1;
        else if (mark == QStringLiteral("inode"))
            ++state.inode;
        const SettingsSave saved = saveSettingsFile(path, changed(), &state);
        QCOMPARE(int(saved.change), found);
        QCOMPARE(bool(saved.status), found == int(FileChange::None));
        QCOMPARE(contents(path),
                 (found == int(FileChange::None) ? bytes(changed()) : bytes(defaultSettings())) + QByteArray("tail"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("site.om7")});
    }

    // The same for a new name that another writer takes meanwhile.
    void newNameTakenMeanwhileFails()
    {
        const QString path = dir.filePath(QStringLiteral("fresh.om7"));
        SettingsUpdate update(QFile::encodeName(path).toStdString());
        Configuration c = defaultSettings();
        QVERIFY(update.read(c));
        QCOMPARE(c, defaultSettings());
        put(path, bytes(changed()));
        QCOMPARE(QString::fromStdString(update.write(c).cause), QStringLiteral("the file changed during the save"));
        QCOMPARE(contents(path), bytes(changed()));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("fresh.om7")});
    }

    // Another writer who guesses the temporary name and makes that file
    // first: the save takes another name and leaves that file alone.
    void temporaryNameTakenFirstIsNotUsed()
    {
        const QString path = dir.filePath(QStringLiteral("site.om7"));
        put(path, bytes(changed()));
        const QString log = dir.filePath(QStringLiteral("planted.log"));
        QProcessEnvironment env = withPreloaded(QStringLiteral(OM7_PLANTNAME_PATH));
        env.insert(QStringLiteral("OM7_PLANTLOG"), log);
        const Run r =
            launch(QStringLiteral(OM7TOOL_PATH), {QStringLiteral("defaults"), QStringLiteral("-o"), path}, env);
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.status, 0);
        const QString planted = QString::fromUtf8(contents(log).trimmed());
        QVERIFY2(planted.startsWith(QStringLiteral(".site.om7.")), qPrintable(planted));
        QCOMPARE(contents(dir.filePath(planted)), QByteArray("planted"));
        QCOMPARE(contents(path), bytes(defaultSettings()));
    }

    // The same writer, quicker still: the temporary name swapped between
    // the last look and the rename. The rename then put their file under
    // the name, and the save says so rather than report success.
    void temporaryNameSwappedAtTheRenameFails()
    {
        const QString path = dir.filePath(QStringLiteral("site.om7"));
        put(path, bytes(changed()));
        const QString theirs = dir.filePath(QStringLiteral("theirs"));
        put(theirs, "their file");
        QProcessEnvironment env = withPreloaded(QStringLiteral(OM7_PLANTNAME_PATH));
        env.insert(QStringLiteral("OM7_SWAPIN"), theirs);
        const Run r =
            launch(QStringLiteral(OM7TOOL_PATH), {QStringLiteral("set"), path, QStringLiteral("Hz50=true")}, env);
        QCOMPARE(r.err, "om7tool set: cannot write " + QFile::encodeName(path) +
                            ": its temporary file was swapped for another during the save\n");
        QCOMPARE(r.status, 1);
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
