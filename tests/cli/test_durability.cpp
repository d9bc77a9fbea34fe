// Every save lasts through a crash: the new file is synced before it is
// renamed onto the name, and its folder after. from-table syncs a whole
// batch before the first rename and each folder once. Seen from outside,
// through a preloaded library that records the calls (common/synclog.cpp).
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "toolrun.h"
#include "unprivileged.h"

class TestDurability : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void renamesAreSyncedOnBothSides_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("renames");
        QTest::newRow("defaults") << QStringList{"defaults", "-o", "@/new.om7"} << 1;
        QTest::newRow("set over an existing file") << QStringList{"set", "@/d.om7", "Hz50=true"} << 1;
        QTest::newRow("from-table, two folders") << QStringList{"from-table", "@/t.csv", "-d", "@"} << 200;
#ifdef OM7_WITH_DRAWING
        QTest::newRow("picture") << QStringList{"picture", "@/d.om7", "-o", "@/d.png"} << 1;
        QTest::newRow("pdf") << QStringList{"pdf", "@/d.om7", "-o", "@/d.pdf"} << 1;
#endif
    }

    void renamesAreSyncedOnBothSides()
    {
        QFETCH(QStringList, args);
        QFETCH(int, renames);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QVERIFY(QDir(tmp.path()).mkdir(QStringLiteral("sub")));
        QCOMPARE(tool({"defaults", "-o", tmp.filePath(QStringLiteral("d.om7"))}).status, 0);
        {
            QFile table(tmp.filePath(QStringLiteral("t.csv")));
            QVERIFY(table.open(QIODevice::WriteOnly));
            table.write("file,Hz50\n");
            for (int i = 0; i < 200; ++i)
                table.write((i % 2 ? "sub/m" : "m") + QByteArray::number(i) + ".OM7,true\n");
        }
        for (QString& a : args)
            a.replace(u'@', tmp.path());
        const QString log = tmp.filePath(QStringLiteral("sync.log"));
        QProcessEnvironment env = withPreloaded(QStringLiteral(OM7_SYNCLOG_PATH));
        env.insert(QStringLiteral("OM7_SYNCLOG"), log);
        const Run r = tool(args, env);
        QVERIFY2(r.status == 0, r.err.constData());

        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        const QByteArray root = QFile::encodeName(QDir(tmp.path()).canonicalPath());
        qsizetype firstRename = -1;
        qsizetype lastFileSync = -1;
        QSet<QByteArray> foldersSynced;
        int seen = 0;
        for (qsizetype k = 0; k < lines.size(); ++k) {
            const QList<QByteArray> words = lines[k].split(' ');
            if (words[0] == "fsync-file" || words[0] == "syncfs")
                lastFileSync = k;
            if (words[0] == "fsync-dir")
                foldersSynced << words[1];
            if (words[0] != "rename")
                continue;
            ++seen;
            if (firstRename < 0)
                firstRename = k;
            const QByteArray& folder = words[1];
            QVERIFY2(folder.startsWith(root), lines[k].constData());
            // The temporary file hidden, and on disk before its rename.
            QVERIFY2(words[3].startsWith('.'), lines[k].constData());
            bool synced = false;
            for (qsizetype j = 0; j < k && !synced; ++j)
                synced = lines[j] == "fsync-file " + folder + '/' + words[3] || lines[j].startsWith("syncfs ");
            QVERIFY2(synced, lines[k].constData());
            bool folderSynced = false;
            for (qsizetype j = k + 1; j < lines.size() && !folderSynced; ++j)
                folderSynced = lines[j] == "fsync-dir " + folder;
            QVERIFY2(folderSynced, lines[k].constData());
        }
        QCOMPARE(seen, renames);
        if (renames > 1) {
            // A batch: every sync first, then every rename, each folder once.
            QVERIFY(lastFileSync < firstRename);
            QCOMPARE(foldersSynced, (QSet<QByteArray>{root, root + "/sub"}));
            QCOMPARE(lines.count("fsync-dir " + root), 1);
        }
    }

    // In place (a file its owner may write in a folder they may not), the
    // bytes are synced before the save reports success.
    void inPlaceSaveIsSynced()
    {
        OM7_AS_ROOT_WITH_NOBODY(nobody, "a file in a folder its owner may not write needs root to set up");
        const QString folder = nobody.makeFolder();
        QVERIFY(!folder.isEmpty());
        const QString path = folder + QStringLiteral("/site.om7");
        QCOMPARE(tool({"defaults", "-o", path}).status, 0);
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        const QString log = nobody.filePath(QStringLiteral("sync.log"));
        // A copy nobody can read: the build tree may lie under root's home.
        const QString synclog = nobody.filePath(QStringLiteral("libom7_synclog.so"));
        QVERIFY(QFile::copy(QStringLiteral(OM7_SYNCLOG_PATH), synclog));
        QVERIFY(QFile::setPermissions(synclog, QFile::permissions(synclog) | QFileDevice::ReadOther));
        QProcessEnvironment env = withPreloaded(synclog);
        env.insert(QStringLiteral("OM7_SYNCLOG"), log);
        const Run r = nobody.run({QStringLiteral("set"), path, QStringLiteral("Hz50=true")}, env);
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.status, 0);
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray canonical = QFile::encodeName(QFileInfo(path).canonicalFilePath());
        QCOMPARE(file.readAll().trimmed().split('\n'), QList<QByteArray>{"fsync-file " + canonical});
    }
};

QTEST_GUILESS_MAIN(TestDurability)
#include "test_durability.moc"
