/*
 * Checks how the window program treats its command line, at two levels. The parse and
 * infoOptionsAmongQtOptions tests call the parsing functions directly on argument lists, while the
 * other two start the built program as a child process and compare its exit status and output.
 * Each data method fills the rows its test fetches by column name, so names and types must agree
 * between the two. The child runs start from noDisplay(), so the desktop the tests run on does not
 * decide the result.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "commandline.h"
#include "toolrun.h"

namespace {

// The environment of a session without any display.
QProcessEnvironment noDisplay()
{
    // The rest of the environment is kept, library and program paths included; these three
    // variables would steer Qt to a platform or a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CommandLine::Action>("action");
        QTest::addColumn<QString>("error");
        using A = CommandLine::Action;
        // A plain literal streamed into a row is stored as a QString, so it fits the error column
        // without a conversion.
        QTest::newRow("nothing") << QStringList{} << A::Run << "";
        QTest::newRow("a file") << QStringList{"a.om7"} << A::Run << "";
        QTest::newRow("--help") << QStringList{"--help"} << A::Help << "";
        QTest::newRow("-h after a file") << QStringList{"a.om7", "-h"} << A::Help << "";
        QTest::newRow("--version") << QStringList{"--version"} << A::Version << "";
        QTest::newRow("-v") << QStringList{"-v"} << A::Version << "";
        // The message quotes the option without its dashes: '--bogus' is reported as 'bogus'.
        QTest::newRow("unknown option") << QStringList{"--bogus"} << A::Error << "Unknown option 'bogus'.";
        QTest::newRow("two files") << QStringList{"a.om7", "b.om7"} << A::Error
                                   << "Too many arguments: only one file can be opened.";
        // One empty argument is not the same as no argument: the empty list in the first row runs
        // the program, this one is an error.
        QTest::newRow("an empty name") << QStringList{""} << A::Error << "The file name is empty.";
    }

    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Action, action);
        QFETCH(QString, error);
        const CommandLine line = parseCommandLine(arguments);
        QCOMPARE(line.action, action);
        QCOMPARE(line.error, error);
    }

    // Before the application object exists Qt's own options are still there.
    void infoOptionsAmongQtOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CommandLine::Action>("action");
        using A = CommandLine::Action;
        // Read as a cluster of short options, a Qt option could hit -h or -v by one of its
        // letters; -reverse has a v in it.
        QTest::newRow("-platform is not -p -l -a ...") << QStringList{"-platform", "xcb"} << A::Run;
        QTest::newRow("-reverse is not -v") << QStringList{"-reverse", "a.om7"} << A::Run;
        QTest::newRow("--version after Qt's options") << QStringList{"-style", "Fusion", "--version"} << A::Version;
        // What follows -- is a file name, even when it is spelled like an option.
        QTest::newRow("a file called --help, after --") << QStringList{"--", "--help"} << A::Run;
    }

    void infoOptionsAmongQtOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Action, action);
        QCOMPARE(infoOption(arguments), action);
    }

    void withoutDisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("wayland"); // WAYLAND_DISPLAY, with QT_QPA_PLATFORM=wayland
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        // Within this method the text hides the function noDisplay(); withoutDisplay() below calls
        // the function.
        const QByteArray noDisplay =
            "xrom7k: cannot open display: could not connect to display (DISPLAY is not set: set it or run under "
            "xvfb-run)\n";
        // The out column is the start of the output, so the first line of the help is enough; err
        // is compared whole, so an empty one means silence.
        QTest::newRow("--help") << QStringList{"--help"} << ""
                                << "" << 0 << QByteArray("Usage: xrom7k [options] [FILE]\n") << QByteArray();
        QTest::newRow("--version") << QStringList{"--version"} << ""
                                   << "" << 0 << QByteArray("xrom7k " OM7_VERSION "\n") << QByteArray();
        QTest::newRow("no DISPLAY") << QStringList{} << ""
                                    << "" << 1 << QByteArray() << noDisplay;
        QTest::newRow("no DISPLAY, with a file") << QStringList{"a.om7"} << ""
                                                 << "" << 1 << QByteArray() << noDisplay;
        // This row needs display 97 to be without an X server on the machine.
        QTest::newRow("a DISPLAY with no server")
            << QStringList{} << ":97"
            << "" << 1 << QByteArray() << QByteArray("xrom7k: cannot open display: could not connect to display :97\n");
        QTest::newRow("a Wayland display with no compositor")
            << QStringList{} << ""
            << "wayland-9" << 1 << QByteArray()
            << QByteArray("xrom7k: cannot connect to Wayland display wayland-9: No such file or directory\n");
    }

    void withoutDisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, display);
        QFETCH(QString, wayland);
        QFETCH(int, status);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QProcessEnvironment env = noDisplay();
        // An empty column leaves the variable unset, which is what the message about DISPLAY not
        // being set depends on.
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        // The socket is looked for in XDG_RUNTIME_DIR: an empty folder of
        // the test's own, so no compositor of the machine's can answer.
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        if (!wayland.isEmpty()) {
            env.insert(QStringLiteral("WAYLAND_DISPLAY"), wayland);
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        }
        const Run r = launch(QStringLiteral(XROM7K_PATH), arguments, env);
        QCOMPARE(r.status, status);
        QVERIFY2(r.out.startsWith(out), r.out.constData());
        QCOMPARE(r.err, err);
    }

    void badArgumentsEndBeforeTheWindow()
    {
        QProcessEnvironment env = noDisplay();
        // The offscreen platform needs no display, so a failure can't come from the missing one
        // and must come from the argument.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const Run r = launch(QStringLiteral(XROM7K_PATH), {"--bogus"}, env);
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out, QByteArray());
        QVERIFY2(r.err.contains("xrom7k: Unknown option 'bogus'.\nTry 'xrom7k --help'"), r.err.constData());
    }
};

// The test process itself needs no display either: this main makes a QCoreApplication, and windows
// are a matter for the child.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
