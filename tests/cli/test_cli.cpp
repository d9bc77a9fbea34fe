/*
 * Runs the built om7tool as a child process and checks exit status, standard output, the exact
 * wording of errors and the files left behind. A test first prepares its input in the temporary
 * folder, mostly with the tool's own defaults command, then runs the command in question and looks
 * at the result. Later tests make the surroundings hostile: full or closed output, missing
 * permissions, a missing helper, a signal in mid-work. Settings are also written in-process
 * through writeSettingsFile where the file needs values that defaults does not give.
 */
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "smallfs.h"
#include "toolrun.h"
#include "unprivileged.h"

#include "filelayout.h"
#include "settingsfileqt.h"

namespace {

// The sixteen words encode prints for the default settings, positions 0 to F from left to right.
// Not zero are position 1 (07), position 5 (01) and position C (c0).
const QByteArray kDefaultWords = "00 07 00 00 00 01 00 00 00 00 00 00 c0 00 00 00\n";

} // namespace

class TestCli : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before each test and again before each data row. Assigning the new folder
    // deletes the previous one with its files, so a row can't find what an earlier row left, such
    // as the FIFO or the symlink named "out" in outputTargets.
    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
    }

    void defaultsThenEncode()
    {
        const QString file = tmp->filePath(QStringLiteral("d.om7"));
        QCOMPARE(tool({"defaults", "-o", file}).status, 0);
        // The full size of a settings file; other tests use the same 76 to tell a complete file
        // from a partial one.
        QCOMPARE(QFileInfo(file).size(), 76);
        const Run r = tool({"encode", file});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, kDefaultWords);
    }

    void decodeThenEncode()
    {
        const QString file = tmp->filePath(QStringLiteral("all.om7"));
        // decode takes fifteen words, for positions 1 to F; encode prints sixteen because it adds
        // position 0. The loop mixes upper and lower case, since both must be accepted.
        QStringList args = {"decode", "-o", file};
        for (int i = 0; i < 15; ++i)
            args << (i % 2 ? "FF" : "ff");
        QCOMPARE(tool(args).status, 0);
        // Position 0 is 00, as no word was given for it. Position 5 comes back as e3 instead of
        // ff: the settings have no place for the bits 1c, so they are lost on the way through the
        // file. The output is in lower case whatever the input was.
        QCOMPARE(tool({"encode", file}).out, QByteArray("00 ff ff ff ff e3 ff ff ff ff ff ff ff ff ff ff\n"));
    }

    void labels()
    {
        // Alarm1 keeps its defaults and Alarm2 is changed, so the six lines show both: over, under
        // and unbalance of Alarm1, then the same three of Alarm2.
        const QString file = tmp->filePath(QStringLiteral("l.om7"));
        Configuration c;
        LoadDefaults(c);
        c.LineACIndex = 8; // 480
        c.Alarm2.OverIndex = 1;
        c.Alarm2.UnderIndex = 6;
        c.Alarm2.UnbalanceIndex = 1;
        c.Alarm2.ResetThresholdIndex = 1;
        QVERIFY(writeSettingsFile(file, c));
        const Run r = tool({"labels", file});
        QCOMPARE(r.status, 0);
        // With 480 V, over trips at 504 (105%) for Alarm1 and at 528 (110%) for Alarm2. Alarm1
        // resets where it trips. Alarm2 has a reset threshold of 4.8 V, 1% of 480, taken towards
        // the normal state: 528 - 4.8 = 523.2 for over, 432 + 4.8 = 436.8 for under and 48 - 4.8 =
        // 43.2 for unbalance.
        QCOMPARE(r.out, QByteArray("Trip: 504.0V   Reset: 504.0V\n"
                                   "Trip: 288.0V   Reset: 288.0V\n"
                                   "Trip:  24.0V   Reset:  24.0V\n"
                                   "Trip: 528.0V   Reset: 523.2V\n"
                                   "Trip: 432.0V   Reset: 436.8V\n"
                                   "Trip:  48.0V   Reset:  43.2V\n"));
    }

    void shortFileIsLaidOverTheDefaults()
    {
        const QString file = tmp->filePath(QStringLiteral("short.om7"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\x2c", 1); // low byte of CTIndex only
        // Closing writes out the buffered byte; without it the tool could find an empty file.
        f.close();
        // The one byte given, 2c, shows at position 3. The other words equal kDefaultWords, so
        // what the file lacks is filled from the defaults and not with zeros.
        QCOMPARE(tool({"encode", file}).out, QByteArray("00 07 00 2c 00 01 00 00 00 00 00 00 c0 00 00 00\n"));
    }

    void version()
    {
        const Run r = tool({"--version"});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QByteArray("om7tool " OM7_VERSION "\n"));
    }

    // "-" is standard input for a FILE and standard output for -o.
    void dashIsStandardInputAndOutput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("outStart");
        // The expected size of the output in bytes; -1 leaves the size unchecked, for output whose
        // length is not fixed here.
        QTest::addColumn<int>("outSize");
        // The default file as the library encodes it in this process. It serves as input for most
        // rows and, in the first one, as the expected output: a prefix of 76 bytes together with a
        // size of 76 means equality.
        const QByteArray defaults = [] {
            Configuration c;
            LoadDefaults(c);
            const SettingsBytes b = encodeSettingsFile(c);
            return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size()));
        }();
        QTest::newRow("defaults to stdout")
            << QStringList{"defaults", "-o", "-"} << QByteArray() << 0 << defaults << 76;
        // A single byte on standard input is laid over the defaults just as a short file is.
        QTest::newRow("encode from stdin") << QStringList{"encode", "-"} << QByteArray("\x2c", 1) << 0
                                           << QByteArray("00 07 00 2c 00 01 00 00 00 00 00 00 c0 00 00 00\n") << -1;
        // The start is empty and so matches anything; this row checks the size alone.
        QTest::newRow("decode to stdout") << QStringList{"decode", "-o", "-",  "00", "00", "00", "00", "00", "00",
                                                         "00",     "00", "00", "00", "00", "00", "00", "00", "00"}
                                          << QByteArray() << 0 << QByteArray() << 76;
        // The start is the PNG signature. The escape ends before the P, which is not a hex digit.
        QTest::newRow("picture from stdin to stdout")
            << QStringList{"picture", "-", "-o", "-"} << defaults << 0 << QByteArray("\x89PNG") << -1;
        QTest::newRow("pdf from stdin to stdout")
            << QStringList{"pdf", "-", "-o", "-"} << defaults << 0 << QByteArray("%PDF-") << -1;
        // Standard input can be read once, so naming it twice is refused with status 2, the status
        // diff uses for trouble, because its 1 says that the files differ.
        QTest::newRow("stdin read twice") << QStringList{"diff", "-", "-"} << defaults << 2 << QByteArray() << 0;
        QTest::newRow("show from stdin") << QStringList{"show", "-"} << defaults << 0 << QByteArray("CTIndex=5\n")
                                         << -1;
        // Without -o the changed settings go to standard output when they came from standard
        // input. The value 10 is stored as index 1, low byte first. The length 6 is given because
        // the literal has zero bytes, at the first of which a plain conversion would stop.
        QTest::newRow("set from stdin to stdout") << QStringList{"set", "-", "CTIndex=10"} << defaults << 0
                                                  << QByteArray("\x01\x00\x00\x00\x01\x00", 6) << 76;
        QTest::newRow("table from stdin")
            << QStringList{"table", "-"} << defaults << 0 << QByteArray("file,CTIndex,") << -1;
        // The settings go into files named by the table, so standard output must stay empty.
        QTest::newRow("from-table from stdin")
            << QStringList{"from-table", "-"} << QByteArray("file,Hz50\na.OM7,true\n") << 0 << QByteArray() << 0;
    }

    void dashIsStandardInputAndOutput()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, status);
        QFETCH(QByteArray, outStart);
        QFETCH(int, outSize);
        const QString before = QDir::currentPath();
        // The child inherits this folder, so a file made under a relative name, "-" included,
        // lands in the temporary folder, where the last check looks for it.
        QDir::setCurrent(tmp->path());
        const Run r = toolWithInput(args, input);
        // Put back before the first check: a failing check returns from the method at once, and
        // later tests would then run in the wrong folder.
        QDir::setCurrent(before);
        // Unlike QCOMPARE this shows the tool's own error text when the status is wrong.
        QVERIFY2(r.status == status, r.err.constData());
        QVERIFY(r.out.startsWith(outStart));
        if (outSize >= 0)
            QCOMPARE(r.out.size(), outSize);
        // The closing mark of a PDF, so output cut off in the middle is noticed although its start
        // is right. trimmed() drops a line end after the mark.
        if (args.first() == QStringLiteral("pdf"))
            QVERIFY(r.out.trimmed().endsWith("%%EOF"));
        // Nothing named "-" was made.
        QVERIFY(!QFileInfo::exists(tmp->filePath(QStringLiteral("-"))));
    }

    // A write to /dev/full fails with the no-space error, so the command has to notice the failed
    // write and not report success.
    void fullStandardOutputFails()
    {
        // Written through, as a pipe to a full disk would be.
        const Run r = toolWithInput({"defaults", "-o", "-"}, {}, QStringLiteral("/dev/full"));
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("no space left"), r.err.constData());
    }

    // The space after the command name asks for the whole word, so a longer name with the same
    // beginning would not do.
    void help()
    {
        const Run r = tool({"--help"});
        QCOMPARE(r.status, 0);
        // The drawing commands too, which run in the helper.
        for (const char* command : {"defaults", "encode", "decode", "labels", "sheet", "picture", "pdf"})
            QVERIFY2(r.out.contains(QByteArray("om7tool ") + command + ' '), command);
    }

    // A text command runs on the C++ standard library alone: no Qt library
    // at all, as the dynamic loader's own account of what it loads shows.
    void textCommandsLoadNoQtLibrary_data()
    {
        // In the arguments @ stands for the temporary folder. Its path can't be written here:
        // QtTest builds the rows before init() makes the folder for the first of them.
        QTest::addColumn<QStringList>("args");
        QTest::newRow("defaults") << QStringList{"defaults", "-o", "@/d.om7"};
        QTest::newRow("encode") << QStringList{"encode", "@/d.om7"};
        QTest::newRow("decode") << QStringList{"decode", "-o", "@/e.om7", "00", "00", "00", "00", "00", "00",
                                               "00",     "00", "00",      "00", "00", "00", "00", "00", "00"};
        QTest::newRow("labels") << QStringList{"labels", "@/d.om7"};
        QTest::newRow("sheet") << QStringList{"sheet", "@/d.om7"};
        QTest::newRow("show") << QStringList{"show", "@/d.om7"};
        QTest::newRow("set") << QStringList{"set", "@/d.om7", "Hz50=true"};
        QTest::newRow("diff") << QStringList{"diff", "@/d.om7", "@/d.om7"};
        QTest::newRow("table") << QStringList{"table", "@/d.om7"};
        QTest::newRow("help") << QStringList{"--help"};
    }

    void textCommandsLoadNoQtLibrary()
    {
        QFETCH(QStringList, args);
        // The input file of most rows, made by a separate run so that its loader output stays out
        // of the account.
        QCOMPARE(tool({"defaults", "-o", tmp->filePath(QStringLiteral("d.om7"))}).status, 0);
        for (QString& a : args)
            a.replace(u'@', tmp->path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // This makes the dynamic loader report the library files it handles on standard error. The
        // tool's own messages would land there too, so the report is searched and not compared
        // whole.
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        const Run r = tool(args, env);
        QCOMPARE(r.status, 0);
        // Shows that there is an account at all. Without this check a loader that ignores LD_DEBUG
        // would let the next line pass on an empty text.
        QVERIFY2(r.err.contains("libstdc++.so"), "the loader's account is there");
        QVERIFY2(!r.err.contains("libQt"), r.err.constData());
    }

    void drawingCommandWithoutItsHelper()
    {
        // om7tool alone, as a partial install would leave it.
        const QString lone = tmp->filePath(QStringLiteral("om7tool"));
        // The copy keeps the permissions, so it can be run, and it has no helper beside it.
        QVERIFY(QFile::copy(QStringLiteral(OM7TOOL_PATH), lone));
        QProcess p;
        // x.om7 does not exist, yet the message is about the helper: its absence is reported
        // before the input is looked at.
        p.start(lone,
                {QStringLiteral("picture"), QStringLiteral("x.om7"), QStringLiteral("-o"), QStringLiteral("x.png")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(p.readAllStandardError(),
                 QByteArray("om7tool picture: the drawing helper om7tool-draw is not installed\n"));
    }

    void errors_data()
    {
        QTest::addColumn<QStringList>("args");
        // A part of the message is enough for a row to match; errors() adds that it comes on a
        // single line. Where a row gives the text from "om7tool" to the line end, it fixes the
        // whole message.
        QTest::addColumn<QByteArray>("message");
        QStringList words;
        for (int i = 0; i < 15; ++i)
            words << "00";
        QStringList badWord = words;
        // Words are counted from position 1 and named in hex: list index 9 is position 10, which
        // the message calls A.
        badWord[9] = "1g";
        QStringList longWord = words;
        longWord[0] = "100";

        QTest::newRow("no command") << QStringList{} << QByteArray("usage");
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << QByteArray("unknown command");
        QTest::newRow("missing file") << QStringList{"encode", "@/nothere.om7"}
                                      << QByteArray("nothere.om7: no such file or directory");
        // A bare @ is the temporary folder itself.
        QTest::newRow("a directory") << QStringList{"labels", "@"} << QByteArray("cannot read @: is a folder");
        QTest::newRow("encode without a file") << QStringList{"encode"} << QByteArray("expected one settings file");
        QTest::newRow("defaults without -o") << QStringList{"defaults"} << QByteArray("missing -o FILE");
        QTest::newRow("-o without a name") << QStringList{"defaults", "-o"} << QByteArray("-o needs a file name");
        QTest::newRow("defaults into a missing directory")
            << QStringList{"defaults", "-o", "@/no/dir.om7"} << QByteArray("cannot write");
        // mid(1) drops the first of the fifteen words.
        QTest::newRow("fourteen words") << (QStringList{"decode", "-o", "@/out.om7"} + words.mid(1))
                                        << QByteArray("fifteen hex words");
        QTest::newRow("not hex") << (QStringList{"decode", "-o", "@/out.om7"} + badWord)
                                 << QByteArray("position A is not two hex digits: '1g'");
        QTest::newRow("three digits") << (QStringList{"decode", "-o", "@/out.om7"} + longWord)
                                      << QByteArray("position 1 is not two hex digits");
        // bad.om7 has an UnderIndex of 9, and the list ends at 7. The file can be read; the index
        // is refused when the labels are looked up.
        QTest::newRow("alarm index outside its list")
            << QStringList{"labels", "@/bad.om7"}
            << QByteArray("om7tool labels: Alarm2.UnderIndex 9 is outside its list (0..7)\n");
        QTest::newRow("PT index outside its list")
            << QStringList{"labels", "@/bad-pt.om7"}
            << QByteArray("om7tool labels: PTIndex 600 is outside its list (0..511)\n");
        // Opening a FIFO to read waits for a writer, and there is none here. The tool must
        // recognise it and refuse, or it would hang.
        QTest::newRow("a FIFO") << QStringList{"encode", "@/fifo"}
                                << QByteArray("om7tool encode: cannot read @/fifo: is not a regular file\n");
        QTest::newRow("a symlink loop") << QStringList{"encode", "@/loop"}
                                        << QByteArray("cannot read @/loop: too many levels of symbolic links\n");
        // A text command does not know Qt's options, so -platform, xcb and the file count as three
        // arguments.
        QTest::newRow("Qt's -platform to a text command")
            << QStringList{"encode", "-platform", "xcb", "@/bad.om7"}
            << QByteArray("om7tool encode: expected one settings file, got 3 argument(s)\n");
        // The drawing commands do not hand Qt's options over to Qt: -platform is taken for a
        // settings file. good.om7 comes first and is valid, so the error can only be about the
        // second name.
        QTest::newRow("Qt's -platform to pdf")
            << QStringList{"pdf", "@/good.om7", "-platform", "xcb", "-o", "@/out.pdf"}
            << QByteArray("om7tool pdf: cannot read -platform: no such file or directory\n");
        // picture takes one settings file, so here the three arguments besides -o are counted
        // before bad.om7 is judged.
        QTest::newRow("Qt's -style to picture")
            << QStringList{"picture", "-style", "fusion", "@/bad.om7", "-o", "@/out.png"}
            << QByteArray("om7tool picture: expected one settings file besides -o OUT.png, got 3 argument(s)\n");
    }

    void errors()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, message);
        Configuration c;
        LoadDefaults(c);
        c.Alarm2.UnderIndex = 9;
        QVERIFY(writeSettingsFile(tmp->filePath(QStringLiteral("bad.om7")), c));
        // Back to the defaults, so that good.om7 is valid and bad-pt.om7 has PTIndex as its single
        // bad value. writeSettingsFile stores an index outside its list without complaint, which
        // is what makes these files possible.
        LoadDefaults(c);
        QVERIFY(writeSettingsFile(tmp->filePath(QStringLiteral("good.om7")), c));
        c.PTIndex = 600;
        QVERIFY(writeSettingsFile(tmp->filePath(QStringLiteral("bad-pt.om7")), c));
        QCOMPARE(::mkfifo(QFile::encodeName(tmp->filePath(QStringLiteral("fifo"))).constData(), 0600), 0);
        // The link points to its own name, so following it never arrives at a file.
        QVERIFY(QFile::link(QStringLiteral("loop"), tmp->filePath(QStringLiteral("loop"))));
        for (QString& a : args)
            a.replace(u'@', tmp->path());
        // The message gets the same path as the arguments, so both sides name the files alike.
        message.replace('@', tmp->path().toUtf8());
        const Run r = tool(args);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(message), r.err.constData());
        // The usage text for no command at all, else one line.
        if (args.isEmpty())
            QVERIFY(r.err.count('\n') > 1);
        else
            QCOMPARE(r.err.count('\n'), 1);
        // An error must not mix with results: a script that reads standard output finds nothing
        // there.
        QVERIFY(r.out.isEmpty());
        // The names the rows give after -o. The arguments and the input must have been checked
        // before any of them is created.
        for (const char* out : {"out.om7", "out.pdf", "out.png"})
            QVERIFY2(!QFile::exists(tmp->filePath(QLatin1String(out))), "nothing is written on error");
    }

    // What -o may name: a new name, a regular file we may write, a symlink's
    // target. A device node, a FIFO or a folder is refused and stays as it was.
    void outputTargets_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("cause"); // empty: written
        // Three commands with five kinds of target make fifteen rows. defaults is a text command
        // while picture and pdf go through the helper, and both ways must follow the same rules.
        for (const char* command : {"defaults", "picture", "pdf"}) {
            const QString c = QLatin1String(command);
            QTest::addRow("%s into a device node", command) << c << "device" << QByteArray("is not a regular file");
            QTest::addRow("%s into a FIFO", command) << c << "fifo" << QByteArray("is not a regular file");
            QTest::addRow("%s into a folder", command) << c << "folder" << QByteArray("is a folder");
            QTest::addRow("%s through a symlink", command) << c << "symlink" << QByteArray();
            QTest::addRow("%s over a private file", command) << c << "private" << QByteArray();
        }
    }

    void outputTargets()
    {
        QFETCH(QString, command);
        QFETCH(QString, kind);
        QFETCH(QByteArray, cause);
        const QString input = tmp->filePath(QStringLiteral("in.om7"));
        QCOMPARE(tool({"defaults", "-o", input}).status, 0);
        const QString out = tmp->filePath(QStringLiteral("out"));
        const QString real = tmp->filePath(QStringLiteral("real"));
        const QByteArray nativeOut = QFile::encodeName(out);
        if (kind == QLatin1String("device")) {
            if (::geteuid() != 0)
                QSKIP("making a device node (a private null device) needs root");
            // Device 1,3 is the null device on Linux. A node in the temporary folder is at stake
            // here, not /dev/null itself, should the tool replace or delete its target.
            QCOMPARE(::mknod(nativeOut.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(nativeOut.constData(), 0644), 0);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir(tmp->path()).mkdir(QStringLiteral("out")));
        } else {
            // The old content goes into the file that is to be overwritten in the end: the link's
            // target for a symlink, the named file otherwise.
            const QString file = kind == QLatin1String("symlink") ? real : out;
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
            f.close();
            // Set explicitly, since the mode of a new file depends on the umask. The check at the
            // end wants exactly this mode back.
            QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0600), 0);
            // A relative link is resolved from the folder it is in, so "real" is the file beside
            // it.
            if (kind == QLatin1String("symlink"))
                QVERIFY(QFile::link(QStringLiteral("real"), out));
        }
        struct stat before {};
        // lstat looks at the name itself and does not follow a link; it opens nothing either, so
        // the FIFO can't block it.
        QCOMPARE(::lstat(nativeOut.constData(), &before), 0);

        QStringList args{command};
        if (command != QLatin1String("defaults"))
            args << input;
        const Run r = tool(args << "-o" << out);

        struct stat after {};
        QCOMPARE(::lstat(nativeOut.constData(), &after), 0);
        if (cause.isEmpty()) {
            QCOMPARE(r.err, QByteArray());
            QCOMPARE(r.status, 0);
            const QString written = kind == QLatin1String("symlink") ? real : out;
            // The earlier content was 3 bytes long. A settings file has 76, and a PNG or a PDF has
            // more, so the size shows that the new content has arrived.
            QVERIFY(QFileInfo(written).size() >= 76);
            // The link must still be a link: writing by renaming a new file over its name would
            // turn it into a regular file.
            QCOMPARE(QFileInfo(out).isSymLink(), kind == QLatin1String("symlink"));
            struct stat target {};
            // stat follows the link, so for both kinds this is the mode of the file that was
            // written. A private file must not become readable to others by being replaced.
            QCOMPARE(::stat(nativeOut.constData(), &target), 0);
            QCOMPARE(target.st_mode & 07777, mode_t(0600));
        } else {
            QCOMPARE(r.status, 1);
            QCOMPARE(r.err, "om7tool " + command.toUtf8() + ": cannot write " + out.toUtf8() + ": " + cause + '\n');
            // st_mode holds the type as well as the permissions, so a node or a FIFO replaced by a
            // regular file shows here; st_rdev adds the device number.
            QCOMPARE(after.st_mode, before.st_mode);
            QCOMPARE(after.st_rdev, before.st_rdev);
        }
        // No temporary file with a six-character suffix may remain, whether the write succeeded or
        // was refused. The System filter also lists FIFOs, devices and broken links, which QDir
        // leaves out otherwise.
        QCOMPARE(
            QDir(tmp->path()).entryList({QStringLiteral("*.??????")}, QDir::AllEntries | QDir::Hidden | QDir::System),
            QStringList());
    }

    void unprivilegedUser_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("read-only PDF") << QStringList{"pdf", "@/in.om7", "-o", "@/locked.pdf"}
                                       << QByteArray("om7tool pdf: cannot write @/locked.pdf: permission denied\n");
        QTest::newRow("read-only PNG") << QStringList{"picture", "@/in.om7", "-o", "@/locked.pdf"}
                                       << QByteArray("om7tool picture: cannot write @/locked.pdf: permission denied\n");
        QTest::newRow("unreadable settings file")
            << QStringList{"encode", "@/secret.om7"}
            << QByteArray("om7tool encode: cannot read @/secret.om7: permission denied\n");
        QTest::newRow("unreadable list of files")
            << QStringList{"table", "--files-from", "@/secret.txt"}
            << QByteArray("om7tool table: cannot read list @/secret.txt: permission denied\n");
        QTest::newRow("unreadable folder")
            << QStringList{"sheet", "@/closed"}
            << QByteArray("om7tool sheet: cannot read folder @/closed: permission denied\n");
    }

    void unprivilegedUser()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, message);
        // Root is not held back by permission bits, so the tool has to run as another user here.
        // That user has a folder of its own, and the files of this test are made there and not in
        // tmp.
        const UnprivilegedTool nobody;
        if (!nobody.isReady())
            QFAIL(qPrintable(nobody.why()));
        // Made by the user who runs the tests; the permissions are taken away afterwards, since
        // the tool could not write to a file that is already closed.
        for (const char* name : {"in.om7", "secret.om7"})
            QCOMPARE(tool({"defaults", "-o", nobody.filePath(QLatin1String(name))}).status, 0);
        QCOMPARE(::chmod(QFile::encodeName(nobody.filePath(QStringLiteral("secret.om7"))).constData(), 0), 0);
        {
            // The block ends the life of the QFile, which writes out its buffer before the mode
            // changes and the tool runs.
            QFile list(nobody.filePath(QStringLiteral("secret.txt")));
            QVERIFY(list.open(QIODevice::WriteOnly));
            // The list names a file that can be read, so the list itself is the sole obstacle.
            list.write(QFile::encodeName(nobody.filePath(QStringLiteral("in.om7"))));
        }
        QCOMPARE(::chmod(QFile::encodeName(nobody.filePath(QStringLiteral("secret.txt"))).constData(), 0), 0);
        QVERIFY(QDir(nobody.path()).mkdir(QStringLiteral("closed")));
        // Mode 0 on a folder denies both listing it and reaching what is in it.
        QCOMPARE(::chmod(QFile::encodeName(nobody.filePath(QStringLiteral("closed"))).constData(), 0), 0);
        const QString locked = nobody.filePath(QStringLiteral("locked.pdf"));
        {
            QFile f(locked);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("%PDF-earlier");
        }
        // Replacing a file by a rename needs permission on its folder and not on the file. The
        // tool must therefore respect the read-only mode of the file itself, and the content and
        // mode are checked for that below.
        QCOMPARE(::chmod(QFile::encodeName(locked).constData(), 0444), 0);
        for (QString& a : args)
            a.replace(u'@', nobody.path());
        message.replace('@', nobody.path().toUtf8());
        const Run r = nobody.run(args);
        // Compared before the status, so a failure shows what the tool said.
        QCOMPARE(r.err, message);
        QCOMPARE(r.status, 1);
        // Checked for every row: the rows that write must be refused without harm to the file, and
        // the others have no business with it.
        QFile f(locked);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("%PDF-earlier"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(locked).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0444));
    }

    // Standard output that cannot take the text is a failure, with its cause.
    void standardOutputFull_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("smallFilesystem");
        QTest::addColumn<QByteArray>("message");
        const QByteArray full = ": cannot write to standard output: no space left on device\n";
        // Each command meets both kinds of full output, which makes eight rows. /dev/full refuses
        // as a device, the small filesystem as a real file with no room left.
        for (const bool small : {false, true}) {
            const char* where = small ? "full small filesystem" : "/dev/full";
            QTest::addRow("encode to %s", where)
                << QStringList{"encode", "@/d.om7"} << small << "om7tool encode" + full;
            QTest::addRow("labels to %s", where)
                << QStringList{"labels", "@/d.om7"} << small << "om7tool labels" + full;
            QTest::addRow("sheet to %s", where) << QStringList{"sheet", "@/d.om7"} << small << "om7tool sheet" + full;
            // --help belongs to no command, so its message starts with the bare program name.
            QTest::addRow("--help to %s", where) << QStringList{"--help"} << small << "om7tool" + full;
        }
    }

    void standardOutputFull()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, smallFilesystem);
        QFETCH(QByteArray, message);
        QString sink = QStringLiteral("/dev/full"); // only written through, as standard output
        SmallFilesystem small(64);
        if (smallFilesystem) {
            if (!small.isMounted())
                QSKIP(qPrintable(small.why()));
            // Filled before the tool starts, so out.txt gets no room for its text.
            QVERIFY(small.fill());
            sink = small.filePath(QStringLiteral("out.txt"));
        } else if (!QFileInfo::exists(sink)) {
            QSKIP("no /dev/full");
        }
        QCOMPARE(tool({"defaults", "-o", tmp->filePath(QStringLiteral("d.om7"))}).status, 0);
        for (QString& a : args)
            a.replace(u'@', tmp->path());
        QProcess p;
        // The file becomes the child's standard output directly. Through a pipe the test would
        // receive the text, and the tool would never see the write fail.
        p.setStandardOutputFile(sink, QIODevice::Append);
        p.start(QStringLiteral(OM7TOOL_PATH), args);
        QVERIFY(p.waitForFinished(60000));
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.readAllStandardError(), message);
        QCOMPARE(p.exitCode(), 1);
    }

    // Standard output closed (>&-): a command with nothing to say succeeds
    // and writes its file; one with something to say fails with the cause;
    // diff keeps 0, 1 and 2.
    void standardOutputClosed_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("written"); // the file the command makes, if any
        QTest::addColumn<QByteArray>("message");
        const QByteArray closed = ": cannot write to standard output: bad file descriptor\n";
        // With descriptor 1 closed, the next file opened may be given that number. The settings
        // file must still be written whole, with nothing on standard error.
        QTest::newRow("defaults") << QStringList{"defaults", "-o", "@/new.om7"} << 0 << "new.om7" << QByteArray();
        QTest::newRow("set") << QStringList{"set", "@/d.om7", "CTIndex=50", "-o", "@/new.om7"} << 0 << "new.om7"
                             << QByteArray();
        QTest::newRow("from-table") << QStringList{"from-table", "@/t.csv", "-d", "@"} << 0 << "new.om7"
                                    << QByteArray();
        QTest::newRow("diff of a file with itself")
            << QStringList{"diff", "@/d.om7", "@/d.om7"} << 0 << "" << QByteArray();
        // Status 1 would say that the files differ and the lines were written. A failed write has
        // to be told apart, so it is 2 here, while show reports the same failure with 1.
        QTest::newRow("diff that has lines to write") << QStringList{"diff", "@/d.om7", "@/other.om7"} << 2 << ""
                                                      << "om7tool diff" + closed;
        QTest::newRow("show") << QStringList{"show", "@/d.om7"} << 1 << ""
                              << "om7tool show" + closed;
#ifdef OM7_WITH_DRAWING
        QTest::newRow("picture") << QStringList{"picture", "@/d.om7", "-o", "@/new.png"} << 0 << "new.png"
                                 << QByteArray();
#endif
    }

    void standardOutputClosed()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, written);
        QFETCH(QByteArray, message);
        QCOMPARE(tool({"defaults", "-o", tmp->filePath(QStringLiteral("d.om7"))}).status, 0);
        // Differs from d.om7 in Hz50, so diff has something to write.
        QCOMPARE(tool({"set", tmp->filePath(QStringLiteral("d.om7")), "Hz50=true", "-o",
                       tmp->filePath(QStringLiteral("other.om7"))})
                     .status,
                 0);
        {
            // The table that from-table reads: one line, which makes new.om7 in the folder given
            // with -d.
            QFile table(tmp->filePath(QStringLiteral("t.csv")));
            QVERIFY(table.open(QIODevice::WriteOnly));
            table.write("file,Hz50\nnew.om7,true\n");
        }
        for (QString& a : args)
            a.replace(u'@', tmp->path());
        // The shell closes its standard output with >&- and then becomes the tool. After the
        // script, sh takes the first argument as $0, here the tool's path, and the rest as "$@".
        // Because of exec the status is the tool's own.
        const Run r = launch(QStringLiteral("/bin/sh"),
                             QStringList{"-c", "exec \"$0\" \"$@\" >&-", QStringLiteral(OM7TOOL_PATH)} + args);
        // toolLines gives lines without their ends, so the last one is added back, except where no
        // message is expected: then both sides are empty.
        QCOMPARE(toolLines(r.err).join('\n') + (message.isEmpty() ? "" : "\n"), message);
        QCOMPARE(r.status, status);
        if (!written.isEmpty())
            QVERIFY(QFileInfo(tmp->filePath(written)).size() > 0);
    }

    // -o onto a full disk: the cause, and the earlier file as it was.
    void fullDiskKeepsTheEarlierFile_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("defaults") << "defaults";
        QTest::newRow("pdf") << "pdf";
        QTest::newRow("picture") << "picture";
    }

    void fullDiskKeepsTheEarlierFile()
    {
        QFETCH(QString, command);
        SmallFilesystem small(128);
        if (!small.isMounted())
            QSKIP(qPrintable(small.why()));
        const QString input = tmp->filePath(QStringLiteral("in.om7"));
        QCOMPARE(tool({"defaults", "-o", input}).status, 0);
        const QString out = small.filePath(QStringLiteral("out"));
        {
            QFile f(out);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Must come before fill(), while there is still room for these bytes.
            f.write("earlier");
        }
        QVERIFY(small.fill());
        QStringList args{command};
        if (command != QLatin1String("defaults"))
            args << input;
        const Run r = tool(args << "-o" << out);
        QCOMPARE(r.err,
                 "om7tool " + command.toUtf8() + ": cannot write " + out.toUtf8() + ": no space left on device\n");
        QCOMPARE(r.status, 1);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The earlier content survives only if the tool completes the new file before it touches
        // the old one; truncating first would leave an empty file.
        QCOMPARE(f.readAll(), QByteArray("earlier"));
        // Besides the filler there is only the earlier file: the attempt has left no partial
        // temporary file that would go on taking up space.
        QCOMPARE(QDir(small.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"filler", "out"}));
    }

    // pdf -o - stages the PDF in the temporary folder: when that is full,
    // the message says so, not that standard output failed.
    void pdfToStandardOutputWithAFullTemporaryFolder()
    {
#ifndef OM7_WITH_DRAWING
        QSKIP("no drawing commands in this build");
#endif
        SmallFilesystem small(64);
        if (!small.isMounted())
            QSKIP(qPrintable(small.why()));
        QVERIFY(small.fill());
        const QString input = tmp->filePath(QStringLiteral("in.om7"));
        QCOMPARE(tool({"defaults", "-o", input}).status, 0);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), small.path());
        // Without this variable Qt puts its runtime folder into the temporary folder, which is
        // full here. With a folder elsewhere, the staged PDF is what runs out of room.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        QProcess p;
        p.setProcessEnvironment(env);
        // Standard output goes to a folder with space, so an error there can't be the cause.
        p.setStandardOutputFile(tmp->filePath(QStringLiteral("out.pdf")));
        p.start(QStringLiteral(OM7TOOL_PATH), {"pdf", input, "-o", "-"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(toolLines(p.readAllStandardError()),
                 QList<QByteArray>{"om7tool pdf: cannot write a temporary copy in " + QFile::encodeName(small.path()) +
                                   ": no space left on device"});
        QCOMPARE(p.exitCode(), 1);
        // Nothing of the PDF may have been sent before the staging failed.
        QCOMPARE(QFileInfo(tmp->filePath(QStringLiteral("out.pdf"))).size(), 0);
    }

    void pdfIgnoresTheDisplayItIsGiven()
    {
        // A shell that names a platform without a display to match.
        const QString input = tmp->filePath(QStringLiteral("in.om7"));
        QCOMPARE(tool({"defaults", "-o", input}).status, 0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A Qt program that followed this would abort, as xcb can't start without a display.
        // Success with an empty standard error shows that pdf does not depend on the platform
        // named here.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        const Run r = tool({"pdf", input, "-o", tmp->filePath(QStringLiteral("out.pdf"))}, env);
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.status, 0);
    }

    void interruptedPdfLeavesNothingBehind_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("toStandardOutput");
        QTest::newRow("SIGINT, into a file") << int(SIGINT) << false;
        QTest::newRow("SIGTERM, into a file") << int(SIGTERM) << false;
        QTest::newRow("SIGINT, to standard output") << int(SIGINT) << true;
    }

    void interruptedPdfLeavesNothingBehind()
    {
        QFETCH(int, signal);
        QFETCH(bool, toStandardOutput);
        const QString input = tmp->filePath(QStringLiteral("in.om7"));
        QCOMPARE(tool({"defaults", "-o", input}).status, 0);
        QTemporaryDir scratch; // the tool's TMPDIR, to see its own folders
        QVERIFY(scratch.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), scratch.path());
        // Unset, so that the runtime folder is made in the scratch folder too. The check for work
        // in progress counts on it when writing to standard output, and the last check covers its
        // removal.
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        const QDir out(tmp->path());
        // The temporary file lies beside its target under a hidden name, so the listings below
        // need the Hidden filter.
        const QStringList pattern{QStringLiteral(".out.pdf.*")};
        const QString target = toStandardOutput ? QStringLiteral("-") : out.filePath(QStringLiteral("out.pdf"));
        const auto busy = [&] {
            // Writing a file: its temporary file is there. To standard output:
            // the staging folder beside the runtime folder.
            if (toStandardOutput)
                return QDir(scratch.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() >= 2;
            // Once the file has its final name nothing matches any more, so this is true only
            // while the work goes on.
            return !out.entryList(pattern, QDir::Files | QDir::Hidden).isEmpty();
        };
        // The job is short: catch it at work, and try again should it
        // finish first.
        bool caught = false;
        // Twenty attempts at most; a run that ends before it is seen at work proves nothing and is
        // repeated.
        for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(QStringLiteral(OM7TOOL_PATH), {"pdf", input, "-o", target});
            QVERIFY(p.waitForStarted());
            // state() alone would never see the end: QProcess learns of it
            // only while it waits or handles events.
            while (!busy() && !p.waitForFinished(0))
                QThread::usleep(200);
            // The wait above ends for one of two reasons: the tool is seen at work, or it has
            // finished. Only in the first case is there something to interrupt.
            if (p.state() == QProcess::Running) {
                caught = true;
                ::kill(static_cast<pid_t>(p.processId()), signal);
            }
            QVERIFY(p.waitForFinished(30000));
            if (caught) {
                // QProcess reports a process killed by a signal as CrashExit. The tool must clean
                // up and still die from the signal, so that a calling shell sees the interruption;
                // a normal exit with an error code would fail here.
                QCOMPARE(p.exitStatus(), QProcess::CrashExit);
                QVERIFY(!out.exists(QStringLiteral("out.pdf")));
            }
            // A run that finished first has made the file. It is removed so that the next attempt
            // starts afresh and its check for a missing out.pdf has a meaning.
            QFile::remove(out.filePath(QStringLiteral("out.pdf")));
        }
        QVERIFY2(caught, "the job never ran long enough to be interrupted");
        // Looked at after the last attempt, so leftovers of the finished runs would show as well
        // as those of the interrupted one.
        QCOMPARE(out.entryList(pattern, QDir::AllEntries | QDir::Hidden | QDir::System), QStringList());
        // Both the staging folder and the runtime folder must be gone, not merely emptied.
        QCOMPARE(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
    }

private:
    // Held by pointer because a QTemporaryDir makes its folder when it is constructed, and init()
    // needs a fresh one each time.
    std::unique_ptr<QTemporaryDir> tmp;
};

// A QCoreApplication is enough, as the drawing happens in the child; the tests thus run without a
// display.
QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
