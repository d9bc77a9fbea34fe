// om7tool show, set, diff, table and from-table, run as a user runs them.
#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "settingsfixture.h"
#include "smallfs.h"
#include "toolrun.h"

#include "catalogue.h"
#include "filelayout.h"
#include "settingsfile.h"

namespace {

// The file's bytes as they are, Booleans of 2 included (the writer only ever
// stores 0 and 1).
QByteArray rawFile(const Configuration& c)
{
    // The encoder supplies the layout and the index bytes; the loop below then puts each Boolean's
    // raw byte over the encoded one. Without that step a flag of 2 would reach the file as
    // something else, and the tests that need a byte of 2 would test nothing.
    const SettingsBytes encoded = encodeSettingsFile(c);
    QByteArray bytes(reinterpret_cast<const char*>(encoded.data()), static_cast<qsizetype>(encoded.size()));
    // A setting without a list takes one byte at its fileOffset. Settings with a list keep what
    // the encoder wrote.
    for (const Setting& s : settings()) {
        if (!s.list)
            bytes[s.fileOffset] = static_cast<char>(s.flagIn(c));
    }
    return bytes;
}

// Every index somewhere in its list (repeated texts included), every Boolean
// byte one of `flagBytes`.
Configuration randomSettings(QRandomGenerator& random, int flagBytes)
{
    // Starting from the defaults gives a known value to whatever settings() does not cover.
    Configuration c = defaultSettings();
    // Each setting takes one draw, in the order of settings(), so a fixed seed gives the same
    // configurations on every run. Adding or moving a setting shifts the later draws.
    for (const Setting& s : settings()) {
        // bounded(n) gives 0 to n - 1, so an index always lies inside its list: with the 512 items
        // of CTIndex, 0 to 511. With flagBytes 3 a flag is 0, 1 or 2, with flagBytes 2 it is 0 or
        // 1.
        if (s.list)
            s.indexIn(c) = static_cast<std::int16_t>(random.bounded(choiceCount(*s.list)));
        else
            s.flagIn(c) = static_cast<std::uint8_t>(random.bounded(flagBytes));
    }
    return c;
}

// Gives what is left of a configuration after a trip through text, which knows only true and
// false: flag bytes 0, 1, 2 become 0, 1, 1. Works on its own copy, so the caller's configuration
// keeps its raw bytes.
Configuration withTrueAsOne(Configuration c)
{
    for (const Setting& s : settings()) {
        if (!s.list)
            s.flagIn(c) = s.flagIn(c) ? 1 : 0;
    }
    return c;
}

// A file that cannot be opened gives a marker instead of an empty array, so it is not mistaken for
// an empty file and a failed comparison shows the cause. Two missing files compare equal, so one
// side of a comparison has to be known to exist.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// Replaces whatever the file held, since WriteOnly truncates. The QFile closes on return, so the
// bytes have left its buffer before a tool run reads the path.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Output that ends in a newline splits into one empty string too many: "a\nb\n" gives a, b and "".
// Only that last one is dropped, so an empty line in the middle still counts, and empty output
// gives an empty list.
QStringList linesOf(const QByteArray& out)
{
    QStringList lines = QString::fromUtf8(out).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// Each test writes its input files into a fresh folder, runs the tool on them, and compares
// status, output, error text and resulting files. Expected files are built with rawFile from a
// Configuration, not taken from another tool run, except in the table round trip, which compares
// its output with the source files. Tests that need a working directory, a resource limit or a run
// that goes on in the background start a QProcess themselves.
class TestSettingsText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test and before every data row. Assigning the new folder
    // destroys the old QTemporaryDir, which deletes its files, so rows may reuse names such as
    // new.OM7 and still find them missing.
    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
    }

    void showDefaults()
    {
        const QString file = path("d.OM7");
        QVERIFY(writeBytes(file, rawFile(defaultSettings())));
        const Run r = tool({"show", file});
        QCOMPARE(r.status, 0);
        const QStringList lines = linesOf(r.out);
        // One line for each setting; the first and last lines checked below pin both ends of the
        // order.
        QCOMPARE(lines.size(), static_cast<qsizetype>(settings().size()));
        QCOMPARE(lines.first(), QStringLiteral("CTIndex=5"));
        QVERIFY(lines.contains(QStringLiteral("LineACIndex=120")));
        QVERIFY(lines.contains(QStringLiteral("Alarm2.Mode1=true")));
        // A comma in a text needs no quotes here, as each line holds one setting. The table
        // command does quote it.
        QVERIFY(lines.contains(QStringLiteral("LSParamIndex=Watts, metered")));
        QCOMPARE(lines.last(), QStringLiteral("MegaUnits=false"));
    }

    // The first item with a text shows as the text, a later one as #N, and
    // so does an index outside its list.
    void indexValues_data()
    {
        // The columns are the setting, the raw index put in the file, the text show should print,
        // and the setting's value in the --json output as compact JSON.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("json");
        QTest::newRow("first 600") << "LineACIndex" << 10 << "600"
                                   << R"({"index":10,"text":"600"})";
        // Items 10 and 12 both read 600. The bare text stands for item 10, so item 12 has to show
        // its number, or a set with the shown line would store 10 instead of 12.
        QTest::newRow("repeated 600") << "LineACIndex" << 12 << "#12"
                                      << R"({"index":12,"text":"600"})";
        QTest::newRow("CT 50 in the first half") << "CTIndex" << 9 << "50"
                                                 << R"({"index":9,"text":"50"})";
        QTest::newRow("CT 50 in the second half") << "CTIndex" << 256 << "#256"
                                                  << R"({"index":256,"text":"50"})";
        // 512 is one past the last index, 511. There is no text for it, so JSON carries null
        // beside the index.
        QTest::newRow("CT past the list") << "CTIndex" << 512 << "#512"
                                          << R"({"index":512,"text":null})";
        QTest::newRow("no selection") << "Alarm2.UnderIndex" << -1 << "#-1"
                                      << R"({"index":-1,"text":null})";
        // JSON gives the index and the text side by side, so a repeated text can be shown there as
        // it is, while the plain form falls back to #6.
        QTest::newRow("second Invalid") << "PulseParamIndex" << 6 << "#6"
                                        << R"({"index":6,"text":"Invalid"})";
        QTest::newRow("text with a comma") << "LSParamIndex" << 2 << "VA, metered"
                                           << R"({"index":2,"text":"VA, metered"})";
    }

    void indexValues()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(QString, json);
        Configuration c = defaultSettings();
        // The result of findSetting is used unchecked, so each row must name a real setting that
        // has a list. The cast keeps both -1 and 512, which fit in 16 bits.
        findSetting(name.toStdString())->indexIn(c) = static_cast<std::int16_t>(index);
        const QString file = path("i.OM7");
        QVERIFY(writeBytes(file, rawFile(c)));

        const Run shown = tool({"show", file});
        QCOMPARE(shown.status, 0);
        // Compares whole lines, so a value that merely begins with the expected text does not
        // pass.
        QVERIFY2(linesOf(shown.out).contains(name + u'=' + text), shown.out.constData());

        const Run asJson = tool({"show", "--json", file});
        QCOMPARE(asJson.status, 0);
        QJsonParseError error;
        // Text that does not parse gives an empty object; the error is compared first so that the
        // failure names the parse and not the size.
        const QJsonObject object = QJsonDocument::fromJson(asJson.out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(object.size(), static_cast<qsizetype>(settings().size()));
        // Writing the inner object out again makes the comparison independent of the tool's
        // spacing. QJsonObject sorts its keys, which is why the expected texts have index before
        // text.
        QCOMPARE(QJsonDocument(object.value(name).toObject()).toJson(QJsonDocument::Compact), json.toUtf8());
        // Booleans are plain JSON values and not objects with an index and a text.
        QCOMPARE(object.value(QStringLiteral("Hz50")), QJsonValue(false));
        QCOMPARE(object.value(QStringLiteral("ModeOM7K")), QJsonValue(true));
        // Members come in the record's order, which a JSON object does not keep.
        qsizetype at = -1;
        // Searches the raw output for each name with its quotes and colon, and wants every hit
        // further on than the one before. A missing name gives -1, which is never greater than the
        // last position, so it fails too.
        for (const Setting& s : settings()) {
            const qsizetype next = asJson.out.indexOf("\"" + QByteArray::fromStdString(std::string(s.name)) + "\":");
            QVERIFY2(next > at, std::string(s.name).c_str());
            at = next;
        }
    }

    // show, then set on the defaults with every line, gives the same
    // settings; a Boolean byte of 2 comes back as 1.
    void showThenSetRoundTrips()
    {
        // The fixed seed makes a failing round repeatable.
        QRandomGenerator random(14);
        bool sawRepeat = false;
        for (int round = 0; round < 25; ++round) {
            const Configuration c = randomSettings(random, 3);
            const QString file = path("r.OM7");
            const QString copy = path("copy.OM7");
            QVERIFY(writeBytes(file, rawFile(c)));
            const Run shown = tool({"show", file});
            QCOMPARE(shown.status, 0);
            // Remembers whether some round printed a #N value. If none did, the rounds would pass
            // without having tried the reading of repeated texts, which the check after the loop
            // rules out.
            sawRepeat = sawRepeat || shown.out.contains("=#");
            // set starts from the file if there is one. Left in place, the copy of the round
            // before would hide a line that set ignored; removed, everything in the result comes
            // from the defaults and the given lines.
            QFile::remove(copy);
            // Each shown line becomes one argument, so a value with a space such as "Watts,
            // metered" stays in one piece.
            const Run set = tool(QStringList{"set", copy} + linesOf(shown.out));
            QVERIFY2(set.status == 0, set.err.constData());
            // A flag byte of 2 is shown as true and read back as 1, hence the normalised
            // configuration on the expected side.
            QCOMPARE(fileBytes(copy), rawFile(withTrueAsOne(c)));
        }
        QVERIFY2(sawRepeat, "some round shows a repeated text as #N");
    }

    // show prints any index it finds, while set takes #N only from 0 to the number of items less
    // one. The list has 16 items, so 16 is the first index that can be shown but not set.
    void setRefusesWhatIsOnlyShown()
    {
        Configuration c = defaultSettings();
        c.LineACIndex = 16;
        const QString file = path("out.OM7");
        QVERIFY(writeBytes(file, rawFile(c)));
        const Run shown = tool({"show", file});
        QVERIFY(linesOf(shown.out).contains(QStringLiteral("LineACIndex=#16")));
        const QByteArray before = fileBytes(file);
        const Run set = tool({"set", file, "LineACIndex=#16"});
        QCOMPARE(set.status, 1);
        QCOMPARE(set.err, QByteArray("om7tool set: LineACIndex: '#16' is outside the list (#0 to #15)\n"));
        // The refusal has to come before the file is touched: even a rewrite of the same settings
        // is not expected here, and changed bytes would fail.
        QCOMPARE(fileBytes(file), before);
    }

    // A file may be longer than the settings. Only the settings change, and the 24 bytes after
    // them come back in the same place.
    void setKeepsWhatFollowsTheSettings()
    {
        const QString file = path("long.OM7");
        const QByteArray tail(24, '\x5a');
        QVERIFY(writeBytes(file, rawFile(defaultSettings()) + tail));
        QCOMPARE(tool({"set", file, "CTIndex=2250", "Alarm1.Enabled=true"}).status, 0);
        Configuration expected = defaultSettings();
        // 2250 is the text of item 300 in the CT list. The expected file is made from the
        // defaults, so a change to any other setting would show.
        expected.CTIndex = 300;
        expected.Alarm1.Enabled = 1;
        QCOMPARE(fileBytes(file), rawFile(expected) + tail);
    }

    void setWritesAnotherFile()
    {
        const QString file = path("a.OM7");
        QVERIFY(writeBytes(file, rawFile(defaultSettings())));
        const QByteArray before = fileBytes(file);
        QCOMPARE(tool({"set", file, "-o", path("b.OM7"), "Hz50=true"}).status, 0);
        // With -o the first file is only read, so its bytes must stay the same.
        QCOMPARE(fileBytes(file), before);
        Configuration expected = defaultSettings();
        expected.Hz50 = 1;
        QCOMPARE(fileBytes(path("b.OM7")), rawFile(expected));
        // A missing file starts from the defaults, written in its place or
        // to another.
        QCOMPARE(tool({"set", path("new.OM7"), "Hz50=true"}).status, 0);
        QCOMPARE(fileBytes(path("new.OM7")), rawFile(expected));
        QCOMPARE(tool({"set", path("none.OM7"), "-o", path("c.OM7"), "Hz50=true"}).status, 0);
        QCOMPARE(fileBytes(path("c.OM7")), rawFile(expected));
        // With -o a missing input is not created on the way: only the output appears.
        QVERIFY(!QFileInfo::exists(path("none.OM7")));
    }

    // As cp refuses: a file made where someone else's link points could be
    // anywhere. defaults -o refuses it too.
    void setAndDefaultsRefuseADanglingSymlink()
    {
        // The link's target is a relative name, so it stands for target.OM7 beside the link. That
        // file is never made, which leaves the link dangling.
        QVERIFY(QFile::link(QStringLiteral("target.OM7"), path("link.OM7")));
        for (const QStringList& args :
             {QStringList{"set", path("link.OM7"), "Hz50=true"}, QStringList{"defaults", "-o", path("link.OM7")}}) {
            const Run r = tool(args);
            QCOMPARE(r.status, 1);
            // Both commands give the same sentence apart from their own name, which is the first
            // argument.
            QCOMPARE(r.err, "om7tool " + args[0].toUtf8() + ": cannot write " + QFile::encodeName(path("link.OM7")) +
                                ": not writing through a symbolic link that leads nowhere\n");
            // Neither way round the refusal is allowed: the target must not have been created
            // through the link, nor the link replaced by a file.
            QVERIFY(!QFileInfo::exists(path("target.OM7")));
            QVERIFY(QFileInfo(path("link.OM7")).isSymLink());
        }
    }

    // Less memory than from-table needs whatever the table (it holds no
    // row, but a fixed 16 MiB to find repeated files): a sentence, not an
    // exception's name, and nothing written.
    void fromTableOutOfMemory()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer reserves more address space than the limit allows");
#else
        // A thousand short rows come to some 15 KB, so the memory limit is met by the fixed need
        // and not by the size of the table.
        QByteArray table = "file,Hz50\n";
        for (int i = 0; i < 1000; ++i)
            table += "m" + QByteArray::number(i) + ".OM7,true\n";
        QVERIFY(writeBytes(path("big.csv"), table));
        QVERIFY(QDir(tmp->path()).mkdir(QStringLiteral("out")));
        QProcess p;
        // The modifier runs in the child between fork and exec. The limit therefore binds the
        // tool, which keeps it across exec, and leaves the test process alone. 16u << 20 is 16 MiB
        // of address space for everything, program and libraries included.
        p.setChildProcessModifier([] {
            const rlimit limit{16u << 20, 16u << 20};
            ::setrlimit(RLIMIT_AS, &limit);
        });
        p.start(QStringLiteral(OM7TOOL_PATH), {"from-table", path("big.csv"), "-d", path("out")});
        QVERIFY(p.waitForFinished(60000));
        // An uncaught exception would end the process by a signal, which Qt reports as CrashExit.
        // Checking this first tells that apart from a plain exit with status 1.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.readAllStandardError(), QByteArray("om7tool from-table: out of memory\n"));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(QDir(path("out")).isEmpty());
#endif
    }

    void setErrors_data()
    {
        // The messages leave out the "om7tool set: " prefix and the final newline, which setErrors
        // adds.
        QTest::addColumn<QStringList>("assignments");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("unknown name") << QStringList{"LineAC=600"}
                                      << QByteArray("unknown setting 'LineAC' (closest: LineACIndex)");
        // Both alarms have a field of this name and match equally well, so both are suggested.
        QTest::newRow("alarm field without its alarm")
            << QStringList{"OverIndex=110"}
            << QByteArray("unknown setting 'OverIndex' (closest: Alarm1.OverIndex, Alarm2.OverIndex)");
        QTest::newRow("wrong case") << QStringList{"hz50=true"} << QByteArray("unknown setting 'hz50' (closest: Hz50)");
        QTest::newRow("typo") << QStringList{"KiloUnit=true"}
                              << QByteArray("unknown setting 'KiloUnit' (closest: KiloUnits)");
        QTest::newRow("no name") << QStringList{"=5"} << QByteArray("a setting name is missing");
        QTest::newRow("no value given") << QStringList{"CTIndex"} << QByteArray("'CTIndex' is not NAME=VALUE");
        QTest::newRow("no item")
            << QStringList{"LineACIndex=999"}
            << QByteArray(
                   "LineACIndex: '999' is no item of the list (16 items: \"110\", \"120\", \"208\", \"220\", ...)");
        QTest::newRow("empty value")
            << QStringList{"PTIndex="}
            << QByteArray("PTIndex: '' is no item of the list (512 items: \"1\", \"1.1\", \"1.2\", \"1.3\", ...)");
        QTest::newRow("item text of another list")
            << QStringList{"LSParamIndex=Watts"}
            << QByteArray("LSParamIndex: 'Watts' is no item of the list (16 items: \"Watts, metered\", \"Watts, "
                          "demand\", \"VA, metered\", \"VA, demand\", ...)");
        // The list has 512 items, so #511 is the last index and #512 the first one refused.
        QTest::newRow("#N past the list")
            << QStringList{"CTIndex=#512"} << QByteArray("CTIndex: '#512' is outside the list (#0 to #511)");
        QTest::newRow("#N below the list") << QStringList{"Alarm2.DelayIndex=#-1"}
                                           << QByteArray("Alarm2.DelayIndex: '#-1' is outside the list (#0 to #7)");
        // Twenty digits do not fit in 64 bits. The value must still count as a number outside the
        // list, without wrapping round to an index that exists.
        QTest::newRow("#N far past the list")
            << QStringList{"PTIndex=#99999999999999999999"}
            << QByteArray("PTIndex: '#99999999999999999999' is outside the list (#0 to #511)");
        // What follows the # is no number, so the value is treated as an item text and gets the
        // message for an unknown item, not the one for the range.
        QTest::newRow("#N not a number")
            << QStringList{"PulseRateIndex=#x"}
            << QByteArray("PulseRateIndex: '#x' is no item of the list (16 items: \"1\", \"2\", \"3\", \"4\", ...)");
        QTest::newRow("not a Boolean") << QStringList{"Hz50=yes"} << QByteArray("Hz50: 'yes' is not true or false");
        // The first assignment is valid by itself. It must not be stored when a later one fails.
        QTest::newRow("good, then bad") << QStringList{"CTIndex=10", "Wire3=1"}
                                        << QByteArray("Wire3: '1' is not true or false");
        QTest::newRow("no assignment") << QStringList{}
                                       << QByteArray("expected a settings file and at least one NAME=VALUE");
    }

    void setErrors()
    {
        QFETCH(QStringList, assignments);
        QFETCH(QByteArray, message);
        const QString existing = path("old.OM7");
        QVERIFY(writeBytes(existing, rawFile(defaultSettings())));
        // Each row runs against a file that exists and one that does not, as set can start from
        // either. The message has to be the same and name only the setting.
        for (const QString& file : {existing, path("new.OM7")}) {
            const Run r = tool(QStringList{"set", file} + assignments);
            QCOMPARE(r.status, 1);
            QCOMPARE(r.err, "om7tool set: " + message + '\n');
            QVERIFY(r.out.isEmpty());
        }
        QCOMPARE(fileBytes(existing), rawFile(defaultSettings()));
        // A valid assignment would have created this file from the defaults.
        QVERIFY2(!QFile::exists(path("new.OM7")), "nothing is written");
    }

    void diffNamesSettingsAndSwitches()
    {
        Configuration b = defaultSettings();
        b.CTIndex = 300;    // 2250: position 1 switch 8, position 3 = 44
        b.LineACIndex = 12; // a repeated 600
        b.Alarm1.Enabled = 1;
        Configuration a = defaultSettings();
        // Both files say true for Hz50 with different bytes, so the expected output below has no
        // line for it: diff compares meaning and not bytes.
        a.Hz50 = 2; // counts as true, as 1 does
        b.Hz50 = 1;
        QVERIFY(writeBytes(path("a.OM7"), rawFile(a)));
        QVERIFY(writeBytes(path("b.OM7"), rawFile(b)));
        const Run r = tool({"diff", path("a.OM7"), path("b.OM7")});
        // Status 1 means that the files differ. Equal files give 0 and trouble gives 2, as the
        // next tests check.
        QCOMPARE(r.status, 1);
        // Settings come first, in the record's order, then the switches by position and number.
        // Switches 3.3, 3.4 and 3.6 turning on stand for 4 + 8 + 32 = 44, the value of position 3
        // for item 300.
        QCOMPARE(r.out, QByteArray("CTIndex: 5 -> 2250\n"
                                   "LineACIndex: 120 -> #12\n"
                                   "Alarm1.Enabled: false -> true\n"
                                   "switch 1.3: ON -> off\n"
                                   "switch 1.5: off -> ON\n"
                                   "switch 1.6: off -> ON\n"
                                   "switch 1.8: off -> ON\n"
                                   "switch 3.3: off -> ON\n"
                                   "switch 3.4: off -> ON\n"
                                   "switch 3.6: off -> ON\n"
                                   "switch 8.1: off -> ON\n"));
        QVERIFY(r.err.isEmpty());
    }

    void diffOfAFileWithItselfIsEmpty()
    {
        QRandomGenerator random(7);
        for (int round = 0; round < 5; ++round) {
            // Flag bytes of 2 are among the random values, so the test also covers settings that
            // are true without being 1.
            QVERIFY(writeBytes(path("s.OM7"), rawFile(randomSettings(random, 3))));
            const Run r = tool({"diff", path("s.OM7"), path("s.OM7")});
            QCOMPARE(r.status, 0);
            QVERIFY(r.out.isEmpty());
            QVERIFY(r.err.isEmpty());
        }
    }

    void diffTroubleIsStatus2_data()
    {
        // An @ stands for the temporary folder. Qt Test calls this function before init() has made
        // the folder for a row, so the real path can only be filled in by the test.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("missing file") << QStringList{"@/d.OM7", "@/none.OM7"}
                                      << QByteArray(
                                             "om7tool diff: cannot read @/none.OM7: no such file or directory\n");
        QTest::newRow("a folder") << QStringList{"@", "@/d.OM7"}
                                  << QByteArray("om7tool diff: cannot read @: is a folder\n");
        QTest::newRow("one file") << QStringList{"@/d.OM7"}
                                  << QByteArray("om7tool diff: expected two settings files, got 1 argument(s)\n");
    }

    void diffTroubleIsStatus2()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, message);
        QVERIFY(writeBytes(path("d.OM7"), rawFile(defaultSettings())));
        // Arguments and message get the same replacement, so the message is compared with the path
        // as it was given.
        for (QString& a : args)
            a.replace(u'@', tmp->path());
        message.replace('@', tmp->path().toUtf8());
        const Run r = tool(QStringList{"diff"} + args);
        // Trouble has a status of its own, so a script can tell it from files that differ, which
        // give 1.
        QCOMPARE(r.status, 2);
        QCOMPARE(r.err, message);
        QVERIFY(r.out.isEmpty());
    }

    void tableQuotesAsCsvDoes()
    {
        Configuration c = defaultSettings();
        c.LineACIndex = 12;
        QVERIFY(QDir(tmp->path()).mkdir(QStringLiteral("fleet")));
        QVERIFY(writeBytes(path("fleet/north, 1.OM7"), rawFile(c)));
        QVERIFY(writeBytes(path("fleet/say \"hi\".OM7"), rawFile(defaultSettings())));
        // The files are named relative to the working directory, because the table repeats the
        // names it was given and the rows below are compared with them.
        QProcess p;
        p.setWorkingDirectory(path("fleet"));
        p.start(QStringLiteral(OM7TOOL_PATH), {"table", "north, 1.OM7", "say \"hi\".OM7"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        // Three rows, each ended by a newline, split into four parts with the last one empty.
        // Splitting at LF leaves the CR of the CR LF line ends on each row, which the check of the
        // header's end relies on.
        const QList<QByteArray> rows = p.readAllStandardOutput().split('\n');
        QCOMPARE(rows.size(), 4);
        QVERIFY(rows[3].isEmpty());
        QVERIFY(rows[0].startsWith("file,CTIndex,PTIndex,LineACIndex,CurrentDmdIndex,"));
        QVERIFY(rows[0].endsWith(",Version104,KiloUnits,MegaUnits\r"));
        QVERIFY(rows[0].contains(",Alarm1.CurrentLoss,Alarm1.Overvoltage,"));
        QVERIFY(rows[1].startsWith("\"north, 1.OM7\",5,1,#12,5,5,false,"));
        QVERIFY(rows[1].contains(",\"Watts, metered\","));
        // Quotes inside a quoted field are doubled, so say "hi".OM7 is written as "say
        // ""hi"".OM7".
        QVERIFY(rows[2].startsWith("\"say \"\"hi\"\".OM7\",5,1,120,"));
        // Counts every comma, quoted or not. The commas in "north, 1.OM7" and "Watts, metered"
        // separate nothing, so this row has two more than the header.
        QCOMPARE(rows[1].count(','), rows[0].count(',') + 2); // the two quoted commas
    }

    // table, then from-table into another folder, gives the same files.
    void tableThenFromTableRoundTrips()
    {
        QRandomGenerator random(2026);
        QDir dir(tmp->path());
        // out/sub has to exist beforehand, since from-table reports a missing folder instead of
        // making it.
        QVERIFY(dir.mkdir(QStringLiteral("src")) && dir.mkdir(QStringLiteral("src/sub")) &&
                dir.mkdir(QStringLiteral("out")) && dir.mkdir(QStringLiteral("out/sub")));
        QStringList names;
        for (int i = 0; i < 40; ++i) {
            // Every fourth file lies in a subfolder and has a comma in its name and another
            // extension: 0 gives "sub/m0, east.OM2", 1 gives "m1.OM7". The names thus test quoting
            // and relative paths on the way.
            const QString name = (i % 4 ? QStringLiteral("m%1.OM7") : QStringLiteral("sub/m%1, east.OM2")).arg(i);
            // Flags are only 0 or 1 here. A byte of 2 would come back as 1 and the files would
            // differ.
            QVERIFY(writeBytes(path("src/" + name), rawFile(randomSettings(random, 2))));
            names << name;
        }
        QProcess table;
        // Run inside src, the table holds names relative to it, and from-table can join the same
        // names to out.
        table.setWorkingDirectory(path("src"));
        table.setStandardOutputFile(path("fleet.csv"));
        table.start(QStringLiteral(OM7TOOL_PATH), QStringList{"table"} + names);
        QVERIFY(table.waitForFinished(60000));
        QCOMPARE(table.exitCode(), 0);

        const Run made = tool({"from-table", path("fleet.csv"), "-d", path("out")});
        QVERIFY2(made.status == 0, made.err.constData());
        QVERIFY(made.out.isEmpty() && made.err.isEmpty());
        for (const QString& name : names)
            QVERIFY2(fileBytes(path("out/" + name)) == fileBytes(path("src/" + name)), qPrintable(name));
    }

    // What a spreadsheet writes: some columns in any order, TRUE and FALSE,
    // empty cells, quotes, a byte order mark, empty rows at the end; lines
    // ending as any system ends them.
    void fromTableAsASpreadsheetWritesIt_data()
    {
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::newRow("CR LF") << QByteArray("\r\n");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CR") << QByteArray("\r");
    }

    void fromTableAsASpreadsheetWritesIt()
    {
        QFETCH(QByteArray, lineEnd);
        // The table is written with LF and a byte order mark in front. The mark must not become
        // part of the first column's name, which here is Hz50 and not file.
        QByteArray table = "\xEF\xBB\xBF"
                           "Hz50,file,LSParamIndex,LineACIndex\n"
                           "TRUE,a.OM7,\"VA, metered\",#12\n"
                           "false,\"b \"\"x\"\".OM7\",,480\n"
                           ",,,\n"
                           ",,,\n";
        // No quoted field holds a line break, so this changes line ends and nothing else.
        table.replace("\n", lineEnd);
        QVERIFY(writeBytes(path("sheet.csv"), table));
        const Run r = tool({"from-table", path("sheet.csv"), "-d", tmp->path()});
        QVERIFY2(r.status == 0, r.err.constData());
        // Columns that are not in the table keep their defaults, as does the empty LSParamIndex
        // cell of the second row.
        Configuration a = defaultSettings();
        a.Hz50 = 1;
        a.LSParamIndex = 2;
        a.LineACIndex = 12;
        QCOMPARE(fileBytes(path("a.OM7")), rawFile(a));
        Configuration b = defaultSettings();
        // 480 is the text of item 8. The false for Hz50 equals the default and needs no line here.
        b.LineACIndex = 8;
        QCOMPARE(fileBytes(path("b \"x\".OM7")), rawFile(b));
        // The three files are the table itself and one for each named row. The rows of bare commas
        // make none, nor do they count as rows without a file name.
        QCOMPARE(QDir(tmp->path()).entryList(QDir::Files).size(), 3);
    }

    void fromTableErrors_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QByteArray>("message");
        // A valid header and one valid row go before most of the bad rows. The bad row is
        // therefore row 3, and the test can see that the valid row 2 is not written either.
        const QByteArray head = "file,LineACIndex,Hz50\r\nok.OM7,600,true\r\n";
        QTest::newRow("unknown name") << QByteArray("file,LineAC\r\na,600\r\n")
                                      << QByteArray("row 1, column B: unknown setting 'LineAC' (closest: LineACIndex)");
        QTest::newRow("no file column") << QByteArray("name,Hz50\r\na,true\r\n")
                                        << QByteArray("row 1, column A: unknown setting 'name' (closest: file)");
        QTest::newRow("file column capitalised")
            << QByteArray("File,Hz50\r\na,true\r\n")
            << QByteArray("row 1, column A: unknown setting 'File' (closest: file)");
        // Scored by its first characters (edit distance grows with the square
        // of the length) and not echoed whole.
        QTest::newRow("a megabyte of a name") << "file,Alarm2.UnderIndex" + QByteArray(1 << 20, 'x') + "\r\na,true\r\n"
                                              << "row 1, column B: unknown setting 'Alarm2.UnderIndex" +
                                                     QByteArray(47, 'x') + "\u2026' (closest: Alarm2.UnderIndex)";
        // A quoted name is cut after 64 characters: "Hz50" and 60 more here, "Alarm2.UnderIndex"
        // with its 17 and 47 more in the row above. Each of these letters takes two bytes in
        // UTF-8, so a cut by bytes would keep fewer of them.
        QTest::newRow("a long name cut at a character, not a byte")
            << "file,Hz50" + QString(70, QChar(0xE9)).toUtf8() + "\r\na,true\r\n"
            << "row 1, column B: unknown setting 'Hz50" + QString(60, QChar(0xE9)).toUtf8() + "\u2026' (closest: Hz50)";
        QTest::newRow("semicolons") << QByteArray("file;Hz50\r\na;true\r\n")
                                    << QByteArray(
                                           "row 1: the columns are separated by ';': save the table with commas");
        QTest::newRow("file column missing")
            << QByteArray("Hz50\r\ntrue\r\n") << QByteArray("row 1: no column named file");
        QTest::newRow("a column twice") << QByteArray("file,Hz50,Hz50\r\na,true,true\r\n")
                                        << QByteArray("row 1, column C (Hz50): the same name as column B");
        QTest::newRow("a column without a name")
            << QByteArray("file,,Hz50\r\na,,true\r\n") << QByteArray("row 1, column B: the column has no name");
        QTest::newRow("bad value") << head + "b.OM7,999,true\r\n"
                                   << QByteArray("row 3, column B (LineACIndex): '999' is no item of the list (16 "
                                                 "items: \"110\", \"120\", \"208\", \"220\", ...)");
        QTest::newRow("bad Boolean") << head + "b.OM7,600,on\r\n"
                                     << QByteArray("row 3, column C (Hz50): 'on' is not true or false");
        QTest::newRow("#N outside the list")
            << head + "b.OM7,#16,true\r\n"
            << QByteArray("row 3, column B (LineACIndex): '#16' is outside the list (#0 to #15)");
        QTest::newRow("parent folder") << head + "../b.OM7,600,true\r\n"
                                       << QByteArray("row 3, column A (file): '../b.OM7' leaves the folder @/out");
        // The path goes into sub, back to out, up past it and into its neighbour out2. That name
        // begins with out as well, so comparing the start of the path would not be enough to tell
        // the two folders apart.
        QTest::newRow("out and back in")
            << head + "sub/../../out2/b.OM7,600,true\r\n"
            << QByteArray("row 3, column A (file): 'sub/../../out2/b.OM7' leaves the folder @/out");
        QTest::newRow("absolute path") << head + "/tmp/b.OM7,600,true\r\n"
                                       << QByteArray("row 3, column A (file): '/tmp/b.OM7' leaves the folder @/out");
        QTest::newRow("a folder that is a symlink")
            << head + "link/b.OM7,600,true\r\n"
            << QByteArray("row 3, column A (file): 'link/b.OM7': the folder link is a symbolic link (from-table "
                          "follows none)");
        QTest::newRow("the folder itself") << head + ".,600,true\r\n"
                                           << QByteArray("row 3, column A (file): '.' names a folder, not a file");
        QTest::newRow("a folder") << head + "sub,600,true\r\n"
                                  << QByteArray("row 3, column A (file): 'sub' is a folder");
        QTest::newRow("missing folder") << head + "none/b.OM7,600,true\r\n"
                                        << QByteArray("row 3, column A (file): 'none/b.OM7': no folder @/out/none");
        QTest::newRow("no file name") << head + ",600,true\r\n" << QByteArray("row 3, column A (file): no file name");
        // The explicit length carries the bytes after the NUL, where a plain string would end. It
        // has to be changed along with the text.
        QTest::newRow("a NUL in a name")
            << head + QByteArray("b\0x.OM7,600,true\r\n", 17)
            << QByteArray("row 3, column A (file): the file name holds a control character (0x00)");
        QTest::newRow("a line break in a quoted name")
            << head + "\"b\nx.OM7\",600,true\r\n"
            << QByteArray("row 3, column A (file): the file name holds a control character (0x0A)");
        // Names are compared after the path is resolved: sub/../ok.OM7 is ok.OM7, which row 2
        // already names.
        QTest::newRow("one file twice") << head + "b.OM7,600,true\r\nsub/../ok.OM7,600,true\r\n"
                                        << QByteArray(
                                               "row 4, column A (file): 'sub/../ok.OM7' is also the file of row 2");
        // Rows 3 and 4 are both wrong, and the earlier one must be reported. The check for
        // repeated files therefore cannot wait until all values have been read.
        QTest::newRow("one file twice, then a bad value")
            << head + "ok.OM7,600,true\r\nb.OM7,999,true\r\n"
            << QByteArray("row 3, column A (file): 'ok.OM7' is also the file of row 2");
        QTest::newRow("too many fields") << head + "b.OM7,600,true,x\r\n"
                                         << QByteArray("row 3: 4 fields, but the header has 3");
        QTest::newRow("too few fields") << head + "b.OM7,600\r\n"
                                        << QByteArray("row 3: 2 fields, but the header has 3");
        QTest::newRow("quote not closed") << head + "b.OM7,\"600,true\r\n"
                                          << QByteArray("row 3: a quoted field is not closed");
        QTest::newRow("quote inside a field")
            << head + "b.OM7,6\"00,true\r\n"
            << QByteArray("row 3: a quote inside a field that does not start with one");
        QTest::newRow("text after a quote") << head + "b.OM7,\"600\"0,true\r\n"
                                            << QByteArray("row 3: text after the closing quote of a field");
        // This message names no row, and it reads on from the table's path, which fromTableErrors
        // puts before it.
        QTest::newRow("empty") << QByteArray("") << QByteArray("is empty: it needs a header row with a file column");
    }

    void fromTableErrors()
    {
        QFETCH(QByteArray, table);
        QFETCH(QByteArray, message);
        QDir dir(tmp->path());
        // These are the places the rows refer to: out is the target, out/sub a folder inside it,
        // and out2 a folder beside it that nothing may reach.
        QVERIFY(dir.mkdir(QStringLiteral("out")) && dir.mkdir(QStringLiteral("out2")) &&
                dir.mkdir(QStringLiteral("out/sub")));
        QVERIFY(QFile::link(path("out2"), path("out/link")));
        const QString csv = path("t.csv");
        QVERIFY(writeBytes(csv, table));
        const Run r = tool({"from-table", csv, "-d", path("out")});
        QCOMPARE(r.status, 1);
        message.replace('@', tmp->path().toUtf8());
        QCOMPARE(r.err, "om7tool from-table: " + csv.toUtf8() + " " + message + '\n');
        QVERIFY(r.out.isEmpty());
        // Only what the test set up is left in out. ok.OM7 from the valid row 2 must be missing
        // too, as the whole table is checked before the first file is written.
        QCOMPARE(QDir(path("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"link", "sub"}));
        QVERIFY(QDir(path("out/sub")).isEmpty());
        // out/link points here, so a file written through the link would turn up in this folder.
        QVERIFY(QDir(path("out2")).isEmpty());
    }

    // Into the folder it is run in (no -d, or -d .), a missing subfolder is
    // named as the row names it, without a "./" before it.
    void fromTableNamesAMissingFolderAsTheRowDoes()
    {
        QVERIFY(writeBytes(path("t.csv"), "file,Hz50\r\nnone/b.OM7,true\r\n"));
        // No -d at all and -d . mean the same folder and must give the same message.
        for (const QStringList& dir : {QStringList{}, QStringList{"-d", "."}}) {
            QProcess p;
            p.setWorkingDirectory(tmp->path());
            p.start(QStringLiteral(OM7TOOL_PATH), QStringList{"from-table", "t.csv"} + dir);
            QVERIFY(p.waitForFinished(60000));
            QCOMPARE(p.exitCode(), 1);
            // The table was named by a relative path, so the message begins with t.csv as given.
            QCOMPARE(p.readAllStandardError(),
                     QByteArray("om7tool from-table: t.csv row 2, column A (file): 'none/b.OM7': no folder none\n"));
        }
    }

    // A table too large to keep in memory while it is checked is read again
    // to be written: every row's file still gets that row's settings.
    void fromTableTooLargeToKeepIsReadAgain()
    {
        constexpr int rows = 24000;
        // The long names make the table big: about 260 bytes a row, some 6 MB in all. With up to
        // five digits and the extension a name has at most 249 bytes, within the 255 that common
        // Linux file systems allow.
        const auto nameOf = [](int i) { return QByteArray(240, 'x') + QByteArray::number(i) + ".OM7"; };
        QByteArray table = "file,CTIndex,Hz50\n";
        // The index repeats every 512 rows and the flag every 3, so a pair of values comes back
        // only after 1536 rows. If the second reading slipped by a row, the files would hold the
        // wrong settings and fail below.
        for (int i = 0; i < rows; ++i)
            table += nameOf(i) + ",#" + QByteArray::number(i % 512) + (i % 3 ? ",true\n" : ",false\n");
        QVERIFY(writeBytes(path("long.csv"), table));
        QVERIFY(QDir(tmp->path()).mkdir(QStringLiteral("out")));
        const Run r = tool({"from-table", path("long.csv"), "-d", path("out")});
        QVERIFY2(r.status == 0, r.err.constData());
        // Hidden files are listed as well, so a temporary file left behind would spoil the count.
        QCOMPARE(QDir(path("out")).entryList(QDir::Files | QDir::Hidden).size(), rows);
        for (int i = 0; i < rows; ++i) {
            Configuration c = defaultSettings();
            c.CTIndex = static_cast<std::int16_t>(i % 512);
            c.Hz50 = i % 3 ? 1 : 0;
            // The label is the end of the name, where the number is: "xxx23999.OM7" for the last
            // row.
            QVERIFY2(fileBytes(path("out/" + QString::fromLatin1(nameOf(i)))) == rawFile(c), nameOf(i).right(12));
        }
    }

    // A disk that fills up half-way: the files written so far are whole, the
    // rest are not there, and the one line says how far it got.
    void fromTableOntoAFullDisk()
    {
        SmallFilesystem disk(64);
        // Where the small file system cannot be mounted, the test is skipped with the reason.
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.why()));
        QByteArray table = "file,Hz50\n";
        for (int i = 0; i < 100; ++i)
            table += "m" + QByteArray::number(i) + ".OM7,true\n";
        QVERIFY(writeBytes(path("t.csv"), table));
        const Run r = tool({"from-table", path("t.csv"), "-d", disk.path()});
        QCOMPARE(r.status, 1);
        // Captures the number in the name of the file that failed and the count of files written.
        static const QRegularExpression line(
            QStringLiteral("^om7tool from-table: cannot write .*/m(\\d+)\\.OM7: no space left on device "
                           "\\((\\d+) of 100 files written\\)\n$"));
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(r.err));
        QVERIFY2(m.hasMatch(), r.err.constData());
        const int written = m.captured(2).toInt();
        // Names count from m0 in row order, so the number of the failing file equals the number of
        // files before it: if m37 fails, 37 are written.
        QCOMPARE(m.captured(1).toInt(), written);
        // The disk must have taken at least one file, or the test would say nothing about the
        // files written before it filled up.
        QVERIFY(written > 0);
        const QStringList files = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
        // With hidden files listed, a half-written or temporary file would make this count too
        // high.
        QCOMPARE(files.size(), written);
        Configuration c = defaultSettings();
        c.Hz50 = 1;
        for (const QString& name : files)
            QCOMPARE(fileBytes(disk.filePath(name)), rawFile(c));
    }

    // Whoever may write in DIR plants symlinks leading out while from-table
    // writes: file names, and a folder swapped for a link before its first
    // row. Nothing outside DIR is written. (A folder moved after its first
    // row stops the batch at commit: see the folder batch's tests.)
    void fromTableWritesNothingOutsideItsFolder()
    {
        QDir base(tmp->path());
        QVERIFY(base.mkpath(QStringLiteral("dir/sub")) && base.mkpath(QStringLiteral("dir/late")) &&
                base.mkdir(QStringLiteral("outside")));
        const QByteArray dir = QFile::encodeName(path("dir"));
        const QByteArray outside = QFile::encodeName(path("outside"));
        const QString victim = path("outside/victim");
        QVERIFY(writeBytes(victim, "precious\n"));
        const QByteArray victimName = QFile::encodeName(victim);
        // Only root may give a file to another owner. With a foreign owner, a victim that was
        // replaced or taken over shows in st_uid at the end.
        if (::geteuid() == 0)
            QCOMPARE(::chown(victimName.constData(), 65534, 65534), 0);
        QCOMPARE(::chmod(victimName.constData(), 0600), 0);
        struct stat victimBefore {};
        QCOMPARE(::stat(victimName.constData(), &victimBefore), 0);

        constexpr int kRows = 10000;
        constexpr int kLate = kRows - 10; // rows from here on are in late/
        // Numbers get a fixed width and the leading 1 becomes m, so 42 gives m00042.OM7. Every
        // name begins with m, which lets the planter know a temporary file by the start ".m".
        auto name = [](int i) { return QByteArray::number(100000 + i).replace(0, 1, "m") + ".OM7"; };
        QByteArray table = "file,Hz50\n";
        // The test for late/ comes first: row 9990 divides by 10 but still belongs in late/. The
        // check of the written files further down repeats the rule for sub/.
        for (int i = 0; i < kRows; ++i)
            table += (i >= kLate ? "late/" : i % 10 == 0 ? "sub/" : "") + name(i) + ",true\n";
        QVERIFY(writeBytes(path("t.csv"), table));

        QProcess run;
        run.start(QStringLiteral(OM7TOOL_PATH), {"from-table", path("t.csv"), "-d", path("dir")});
        QVERIFY(run.waitForStarted());
        // The atomic tells the planter to stop looking. sawWriting and planted are plain
        // variables, which is sound because this thread reads them only after the join.
        std::atomic<bool> finished = false;
        bool sawWriting = false;
        int planted = 0;
        std::thread planter([&] {
            // Once the check is over: the first temporary file.
            while (!finished && !sawWriting) {
                // Opens and lists the folder afresh on every pass until a temporary file shows.
                // The finished flag ends the loop if the run is over before one was seen.
                DIR* d = ::opendir(dir.constData());
                while (const dirent* e = d ? ::readdir(d) : nullptr) {
                    if (std::strncmp(e->d_name, ".m", 2) == 0)
                        sawWriting = true;
                }
                if (d)
                    ::closedir(d);
            }
            // Makes a link to outside next to the folder, then exchanges the two names in one
            // step. The name never goes missing in between: late is first the folder and then the
            // link, with the real folder left as late.link.
            const auto swap = [&](const char* folder) {
                const QByteArray link = dir + "/" + folder + ".link";
                return ::symlink(outside.constData(), link.constData()) == 0 &&
                       ::renameat2(AT_FDCWD, (dir + "/" + folder).constData(), AT_FDCWD, link.constData(),
                                   RENAME_EXCHANGE) == 0;
            };
            // Goes first, as the run has to find the link when it reaches the late rows at the
            // very end.
            swap("late");
            // Starts half-way down the table, to have a fair chance of being ahead of the writer.
            for (int i = kRows / 2; i < kLate; ++i) {
                // The links lead to names that do not exist in outside, except the last, which
                // leads to the victim. That covers both creating a file through a link and
                // overwriting one. The last index, 9989, is a row directly in dir, so its link
                // stands where a file will be written.
                const QByteArray target = i == kLate - 1 ? victimName : outside + "/" + name(i);
                // symlink fails if the row's file is already there, so only links that came before
                // their file are counted.
                planted += ::symlink(target.constData(), (dir + "/" + name(i)).constData()) == 0;
            }
        });
        const bool ended = run.waitForFinished(300000);
        // Set and joined before any check, also when the wait ran out. A failed QVERIFY returns at
        // once, and destroying a thread that has not been joined would end the whole test program.
        finished = true;
        planter.join();
        QVERIFY(ended);
        // A run in which the planter lost the race fails here instead of passing without having
        // tested the links.
        QVERIFY2(sawWriting && planted > 0, "the links came too late to test anything");

        // The System filter lists broken links as well, so nothing that was added to outside goes
        // unseen.
        QCOMPARE(QDir(path("outside")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("victim")});
        QCOMPARE(fileBytes(victim), QByteArray("precious\n"));
        struct stat victimAfter {};
        QCOMPARE(::stat(victimName.constData(), &victimAfter), 0);
        QCOMPARE(victimAfter.st_uid, victimBefore.st_uid);
        QCOMPARE(victimAfter.st_mode, victimBefore.st_mode);
        // Catches a rewrite that left the same content. The nanoseconds differ even if it happened
        // within the same second.
        QCOMPARE(victimAfter.st_mtim.tv_nsec, victimBefore.st_mtim.tv_nsec);
        // late/ became a link before its first row: the run stops there,
        // with every earlier file written, links replaced by files.
        QCOMPARE(run.exitCode(), 1);
        // The first late row is 9990, named m09990.OM7, and the rows 0 to 9989 come before it, so
        // the message says 9990 of 10000.
        QCOMPARE(QString::fromUtf8(run.readAllStandardError()),
                 QStringLiteral("om7tool from-table: cannot write %1/late/%2: the folder late became a symbolic link "
                                "(%3 of %4 files written)\n")
                     .arg(path("dir"), QString::fromLatin1(name(kLate)))
                     .arg(kLate)
                     .arg(kRows));
        Configuration c = defaultSettings();
        c.Hz50 = 1;
        for (int i = 0; i < kLate; ++i) {
            const QString file = path(QStringLiteral("dir/%1%2").arg(i % 10 ? "" : "sub/", name(i)));
            // isFile follows a link, so a link to the victim would pass it. Only together with
            // isSymLink does it show that a real file has taken the link's place.
            QVERIFY2(QFileInfo(file).isFile() && !QFileInfo(file).isSymLink(), qPrintable(file));
            QCOMPARE(fileBytes(file), rawFile(c));
        }
        // The temporary files, the one for the row that failed included, must be gone.
        QCOMPARE(QDir(path("dir")).entryList({QStringLiteral(".m*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    void help()
    {
        const Run r = tool({"--help"});
        QCOMPARE(r.status, 0);
        for (const char* usage :
             {"om7tool show [--json] FILE", "om7tool set FILE NAME=VALUE... [-o OUT]", "om7tool diff A B",
              "om7tool table FILE|FOLDER... [--files-from LIST]", "om7tool from-table TABLE.csv [-d DIR]",
              "om7tool from-table fleet.csv -d meters", "om7tool pdf meters -o all.pdf"})
            QVERIFY2(r.out.contains(usage), usage);
    }

private:
    // Only joins the name to the current test's folder and creates nothing. It needs the folder
    // that init() made, so the functions that supply data rows cannot use it.
    QString path(const QString& name) const
    {
        return tmp->filePath(name);
    }

    // Held by pointer so that init() can replace the folder for each test.
    std::unique_ptr<QTemporaryDir> tmp;
};

// Needs no display, since it sets up a core application only. The moc file is included because the
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSettingsText)
#include "test_settingstext.moc"
