// How table, sheet, pdf and print take many files: FILE arguments, FOLDERs
// and --files-from LIST (a file or standard input), mixed in any order.
#include <QtTest>

#include <sys/stat.h>

#include "pdfpages.h"
#include "toolrun.h"

#include "settingsfileqt.h"

namespace {

// Replaces every '@' with the temporary folder's path, so a test row can be written before that
// folder exists. An '@' meant literally can't be used in such text. The parameter is a copy, so
// the caller's bytes stay as they were.
QByteArray withTmp(QByteArray text, const QString& tmp)
{
    return text.replace('@', tmp.toUtf8());
}

// The same replacement in each argument; one without an '@', such as "-" or "--files-from", comes
// back unchanged.
QStringList withTmp(QStringList args, const QString& tmp)
{
    for (QString& a : args)
        a.replace(u'@', tmp);
    return args;
}

QList<QByteArray> csvRows(const QByteArray& out)
{
    // Splitting "a\r\nb\r\n" gives "a\r", "b\r" and an empty piece. Just that one last piece is
    // dropped, so a stray blank line at the end would still count as a row. The '\r' stays on the
    // row.
    QList<QByteArray> rows = out.split('\n');
    if (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

} // namespace

// Runs the tool as a separate process on a small tree of settings files and compares its output
// with what the same files give one by one. The data functions write paths with '@', and the test
// bodies put the real folder in just before the run.
class TestFileList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and again for every data row, so no row sees
    // files left by another, such as an out.pdf.
    void init()
    {
        // Assigning the new folder destroys the previous QTemporaryDir, which removes its tree
        // from the disk.
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
        QDir dir(tmp->path());
        // mkdir makes one level only, so "fleet" has to come before its subfolders.
        // "fleet/dir.OM7" is a folder with a settings file's extension, which a listing must leave
        // out.
        for (const char* folder : {"fleet", "fleet/sub", "fleet/dir.OM7", "empty", "bad", "withfifo"})
            QVERIFY(dir.mkdir(QLatin1String(folder)));
        // Each file its own line voltage, so every row tells which file it came from.
        int lineAC = 0;
        // The order sets the values: b.OM7 gets 1, a.om7 gets 2, and so on to 10 for
        // withfifo/o.OM7. The creation order differs from the name order, so rows in creation
        // order would fail the test.
        for (const char* name : {"fleet/b.OM7", "fleet/a.om7", "fleet/C.Om2", "fleet/10.OM7", "fleet/.hidden.OM7",
                                 "fleet/notes.txt", "fleet/sub/x.OM7", "other.OM7", "bad/ok.OM7", "withfifo/o.OM7"})
            write(QLatin1String(name), ++lineAC);
        // Relative link targets are resolved from the link's own folder, here fleet. This link
        // leads to a file and is expected in the listing; the next leads to a folder and is not.
        QVERIFY(QFile::link(QStringLiteral("a.om7"), path("fleet/link.OM7")));
        QVERIFY(QFile::link(QStringLiteral("sub"), path("fleet/sublink.OM7")));
        Configuration bad;
        LoadDefaults(bad);
        // One index outside its list (0..7) makes the file readable but invalid. The name z.OM7
        // sorts after ok.OM7, so the bad file is met after a good one.
        bad.Alarm2.UnderIndex = 9;
        QVERIFY(writeSettingsFile(path("bad/z.OM7"), bad));
        // Opening a FIFO for reading blocks until a writer comes, and none does here. A tool that
        // simply opened it would hang instead of giving the expected message.
        QCOMPARE(::mkfifo(QFile::encodeName(path("withfifo/p.OM7")).constData(), 0600), 0);
        QFile list(path("list.txt"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(withTmp("@/fleet/b.OM7\n\n@/fleet/a.om7\n", tmp->path()));
    }

    // The rows come in the order given, a folder's by name byte by byte, with
    // one header row; each row is the one the file alone would get.
    void tableOfEveryForm_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("files");
        // Byte order puts digits before capitals and capitals before small letters: '1' is 0x31,
        // 'C' 0x43, 'a' 0x61. A locale's order could place C.Om2 after b.OM7.
        const QStringList folder = {"@/fleet/10.OM7", "@/fleet/C.Om2", "@/fleet/a.om7", "@/fleet/b.OM7",
                                    "@/fleet/link.OM7"};
        QTest::newRow("folder: no subfolder, hidden file or other extension")
            << QStringList{"@/fleet"} << QByteArray() << folder;
        QTest::newRow("folder named with a slash") << QStringList{"@/fleet/"} << QByteArray() << folder;
        QTest::newRow("list in a file, an empty line in it")
            << QStringList{"--files-from", "@/list.txt"} << QByteArray()
            << QStringList{"@/fleet/b.OM7", "@/fleet/a.om7"};
        QTest::newRow("list on standard input, no last line end")
            << QStringList{"--files-from", "-"} << QByteArray("@/fleet/C.Om2\n@/other.OM7")
            << QStringList{"@/fleet/C.Om2", "@/other.OM7"};
        QTest::newRow("list saved on Windows (CRLF)")
            << QStringList{"--files-from", "-"} << QByteArray("@/fleet/C.Om2\r\n@/other.OM7\r\n\r\n")
            << QStringList{"@/fleet/C.Om2", "@/other.OM7"};
        // Each list or folder is expanded where it stands among the arguments, and repeats are
        // kept: a.om7 comes from standard input, from the folder and from list.txt, and gets three
        // rows.
        QTest::newRow("files, lists and a folder mixed")
            << QStringList{"@/other.OM7", "--files-from",     "-", "@/fleet", "--files-from",
                           "@/list.txt",  "@/fleet/sub/x.OM7"}
            << QByteArray("@/fleet/a.om7\n")
            << (QStringList{"@/other.OM7", "@/fleet/a.om7"} + folder +
                QStringList{"@/fleet/b.OM7", "@/fleet/a.om7", "@/fleet/sub/x.OM7"});
        // Here "-" is a settings file, not a list. Its input is left empty because the bytes exist
        // only after init; the test body fills them in.
        QTest::newRow("standard input as a FILE beside a list file")
            << QStringList{"--files-from", "@/list.txt", "-"} << QByteArray()
            << QStringList{"@/fleet/b.OM7", "@/fleet/a.om7", "-"};
    }

    void tableOfEveryForm()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(QStringList, files);
        // The settings bytes also pass through withTmp below, so they reach the tool unchanged
        // only while none of them is '@' (0x40).
        if (files.contains(QStringLiteral("-"))) {
            QFile other(path("other.OM7"));
            QVERIFY(other.open(QIODevice::ReadOnly));
            input = other.readAll();
        }
        const Run r = toolWithInput(QStringList{"table"} + withTmp(args, tmp->path()), withTmp(input, tmp->path()));
        QVERIFY2(r.status == 0, r.err.constData());
        const QList<QByteArray> rows = csvRows(r.out);
        QCOMPARE(rows.size(), files.size() + 1);
        QVERIFY(rows[0].startsWith("file,CTIndex,"));
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString file = withTmp(QStringList{files[i]}, tmp->path()).first();
            QVERIFY2(rows[i + 1].startsWith(file.toUtf8() + ','), rows[i + 1].constData());
            // The row for standard input is named "-", but its values must equal those of
            // other.OM7, the file that was piped in.
            const QString alone = file == u"-" ? path("other.OM7") : file;
            const QList<QByteArray> single = csvRows(tool({"table", alone}).out);
            QCOMPARE(single.size(), 2);
            // Compared from the first comma on, since the name column may differ: "-" against the
            // path of other.OM7.
            QCOMPARE(rows[i + 1].mid(rows[i + 1].indexOf(',')), single[1].mid(single[1].indexOf(',')));
        }
    }

    // A folder's files are read once and kept packed; whatever the bytes
    // (short files, indexes outside their lists, Booleans other than 0 and
    // 1), each row holds what show prints for its file alone.
    void folderRowsAreEachFileAlone()
    {
        QVERIFY(QDir(tmp->path()).mkdir(QStringLiteral("odd")));
        // A fixed seed gives the same bytes on every run, so a failure can be repeated.
        QRandomGenerator random(7);
        QStringList files;
        for (int i = 0; i < 60; ++i) {
            // Every fifth file gets a random length from 0 to 76, as bounded(77) excludes 77; the
            // others have the full 76 bytes.
            QByteArray bytes(i % 5 == 0 ? int(random.bounded(77)) : 76, '\0');
            for (char& byte : bytes) {
                // Mostly small values, so most files are in range; some not.
                const quint32 r = random.bounded(100);
                // Nine draws in ten give 0 to 3, for example 37 % 4 = 1; the rest draw again for
                // any byte value.
                byte = static_cast<char>(r < 90 ? r % 4 : random.bounded(256));
            }
            // Two digits with a leading zero make the byte order of the names the order of
            // creation, m02 before m10, so row i + 1 belongs to files[i].
            files << path(QStringLiteral("odd/m%1.OM7").arg(i, 2, 10, QLatin1Char('0')));
            QFile f(files.last());
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        }
        const Run r = tool({"table", path("odd")});
        QVERIFY2(r.status == 0, r.err.constData());
        const QList<QByteArray> rows = csvRows(r.out);
        QCOMPARE(rows.size(), files.size() + 1);
        for (qsizetype i = 0; i < files.size(); ++i) {
            QByteArray expected = files[i].toUtf8();
            for (const QByteArray& line : csvRows(tool({"show", files[i]}).out)) {
                // Takes what follows the first '=', so a value may itself contain one.
                const QByteArray value = line.mid(line.indexOf('=') + 1);
                expected += ',' + (value.contains(',') ? '"' + value + '"' : value);
            }
            // The table's lines end in CRLF and csvRows leaves the '\r' on, so it is added once,
            // after the last value.
            QCOMPARE(rows[i + 1], expected + '\r');
        }
    }

    // As *.OM7 would name them in the folder itself: no "./".
    void currentFolderGivesBareNames()
    {
        // Started directly rather than through tool(), because the working directory has to be set
        // for "." to mean fleet.
        QProcess p;
        p.setWorkingDirectory(path("fleet"));
        p.start(QStringLiteral(OM7TOOL_PATH), {"table", "."});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QStringList names;
        for (const QByteArray& row : csvRows(p.readAllStandardOutput()).mid(1))
            names << QString::fromUtf8(row.left(row.indexOf(',')));
        QCOMPARE(names, (QStringList{"10.OM7", "C.Om2", "a.om7", "b.OM7", "link.OM7"}));
    }

    // sheet, pdf and print take the same forms as table.
    void sheetAndPdfTakeTheSameForms()
    {
        const QStringList files = withTmp(
            {"@/fleet/10.OM7", "@/fleet/C.Om2", "@/fleet/a.om7", "@/fleet/b.OM7", "@/fleet/link.OM7"}, tmp->path());
        const Run each = tool(QStringList{"sheet"} + files);
        QCOMPARE(each.status, 0);
        const Run folder = tool({"sheet", path("fleet")});
        QCOMPARE(folder.status, 0);
        QCOMPARE(folder.out, each.out);
        const Run listed = toolWithInput({"sheet", "--files-from", "-"}, files.join(u'\n').toUtf8());
        QCOMPARE(listed.out, each.out);
        QVERIFY(!each.out.endsWith("\f\n"));

        const Run pdf =
            toolWithInput({"pdf", path("fleet"), "--files-from", "-", "-o", path("all.pdf"), "--paper", "A4"},
                          files.first().toUtf8());
        QVERIFY2(pdf.status == 0, pdf.err.constData());
        // Three pages for each of six files: five from the folder, and 10.OM7 once more from the
        // list.
        QCOMPARE(pdfPageCount(path("all.pdf")), 3 * 6);
        QCOMPARE(pdfInfo(path("all.pdf"), "Title"), QStringLiteral("XR OM7000 switch settings - 10.OM7 and 5 more"));
    }

    // One line each, nothing on standard output and no file written.
    void errors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("missing folder") << QStringList{"table", "@/nowhere"} << QByteArray()
                                        << QByteArray(
                                               "om7tool table: cannot read @/nowhere: no such file or directory");
        QTest::newRow("folder without settings files") << QStringList{"sheet", "@/empty"} << QByteArray()
                                                       << QByteArray("om7tool sheet: no .OM7 or .OM2 files in @/empty");
        QTest::newRow("missing list") << QStringList{"table", "--files-from", "@/nolist.txt"} << QByteArray()
                                      << QByteArray(
                                             "om7tool table: cannot read list @/nolist.txt: no such file or directory");
        QTest::newRow("a folder as the list")
            << QStringList{"pdf", "--files-from", "@/fleet", "-o", "@/out.pdf"} << QByteArray()
            << QByteArray("om7tool pdf: cannot read list @/fleet: is a folder");
        QTest::newRow("a FIFO as the list")
            << QStringList{"table", "--files-from", "@/withfifo/p.OM7"} << QByteArray()
            << QByteArray("om7tool table: cannot read list @/withfifo/p.OM7: is not a regular file");
        QTest::newRow("list of empty lines") << QStringList{"table", "--files-from", "-"} << QByteArray("\n\n")
                                             << QByteArray("om7tool table: no file names in list standard input");
        QTest::newRow("--files-from without a name")
            << QStringList{"table", "@/other.OM7", "--files-from"} << QByteArray()
            << QByteArray("om7tool table: --files-from needs a file name");
        QTest::newRow("standard input for the list and a file")
            << QStringList{"table", "--files-from", "-", "-"} << QByteArray("@/other.OM7\n")
            << QByteArray("om7tool table: standard input can be read only once");
        QTest::newRow("a listed file missing")
            << QStringList{"table", "--files-from", "-"} << QByteArray("@/fleet/a.om7\n@/fleet/gone.OM7\n")
            << QByteArray("om7tool table: cannot read @/fleet/gone.OM7: no such file or directory");
        // Of the two '\r' before the line feed, one belongs to the CRLF line end and the other to
        // the name, so the message shows a single \r.
        QTest::newRow("control characters spelled out")
            << QStringList{"table", "--files-from", "-"} << QByteArray("@/fleet/a.om7\n@/fleet/\x1b[2Jgone\t.OM7\r\r\n")
            << QByteArray("om7tool table: cannot read @/fleet/\\x1B[2Jgone\\t.OM7\\r: no such file or directory");
        // The length is given because the text holds NULs, at which a plain C string would end:
        // two names of 13 bytes, each with its NUL, make 28.
        QTest::newRow("names run together by NULs")
            << QStringList{"table", "--files-from", "-"} << QByteArray("@/fleet/a.om7\0@/fleet/b.OM7\0", 28)
            << QByteArray("om7tool table: list standard input line 1: a NUL byte in a name (one name a line)");
        QTest::newRow("the bad file of a folder named")
            << QStringList{"sheet", "@/bad"} << QByteArray()
            << QByteArray("om7tool sheet: @/bad/z.OM7: Alarm2.UnderIndex 9 is outside its list (0..7)");
        QTest::newRow("a FIFO in a folder, after a good file")
            << QStringList{"table", "@/withfifo"} << QByteArray()
            << QByteArray("om7tool table: cannot read @/withfifo/p.OM7: is not a regular file");
        QTest::newRow("pdf of a folder with a bad file")
            << QStringList{"pdf", "@/bad", "-o", "@/out.pdf"} << QByteArray()
            << QByteArray("om7tool pdf: @/bad/z.OM7: Alarm2.UnderIndex 9 is outside its list (0..7)");
    }

    void errors()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, message);
        const Run r = toolWithInput(withTmp(args, tmp->path()), withTmp(input, tmp->path()));
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, withTmp(message, tmp->path()) + '\n');
        // Holds also where a good file comes before the bad one, so the tool may not print rows
        // until all its input has been accepted.
        QVERIFY(r.out.isEmpty());
        QVERIFY(!QFileInfo::exists(path("out.pdf")));
    }

private:
    QString path(const QString& name) const { return tmp->filePath(name); }

    // Defaults apart from the line voltage index. A failing QVERIFY in a helper returns from the
    // helper alone; the test is marked failed, but its caller runs on.
    void write(const QString& name, int lineAC)
    {
        Configuration c;
        LoadDefaults(c);
        c.LineACIndex = static_cast<std::int16_t>(lineAC);
        QVERIFY(writeSettingsFile(path(name), c));
    }

    std::unique_ptr<QTemporaryDir> tmp;
};

QTEST_GUILESS_MAIN(TestFileList)
#include "test_filelist.moc"
