#include <QtTest>

#include "toolrun.h"

#include "filelayout.h"
#include "settingsfile.h"

namespace {

const QByteArray kDefaultWords = "00 07 00 00 00 01 00 00 00 00 00 00 c0 00 00 00\n";

} // namespace

class TestCli : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
    }

    void defaultsThenEncode()
    {
        const QString file = tmp->filePath(QStringLiteral("d.om7"));
        QCOMPARE(Tool({"defaults", "-o", file}).status, 0);
        QCOMPARE(QFileInfo(file).size(), 76);
        const Run r = Tool({"encode", file});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, kDefaultWords);
    }

    void decodeThenEncode()
    {
        const QString file = tmp->filePath(QStringLiteral("all.om7"));
        QStringList args = {"decode", "-o", file};
        for (int i = 0; i < 15; ++i)
            args << (i % 2 ? "FF" : "ff");
        QCOMPARE(Tool(args).status, 0);
        QCOMPARE(Tool({"encode", file}).out, QByteArray("00 ff ff ff ff e3 ff ff ff ff ff ff ff ff ff ff\n"));
    }

    void labels()
    {
        const QString file = tmp->filePath(QStringLiteral("l.om7"));
        Configuration c;
        LoadDefaults(c);
        c.LineACIndex = 8; // 480
        c.Alarm2.OverIndex = 1;
        c.Alarm2.UnderIndex = 6;
        c.Alarm2.UnbalanceIndex = 1;
        c.Alarm2.ResetThresholdIndex = 1;
        QVERIFY(WriteSettingsFile(file, c));
        const Run r = Tool({"labels", file});
        QCOMPARE(r.status, 0);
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
        f.close();
        QCOMPARE(Tool({"encode", file}).out, QByteArray("00 07 00 2c 00 01 00 00 00 00 00 00 c0 00 00 00\n"));
    }

    void version()
    {
        const Run r = Tool({"--version"});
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
        QTest::addColumn<int>("outSize");
        const QByteArray defaults = [] {
            Configuration c;
            LoadDefaults(c);
            const SettingsBytes b = EncodeSettingsFile(c);
            return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size()));
        }();
        QTest::newRow("defaults to stdout") << QStringList{"defaults", "-o", "-"} << QByteArray() << 0 << defaults << 76;
        QTest::newRow("encode from stdin") << QStringList{"encode", "-"} << QByteArray("\x2c", 1) << 0
                                           << QByteArray("00 07 00 2c 00 01 00 00 00 00 00 00 c0 00 00 00\n") << -1;
        QTest::newRow("decode to stdout") << QStringList{"decode", "-o", "-", "00", "00", "00", "00", "00", "00", "00",
                                                         "00", "00", "00", "00", "00", "00", "00", "00"}
                                          << QByteArray() << 0 << QByteArray() << 76;
#ifdef OM7_WITH_DRAWING
        QTest::newRow("picture from stdin to stdout") << QStringList{"picture", "-", "-o", "-"} << defaults << 0
                                                      << QByteArray("\x89PNG") << -1;
        QTest::newRow("pdf from stdin to stdout") << QStringList{"pdf", "-", "-o", "-"} << defaults << 0
                                                  << QByteArray("%PDF-") << -1;
#endif
        QTest::newRow("stdin read twice") << QStringList{"diff", "-", "-"} << defaults << 2 << QByteArray() << 0;
    }

    void dashIsStandardInputAndOutput()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, status);
        QFETCH(QByteArray, outStart);
        QFETCH(int, outSize);
        const QString before = QDir::currentPath();
        QDir::setCurrent(tmp->path());
        const Run r = ToolWithInput(args, input);
        QDir::setCurrent(before);
        QVERIFY2(r.status == status, r.err.constData());
        QVERIFY(r.out.startsWith(outStart));
        if (outSize >= 0)
            QCOMPARE(r.out.size(), outSize);
        if (args.first() == QStringLiteral("pdf"))
            QVERIFY(r.out.trimmed().endsWith("%%EOF"));
        // Nothing named "-" was made.
        QVERIFY(!QFileInfo::exists(tmp->filePath(QStringLiteral("-"))));
    }

    void fullStandardOutputFails()
    {
        // Written through, as a pipe to a full disk would be.
        const Run r = ToolWithInput({"defaults", "-o", "-"}, {}, QStringLiteral("/dev/full"));
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("no space left"), r.err.constData());
    }

    void help()
    {
        const Run r = Tool({"--help"});
        QCOMPARE(r.status, 0);
        for (const char* command : {"defaults", "encode", "decode", "labels"})
            QVERIFY2(r.out.contains(command), command);
    }

    // A text command must not pay for the drawing libraries: the dynamic
    // loader's own account lists every library it loads.
    void textCommandsLoadNoDrawingLibrary_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("defaults") << QStringList{"defaults", "-o", "@/d.om7"};
        QTest::newRow("encode") << QStringList{"encode", "@/d.om7"};
        QTest::newRow("decode") << QStringList{"decode", "-o", "@/e.om7", "00", "00", "00", "00", "00", "00", "00", "00", "00", "00", "00", "00", "00", "00", "00"};
        QTest::newRow("labels") << QStringList{"labels", "@/d.om7"};
        QTest::newRow("sheet") << QStringList{"sheet", "@/d.om7"};
        QTest::newRow("show") << QStringList{"show", "@/d.om7"};
        QTest::newRow("set") << QStringList{"set", "@/d.om7", "Hz50=true"};
        QTest::newRow("table") << QStringList{"table", "@/d.om7"};
        QTest::newRow("help") << QStringList{"--help"};
    }

    void textCommandsLoadNoDrawingLibrary()
    {
        QFETCH(QStringList, args);
        QCOMPARE(Tool({"defaults", "-o", tmp->filePath(QStringLiteral("d.om7"))}).status, 0);
        for (QString& a : args)
            a.replace(u'@', tmp->path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        const Run r = Tool(args, env);
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.contains("libQt6Core.so"), "the loader's account is there");
        for (const char* library : {"libQt6Gui.so", "libQt6Widgets.so", "libQt6PrintSupport.so", "libQt6DBus.so"})
            QVERIFY2(!r.err.contains(library), library);
    }

    void drawingCommandWithoutItsHelper()
    {
        // om7tool alone, as a partial install would leave it.
        const QString lone = tmp->filePath(QStringLiteral("om7tool"));
        QVERIFY(QFile::copy(QStringLiteral(OM7TOOL_PATH), lone));
        QProcess p;
        p.start(lone, {QStringLiteral("picture"), QStringLiteral("x.om7"), QStringLiteral("-o"), QStringLiteral("x.png")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(p.readAllStandardError(), QByteArray("om7tool picture: the drawing helper om7tool-draw is not installed\n"));
    }

    void errors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("message");
        QStringList words;
        for (int i = 0; i < 15; ++i)
            words << "00";
        QStringList badWord = words;
        badWord[9] = "1g";
        QStringList longWord = words;
        longWord[0] = "100";

        QTest::newRow("no command") << QStringList{} << QByteArray("usage");
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << QByteArray("unknown command");
        QTest::newRow("missing file") << QStringList{"encode", "@/nothere.om7"} << QByteArray("nothere.om7: no such file or directory");
        QTest::newRow("a directory") << QStringList{"labels", "@"} << QByteArray("cannot read @: is a folder");
        QTest::newRow("encode without a file") << QStringList{"encode"} << QByteArray("expected one settings file");
        QTest::newRow("defaults without -o") << QStringList{"defaults"} << QByteArray("missing -o FILE");
        QTest::newRow("-o without a name") << QStringList{"defaults", "-o"} << QByteArray("-o needs a file name");
        QTest::newRow("defaults into a missing directory") << QStringList{"defaults", "-o", "@/no/dir.om7"} << QByteArray("cannot write");
        QTest::newRow("fourteen words") << (QStringList{"decode", "-o", "@/out.om7"} + words.mid(1)) << QByteArray("fifteen hex words");
        QTest::newRow("not hex") << (QStringList{"decode", "-o", "@/out.om7"} + badWord) << QByteArray("position A is not two hex digits: '1g'");
        QTest::newRow("three digits") << (QStringList{"decode", "-o", "@/out.om7"} + longWord) << QByteArray("position 1 is not two hex digits");
        QTest::newRow("index outside its list") << QStringList{"labels", "@/bad.om7"} << QByteArray("Alarm2: an index lies outside its list");
    }

    void errors()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, message);
        Configuration c;
        LoadDefaults(c);
        c.Alarm2.UnderIndex = 9;
        QVERIFY(WriteSettingsFile(tmp->filePath(QStringLiteral("bad.om7")), c));
        for (QString& a : args)
            a.replace(u'@', tmp->path());
        message.replace('@', tmp->path().toUtf8());
        const Run r = Tool(args);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(message), r.err.constData());
        // The usage text for no command at all, else one line.
        if (args.isEmpty())
            QVERIFY(r.err.count('\n') > 1);
        else
            QCOMPARE(r.err.count('\n'), 1);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(!QFile::exists(tmp->filePath(QStringLiteral("out.om7"))), "nothing is written on error");
    }

private:
    std::unique_ptr<QTemporaryDir> tmp;
};

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
