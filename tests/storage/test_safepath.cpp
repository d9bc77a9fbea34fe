/*
 * Reads and saves single files through readRegularFile, ReplacementFile and StagedFile, and checks
 * which paths are accepted, the cause given for a refusal, and what is left on disk. make() puts
 * one kind of path into the temporary folder that init() renews for each test; a save then goes
 * through construction, write() and commit(), and its bytes, mode, owner and leftover temporary
 * names are compared. Some tests add a second party, a forked child or a thread, that changes
 * names during a save. Where two owners or a device node are needed, a test skips or does less
 * unless it runs as root.
 */
#include <QtTest>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "filecontents.h"
#include "safepath.h"
#include "smallfs.h"

namespace {

std::string native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Uses lstat, so a symbolic link reports itself and not its target. A missing path gives 0, which
// no existing file has, since its type bits are set; comparing before and after therefore also
// shows that nothing was created.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(native(path).c_str(), &st) == 0 ? st.st_mode : 0;
}

// What a path can name. Every one lives in the test's own folder; the
// device node is a private copy of the null device.
enum class Kind { Missing, Regular, Folder, Fifo, Device, LinkToRegular, DanglingLink, LinkToFifo, LinkLoop, NoFolder };

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestSafePath : public QObject {
    Q_OBJECT

    QString make(Kind kind)
    {
        // The path comes back even when nothing exists there. An empty string means that this kind
        // cannot be made without root, and callers must skip on it.
        const QString path = tmp->filePath(QStringLiteral("target"));
        const QString other = tmp->filePath(QStringLiteral("other"));
        switch (kind) {
        case Kind::Missing:
            break;
        case Kind::Regular:
            put(path, "old contents");
            break;
        case Kind::Folder:
            QDir(tmp->path()).mkdir(QStringLiteral("target"));
            break;
        case Kind::Fifo:
            // QVERIFY returns without a value and so cannot be used in a function that returns a
            // path; qFatal ends the run instead.
            if (::mkfifo(native(path).c_str(), 0644) != 0)
                qFatal("mkfifo failed");
            break;
        case Kind::Device:
            if (::geteuid() != 0)
                return {};
            if (::mknod(native(path).c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                qFatal("mknod failed");
            break;
        case Kind::LinkToRegular:
            put(other, "old contents");
            // The link text is relative and is resolved from the link's own folder, so it leads to
            // the file just written there.
            QFile::link(QStringLiteral("other"), path);
            break;
        case Kind::DanglingLink:
            QFile::link(QStringLiteral("other"), path);
            break;
        case Kind::LinkToFifo:
            ::mkfifo(native(other).c_str(), 0644);
            QFile::link(QStringLiteral("other"), path);
            break;
        case Kind::LinkLoop:
            // target leads to other and other back to target, so resolving either name never ends
            // and the system gives up with ELOOP.
            QFile::link(QStringLiteral("other"), path);
            QFile::link(QStringLiteral("target"), other);
            break;
        case Kind::NoFolder:
            return tmp->filePath(QStringLiteral("no/such/target"));
        }
        return path;
    }

    QStringList leftovers() const
    {
        // Matches names that end in a dot and six characters, the form of the temporary files. The
        // plain names used here, such as target or other, have no dot and stay out.
        return QDir(tmp->path())
            .entryList({QStringLiteral("*.??????")}, QDir::AllEntries | QDir::Hidden | QDir::System);
    }

private Q_SLOTS:
    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
    }

    void reading_data()
    {
        // An empty cause stands for a read that succeeds.
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("cause");
        QTest::newRow("regular file") << Kind::Regular << "";
        QTest::newRow("symlink to a regular file") << Kind::LinkToRegular << "";
        QTest::newRow("missing") << Kind::Missing << "no such file or directory";
        QTest::newRow("missing folder") << Kind::NoFolder << "no such file or directory";
        QTest::newRow("folder") << Kind::Folder << "is a folder";
        // A plain open of a FIFO for reading waits until a writer comes, so a reader that opened
        // first and looked afterwards would hang here rather than fail.
        QTest::newRow("FIFO without a writer") << Kind::Fifo << "is not a regular file";
        QTest::newRow("symlink to a FIFO") << Kind::LinkToFifo << "is not a regular file";
        QTest::newRow("character device") << Kind::Device << "is not a regular file";
        QTest::newRow("symlink loop") << Kind::LinkLoop << "too many levels of symbolic links";
    }

    void reading()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, cause);
        const QString path = make(kind);
        if (path.isEmpty())
            QSKIP("making a device node needs root");
        std::vector<std::uint8_t> bytes;
        const FileStatus read = readRegularFile(native(path), 5, bytes);
        QCOMPARE(QString::fromStdString(read.cause), cause);
        // "old contents" has 12 bytes, so exactly 5 shows that the limit is kept; a refused read
        // must leave the vector empty.
        QCOMPARE(bytes.size(), cause.isEmpty() ? std::size_t(5) : std::size_t(0));
    }

    void writing_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("cause");
        // An empty name marks a refused save, after which the path must be what it was.
        QTest::addColumn<QString>("written"); // the name that gets the new bytes
        QTest::newRow("new name") << Kind::Missing << ""
                                  << "target";
        QTest::newRow("existing regular file") << Kind::Regular << ""
                                               << "target";
        QTest::newRow("symlink: its target") << Kind::LinkToRegular << ""
                                             << "other";
        QTest::newRow("dangling symlink: refused, as cp refuses it")
            << Kind::DanglingLink << "not writing through a symbolic link that leads nowhere"
            << "";
        QTest::newRow("folder") << Kind::Folder << "is a folder"
                                << "";
        QTest::newRow("FIFO") << Kind::Fifo << "is not a regular file"
                              << "";
        QTest::newRow("symlink to a FIFO") << Kind::LinkToFifo << "is not a regular file"
                                           << "";
        QTest::newRow("character device") << Kind::Device << "is not a regular file"
                                          << "";
        QTest::newRow("symlink loop") << Kind::LinkLoop << "too many levels of symbolic links"
                                      << "";
        QTest::newRow("missing folder") << Kind::NoFolder << "no such file or directory"
                                        << "";
    }

    void writing()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, cause);
        QFETCH(QString, written);
        const QString path = make(kind);
        if (path.isEmpty())
            QSKIP("making a device node needs root");
        const mode_t before = modeOf(path);
        {
            // The inner scope destroys the object before the checks below, so leftovers() also
            // covers what its destructor has to clear away.
            ReplacementFile file(native(path));
            // The result of write() is not looked at: commit() is expected to give the cause, also
            // for a path that was unfit from the start.
            file.write("new", 3);
            const FileStatus done = file.commit();
            QCOMPARE(QString::fromStdString(done.cause), cause);
        }
        if (written.isEmpty()) {
            QCOMPARE(modeOf(path), before); // the FIFO, node or link is still what it was
        } else {
            QCOMPARE(contents(tmp->filePath(written)), QByteArray("new"));
            // The bytes went to the link's target, and the link must still be a link: a rename
            // over the link's own name would have turned it into a regular file.
            if (written != QStringLiteral("target"))
                QVERIFY(S_ISLNK(modeOf(path)));
        }
        QCOMPARE(leftovers(), QStringList());
    }

    void replacementKeepsTheMode_data()
    {
        QTest::addColumn<int>("mode");
        // Under the common umask 022 a file created with 0666 comes out as 0644, which is none of
        // these three, so a mode that was not carried over shows. chmod sets them exactly, as the
        // umask does not apply to it.
        QTest::newRow("private 0600") << 0600;
        QTest::newRow("group-writable 0664") << 0664;
        QTest::newRow("read-only to others 0640") << 0640;
    }

    void replacementKeepsTheMode()
    {
        QFETCH(int, mode);
        const QString path = make(Kind::Regular);
        QVERIFY(::chmod(native(path).c_str(), static_cast<mode_t>(mode)) == 0);
        ReplacementFile file(native(path));
        file.write("new", 3);
        QVERIFY(file.commit());
        QCOMPARE(int(modeOf(path) & 0777), mode);
    }

    void longestNameCanBeReplaced()
    {
        // 255 bytes is the longest name that common Linux file systems take. A temporary name made
        // of this one plus a dot or a suffix could not be created, so it has to be shorter than
        // that.
        const QString path = tmp->filePath(QString(255, u'n'));
        put(path, "old contents");
        ReplacementFile file(native(path));
        file.write("new", 3);
        QCOMPARE(QString::fromStdString(file.commit().cause), QString());
        QCOMPARE(contents(path), QByteArray("new"));
        QCOMPARE(QDir(tmp->path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void newFileFollowsTheUmask()
    {
        // The umask belongs to the whole process. It is put back before the first QVERIFY, because
        // a failed check returns at once and would leave 027 to the tests that follow.
        const mode_t old = ::umask(027);
        ReplacementFile file(native(tmp->filePath(QStringLiteral("fresh"))));
        file.write("x", 1);
        const bool done = bool(file.commit());
        ::umask(old);
        QVERIFY(done);
        // 0666 without the bits of 027 is 0640.
        QCOMPARE(int(modeOf(tmp->filePath(QStringLiteral("fresh"))) & 0777), 0640);
    }

    void replacementKeepsTheOwnerButNotHardLinks()
    {
        if (::geteuid() != 0)
            QSKIP("giving a file to another owner needs root");
        const QString path = make(Kind::Regular);
        const QString twin = tmp->filePath(QStringLiteral("twin"));
        QVERIFY(::link(native(path).c_str(), native(twin).c_str()) == 0);
        // The running user is root, so a new file would be root's unless the old owner and group
        // are given to it.
        QVERIFY(::chown(native(path).c_str(), 65534, 65534) == 0);
        ReplacementFile file(native(path));
        file.write("new", 3);
        QVERIFY(file.commit());
        struct stat st {};
        QVERIFY(::stat(native(path).c_str(), &st) == 0);
        QCOMPARE(st.st_uid, uid_t(65534));
        QCOMPARE(st.st_gid, gid_t(65534));
        // The other name still holds the old file: a save is a new file.
        QCOMPARE(contents(twin), QByteArray("old contents"));
    }

    // What the kernel's protected_symlinks would follow, whatever the
    // machine's setting: in a world-writable sticky folder only the
    // writer's own links and the folder owner's.
    void symlinksInSharedFolders_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<uint>("folderOwner");
        QTest::addColumn<uint>("linkOwner");
        QTest::addColumn<bool>("followed");
        // 0 is the user who writes, 65534 the other one. This row alone meets all the conditions
        // for a refusal: sticky, writable by others, and a link that belongs to neither the writer
        // nor the folder's owner. Each row below changes one of them; 01755, for example, lacks
        // the write bit for others.
        QTest::newRow("another user's link in a sticky shared folder") << 01777 << 0u << 65534u << false;
        QTest::newRow("our own link in a sticky shared folder") << 01777 << 65534u << 0u << true;
        QTest::newRow("the folder owner's link in a sticky shared folder") << 01777 << 65534u << 65534u << true;
        QTest::newRow("another user's link in a shared folder without the sticky bit") << 0777 << 0u << 65534u << true;
        QTest::newRow("another user's link in a sticky folder others may not write") << 01755 << 0u << 65534u << true;
    }

    void symlinksInSharedFolders()
    {
        QFETCH(int, folderMode);
        QFETCH(uint, folderOwner);
        QFETCH(uint, linkOwner);
        QFETCH(bool, followed);
        if (::geteuid() != 0)
            QSKIP("links of two owners need root");
        const QString shared = tmp->filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkdir(shared));
        const QString outside = tmp->filePath(QStringLiteral("private"));
        put(outside, "root's own");
        QVERIFY(::chmod(native(outside).c_str(), 0600) == 0);
        const QString link = shared + QStringLiteral("/site.om7");
        QVERIFY(QFile::link(outside, link));
        // lchown changes the link itself. chown would follow it and give away the file outside,
        // whose owner must stay root.
        QVERIFY(::lchown(native(link).c_str(), linkOwner, linkOwner) == 0);
        QVERIFY(::chown(native(shared).c_str(), folderOwner, folderOwner) == 0);
        // Set by chmod because mkdir applies the umask, which would usually take away the write
        // bit for others that these rows depend on.
        QVERIFY(::chmod(native(shared).c_str(), static_cast<mode_t>(folderMode)) == 0);

        ReplacementFile file(native(link));
        file.write("new", 3);
        const FileStatus done = file.commit();
        QCOMPARE(QString::fromStdString(done.cause),
                 followed ? QString() : QStringLiteral("is another user's symbolic link in a shared folder"));
        QCOMPARE(contents(outside), followed ? QByteArray("new") : QByteArray("root's own"));
        QVERIFY(QFileInfo(link).isSymLink());
    }

    // Another user who may write the folder renames a hard link of a file
    // of their choosing over the temporary name: the save fails with the
    // cause, and that file keeps its owner, mode and bytes.
    void swappedTemporaryNameGivesNothingAway()
    {
        const QString path = make(Kind::Regular);
        const bool root = ::geteuid() == 0;
        // An old file of another owner makes the save hand its new file to that owner. Done by
        // name after the swap, this would give the victim away.
        if (root)
            QVERIFY(::chown(native(path).c_str(), 65534, 65534) == 0);
        QVERIFY(QDir().mkdir(tmp->filePath(QStringLiteral("elsewhere"))));
        const QString victim = tmp->filePath(QStringLiteral("elsewhere/victim"));
        put(victim, "not theirs");
        // With protected_hardlinks on, the kernel lets a user link another's file only if they can
        // both read and write it, so 0666 is what allows the child's link.
        QVERIFY(::chmod(native(victim).c_str(), 0666) == 0);

        ReplacementFile file(native(path));
        QVERIFY(file.status());
        file.write("new", 3);
        // The temporary file exists from construction on, so its name can be read from the folder
        // before commit().
        const QStringList temps = leftovers();
        QCOMPARE(temps.size(), 1);
        // The other user: as root, a child that drops to nobody, in a
        // folder nobody may write.
        if (root) {
            // QTemporaryDir makes its folder private. The mode must not have the sticky bit
            // either, which would stop nobody from renaming over root's file.
            QVERIFY(::chmod(native(tmp->path()).c_str(), 0777) == 0);
            QVERIFY(::chmod(native(tmp->filePath(QStringLiteral("elsewhere"))).c_str(), 0755) == 0);
        }
        const std::string swap = native(tmp->filePath(QStringLiteral("swap")));
        const std::string temp = native(tmp->filePath(temps[0]));
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            // The group goes first, since a process that has given up root may no longer change
            // it. Exit code 2 tells this failure from a failed link or rename, which gives 1.
            // _exit skips the destructors, so the child does not remove the parent's temporary
            // file.
            if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(2);
            ::_exit(::link(native(victim).c_str(), swap.c_str()) == 0 && ::rename(swap.c_str(), temp.c_str()) == 0 ? 0
                                                                                                                   : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);

        QCOMPARE(QString::fromStdString(file.commit().cause),
                 QStringLiteral("its temporary file was swapped for another during the save"));
        struct stat st {};
        QVERIFY(::stat(native(victim).c_str(), &st) == 0);
        QCOMPARE(st.st_uid, ::geteuid());
        QCOMPARE(int(st.st_mode & 07777), 0666);
        QCOMPARE(contents(victim), QByteArray("not theirs"));
        QCOMPARE(contents(path), QByteArray("old contents"));
    }

    // A killed run leaves its temporary file; the next run into the folder
    // removes it, but never a live run's or another user's.
    void leftoversOfGoneRunsAreRemoved()
    {
        // Stays in scope to the end of the test, so its temporary file belongs to a running
        // process when the clean-up happens.
        ReplacementFile live(native(tmp->filePath(QStringLiteral("live"))));
        QVERIFY(live.status());
        const QStringList ours = leftovers();
        QCOMPARE(ours.size(), 1);
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            ReplacementFile file(native(tmp->filePath(QStringLiteral("dead"))));
            file.write("half", 4);
            ::_exit(file.status() ? 0 : 1); // as a kill would: no clean-up
        }
        int status = 0;
        // Waiting also reaps the child, so no zombie keeps its process number when the next save
        // looks for runs that are gone.
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QStringList dead = leftovers();
        dead.removeAll(ours[0]);
        QCOMPARE(dead.size(), 1);
        QVERIFY2(dead[0].startsWith(QStringLiteral(".dead.")), qPrintable(dead[0]));
        QString others = dead[0];
        // Keeps the rest of the dead run's name, so this file differs from a removable one only in
        // its target's name and, as root, its owner.
        others.replace(QStringLiteral(".dead."), QStringLiteral(".others."));
        put(tmp->filePath(others), "another user's");
        const bool root = ::geteuid() == 0;
        if (root)
            QVERIFY(::chown(native(tmp->filePath(others)).c_str(), 65534, 65534) == 0);
        // Ends in a dot and six characters, so leftovers() lists it, yet the clean-up must not
        // take it for one of its own.
        const QString unrelated = QStringLiteral(".notes.123-456-789.abcdef");
        put(tmp->filePath(unrelated), "not a temporary file");

        // Construction alone does the clean-up: the folder is listed next, with no write or commit
        // between.
        ReplacementFile next(native(tmp->filePath(QStringLiteral("next"))));
        QVERIFY(next.status());
        const QStringList after = leftovers();
        QVERIFY(!after.contains(dead[0]));
        QVERIFY(after.contains(ours[0]));
        // Without root the file could not be given away; it is then the user's own leftover of a
        // gone run and is removed like the dead one.
        QCOMPARE(after.contains(others), root);
        QVERIFY(after.contains(unrelated));
        // As root the live, others, unrelated and next files remain; otherwise others is gone,
        // which leaves 3.
        QCOMPARE(after.size(), root ? 4 : 3); // next's own among them
    }

    // Reading some (/proc/kmsg) takes what it gives; none holds settings.
    void kernelFilesAreRefused()
    {
        std::vector<std::uint8_t> bytes;
        QCOMPARE(QString::fromStdString(readRegularFile("/proc/self/status", 100, bytes).cause),
                 QStringLiteral("is a kernel interface, not a file of data"));
        // Writing to comm renames the process, so a write that got through would show as different
        // contents.
        const QByteArray before = contents(QStringLiteral("/proc/self/comm"));
        ReplacementFile file("/proc/self/comm", {.keepTail = true, .inPlace = true, .sameFile = true});
        file.write("renamed", 7);
        QCOMPARE(QString::fromStdString(file.commit().cause),
                 QStringLiteral("is a kernel interface, not a file of data"));
        QCOMPARE(contents(QStringLiteral("/proc/self/comm")), before);
    }

    // The name flips between a file and a symlink to another file while it
    // is looked at and opened: the other file is never the one opened.
    void oldFileIsNeverOpenedThroughASymlink()
    {
        const QString path = tmp->filePath(QStringLiteral("flip"));
        const QString victim = tmp->filePath(QStringLiteral("victim"));
        put(victim, "victim");
        struct stat victimStat {};
        // The victim exists throughout, so no other file in this folder can have its inode number;
        // that number alone tells whether it was opened.
        QVERIFY(::stat(native(victim).c_str(), &victimStat) == 0);
        const Descriptor folder(::open(native(tmp->path()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        QVERIFY(folder);
        std::atomic<bool> stop = false;
        std::thread flipper([&] {
            const std::string file = native(tmp->filePath(QStringLiteral("f"))),
                              link = native(tmp->filePath(QStringLiteral("l")));
            // Each rename puts a ready link or file over the name in one step. After the first one
            // the name always exists, and only what it leads to changes.
            while (!stop) {
                ::symlink(native(victim).c_str(), link.c_str());
                ::rename(link.c_str(), native(path).c_str());
                if (const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644); fd >= 0)
                    ::close(fd);
                ::rename(file.c_str(), native(path).c_str());
            }
        });
        // The loop only counts and the checks wait until after join(): a failed check returns at
        // once, and destroying a thread that was not joined ends the program.
        int opened = 0;
        int throughLink = 0;
        for (int i = 0; i < 20000; ++i) {
            StagedFile staged;
            // A failed look, or no old file opened, is a fair outcome when the name was a link or
            // not there yet; only files really opened are counted.
            if (!staged.look(folder.get(), "flip", {.keepTail = true}) || staged.oldFile() < 0)
                continue;
            ++opened;
            struct stat st {};
            if (::fstat(staged.oldFile(), &st) == 0 && st.st_ino == victimStat.st_ino)
                ++throughLink;
        }
        stop = true;
        flipper.join();
        // Without one opened file the zero below would prove nothing.
        QVERIFY2(opened > 0, "the file was never there to open");
        QCOMPARE(throughLink, 0);
    }

    void discardedReplacementLeavesTheOldFile()
    {
        const QString path = make(Kind::Regular);
        {
            // Never committed: leaving the scope must drop the new bytes and the temporary file.
            ReplacementFile file(native(path));
            file.write("new", 3);
        }
        QCOMPARE(contents(path), QByteArray("old contents"));
        QCOMPARE(leftovers(), QStringList());
    }

    void fullDiskKeepsTheOldFile()
    {
        SmallFilesystem small(64);
        if (!small.isMounted())
            QSKIP(qPrintable(small.why()));
        const QString path = small.filePath(QStringLiteral("target"));
        // Written before fill(), as afterwards there may be no room even for this.
        put(path, "old contents");
        QVERIFY(small.fill());
        ReplacementFile file(native(path));
        const QByteArray big(256 * 1024, 'n');
        file.write(big.constData(), static_cast<std::size_t>(big.size()));
        QCOMPARE(QString::fromStdString(file.commit().cause), QStringLiteral("no space left on device"));
        QCOMPARE(contents(path), QByteArray("old contents"));
        QCOMPARE(QDir(small.path()).entryList(QDir::Files), QStringList({"filler", "target"}));
    }

    void causesAreTheSystemsInEnglish_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("cause");
        QTest::newRow("EACCES") << EACCES << "permission denied";
        QTest::newRow("ENOSPC") << ENOSPC << "no space left on device";
        // The one row here that is not the system's own text in lower case: for EISDIR that would
        // be "is a directory".
        QTest::newRow("EISDIR") << EISDIR << "is a folder";
        QTest::newRow("EROFS") << EROFS << "read-only file system";
    }

    void causesAreTheSystemsInEnglish()
    {
        QFETCH(int, error);
        QFETCH(QString, cause);
        QCOMPARE(QString::fromStdString(causeOf(error)), cause);
    }

private:
    // Assigning a new folder in init() deletes the previous test's folder with all that is in it.
    std::unique_ptr<QTemporaryDir> tmp;
};

QTEST_GUILESS_MAIN(TestSafePath)
#include "test_safepath.moc"
