/*
 * Stages files in a FolderBatch under names relative to an open folder, commits them, and compares
 * what is on disk after a subfolder was renamed or replaced in between, or when a target has a
 * second hard link. init() gives each test a fresh tree with dir/sub and outside, and opens dir as
 * the descriptor the batch works from. The checks use full paths instead, so they see the tree as
 * another program would.
 */
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "filecontents.h"
#include "folderbatch.h"

namespace {

std::string native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// What a test does to the folder sub/ once its file is staged.
enum class Move { MovedOut, SwappedForAnother, SwappedAfterACommit, SwappedWhileClosed };

} // namespace

Q_DECLARE_METATYPE(Move)

class TestFolderBatch : public QObject {
    Q_OBJECT

    QString path(const QString& name) const { return tmp->filePath(name); }

    QStringList entries(const QString& folder) const
    {
        return QDir(path(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private Q_SLOTS:
    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
        QVERIFY(QDir(tmp->path()).mkpath(QStringLiteral("dir/sub")));
        QVERIFY(QDir(tmp->path()).mkdir(QStringLiteral("outside")));
        folder = Descriptor(::open(native(path(QStringLiteral("dir"))).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        QVERIFY(folder);
    }

    // A subfolder is held by its descriptor for the run: moved or swapped,
    // it stops the run at its first file, with the files before it written
    // and nothing written where it went.
    void movedSubfolderStopsTheRun_data()
    {
        QTest::addColumn<Move>("move");
        QTest::newRow("moved out of the folder") << Move::MovedOut;
        QTest::newRow("swapped for another folder") << Move::SwappedForAnother;
        QTest::newRow("swapped after a commit") << Move::SwappedAfterACommit;
        QTest::newRow("swapped while the batch had closed it") << Move::SwappedWhileClosed;
    }

    void movedSubfolderStopsTheRun()
    {
        QFETCH(Move, move);
        FolderBatch batch(folder.get());
        std::size_t done = 0;
        // The commit made here leaves first.OM7 in sub, so in these two rows the folder renamed
        // away later is not empty, and the last checks expect to find that file in it.
        if (move == Move::SwappedAfterACommit || move == Move::SwappedWhileClosed) {
            QVERIFY(batch.stage("sub/first.OM7", "first", 5));
            // Enough folders that the batch closes them all at commit.
            for (int i = 0; move == Move::SwappedWhileClosed && !batch.full(); ++i) {
                // Only the SwappedWhileClosed row gets here, as the loop condition tests the row
                // before full(). Each pass needs a new folder, because it is the number of folders
                // that fills the batch.
                const std::string name = "many" + std::to_string(i);
                QVERIFY(::mkdirat(folder.get(), name.c_str(), 0755) == 0);
                QVERIFY(batch.stage(name + "/x.OM7", "x", 1));
            }
            QVERIFY(batch.commit(done));
        }
        // The order matters: a before the subfolder's file and c after it, so a stop at sub/b.OM7
        // shows as a written and c missing.
        QVERIFY(batch.stage("a.OM7", "aaaa", 4));
        if (move != Move::SwappedWhileClosed)
            QVERIFY(batch.stage("sub/b.OM7", "bbbb", 4));
        QVERIFY(batch.stage("c.OM7", "cccc", 4));
        const QString moved =
            move == Move::MovedOut ? path(QStringLiteral("outside/sub")) : path(QStringLiteral("dir/old"));
        QVERIFY(::rename(native(path(QStringLiteral("dir/sub"))).c_str(), native(moved).c_str()) == 0);
        // With a new, empty folder under the old name, opening sub by name would succeed, so the
        // change can show only in the folder's identity.
        if (move != Move::MovedOut)
            QVERIFY(QDir().mkdir(path(QStringLiteral("dir/sub"))));

        const QString why = QStringLiteral("the folder sub was moved or replaced during the run");
        if (move == Move::SwappedWhileClosed) {
            // Opened again by name: it is not the folder the run began with.
            QCOMPARE(QString::fromStdString(batch.stage("sub/d.OM7", "dddd", 4).cause), why);
        }
        const FileStatus status = batch.commit(done);
        QCOMPARE(QString::fromStdString(status.cause), move == Move::SwappedWhileClosed ? QString() : why);
        // Two when b was never staged and d was refused, which leaves a and c; otherwise only a
        // precedes the stop. The row with an earlier commit expects 1 as well, so done counts the
        // latest commit alone.
        QCOMPARE(done, std::size_t(move == Move::SwappedWhileClosed ? 2 : 1));
        QCOMPARE(contents(path(QStringLiteral("dir/a.OM7"))), QByteArray("aaaa"));
        QCOMPARE(QFileInfo::exists(path(QStringLiteral("dir/c.OM7"))), move == Move::SwappedWhileClosed);
        QCOMPARE(QDir(moved).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 move == Move::MovedOut || move == Move::SwappedForAnother ? QStringList()
                                                                           : QStringList{QStringLiteral("first.OM7")});
        // After MovedOut there is no dir/sub; entryList() gives an empty list for a missing
        // folder, so one expectation serves all rows.
        QCOMPARE(
            QDir(path(QStringLiteral("dir/sub"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
        // Finds names with more after the extension, as a temporary file's has; a.OM7 itself does
        // not match.
        QCOMPARE(entries(QStringLiteral("dir")).filter(QStringLiteral(".OM7.")), QStringList());
    }

    // One rule with the single file's: a file with other names is replaced,
    // and the other names keep the old contents.
    void hardLinkedFileIsReplaced()
    {
        put(path(QStringLiteral("dir/a.OM7")), "old");
        // Both names now lead to one inode, so writing into the old file would show "new" under
        // twin too.
        QVERIFY(::link(native(path(QStringLiteral("dir/a.OM7"))).c_str(),
                       native(path(QStringLiteral("outside/twin"))).c_str()) == 0);
        FolderBatch batch(folder.get());
        QVERIFY(batch.stage("a.OM7", "new", 3));
        std::size_t done = 0;
        QVERIFY(batch.commit(done));
        QCOMPARE(contents(path(QStringLiteral("dir/a.OM7"))), QByteArray("new"));
        QCOMPARE(contents(path(QStringLiteral("outside/twin"))), QByteArray("old"));
    }

private:
    std::unique_ptr<QTemporaryDir> tmp;
    Descriptor folder;
};

QTEST_GUILESS_MAIN(TestFolderBatch)
#include "test_folderbatch.moc"
