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
enum class Move { MovedOut, SwappedForAnother, SwappedAfterACommit };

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
    }

    void movedSubfolderStopsTheRun()
    {
        QFETCH(Move, move);
        FolderBatch batch(folder.get());
        std::size_t done = 0;
        if (move == Move::SwappedAfterACommit) {
            QVERIFY(batch.stage("sub/first.OM7", "first", 5));
            QVERIFY(batch.commit(done));
            QCOMPARE(done, std::size_t(1));
        }
        QVERIFY(batch.stage("a.OM7", "aaaa", 4));
        QVERIFY(batch.stage("sub/b.OM7", "bbbb", 4));
        QVERIFY(batch.stage("c.OM7", "cccc", 4));
        const QString moved =
            move == Move::MovedOut ? path(QStringLiteral("outside/sub")) : path(QStringLiteral("dir/old"));
        QVERIFY(::rename(native(path(QStringLiteral("dir/sub"))).c_str(), native(moved).c_str()) == 0);
        if (move != Move::MovedOut)
            QVERIFY(QDir().mkdir(path(QStringLiteral("dir/sub"))));

        const FileStatus status = batch.commit(done);
        QCOMPARE(QString::fromStdString(status.cause),
                 QStringLiteral("the folder sub was moved or replaced during the run"));
        QCOMPARE(done, std::size_t(1));
        QCOMPARE(contents(path(QStringLiteral("dir/a.OM7"))), QByteArray("aaaa"));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("dir/c.OM7"))));
        QCOMPARE(QDir(moved).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 move == Move::SwappedAfterACommit ? QStringList{QStringLiteral("first.OM7")} : QStringList());
        QCOMPARE(entries(QStringLiteral("dir")).filter(QStringLiteral(".OM7.")), QStringList());
    }

    // One rule with the single file's: a file with other names is replaced,
    // and the other names keep the old contents.
    void hardLinkedFileIsReplaced()
    {
        put(path(QStringLiteral("dir/a.OM7")), "old");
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
