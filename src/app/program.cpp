#include "program.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <QApplication>
#include <QTimer>

#include "application.h"
#include "commandline.h"
#include "programicon.h"
#include "qtdesktop.h"
#include "xrom7ka.h"
#include "xrom7km.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Qt ends the process when no platform plugin can start (no DISPLAY, an X
// server that is gone), after a page of advice about reinstalling. While the
// application object is made, messages are held back; a fatal one becomes
// the one line a user can act on.
struct HeldMessage {
    QtMsgType type;
    QString category;
    QString text;
};
std::vector<HeldMessage>* heldMessages = nullptr;

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        std::fputs("no display: set DISPLAY or run under xvfb-run\n", stderr);
        std::_Exit(1);
    }
    heldMessages->push_back({type, QString::fromUtf8(context.category ? context.category : ""), text});
}

std::unique_ptr<QApplication> createApplication(int& argc, char** argv)
{
    std::vector<HeldMessage> held;
    heldMessages = &held;
    const QtMessageHandler previous = qInstallMessageHandler(holdMessage);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    heldMessages = nullptr;
    for (const HeldMessage& m : held) {
        const QByteArray category = m.category.toUtf8();
        const QMessageLogContext context(nullptr, 0, nullptr, category.isEmpty() ? nullptr : category.constData());
        qt_message_output(m.type, context, m.text);
    }
    return app;
}

} // namespace

int startProgram(int& argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    switch (infoOption(arguments)) {
    case CommandLine::Action::Help:
        std::fputs(commandLineHelp().toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    case CommandLine::Action::Version:
        std::fputs((versionText() + u'\n').toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    default:
        break;
    }
    const std::unique_ptr<QApplication> app = createApplication(argc, argv);
    return runProgram(*app, QApplication::arguments().mid(1));
}

int runProgram(QApplication& app, const QStringList& arguments, const std::function<void(TMainForm&)>& shown)
{
    const CommandLine line = parseCommandLine(arguments);
    if (line.action != CommandLine::Action::Run) {
        std::fputs(
            ("xrom7k: "_L1 + line.error + "\nTry 'xrom7k --help' for more information.\n"_L1).toLocal8Bit().constData(),
            stderr);
        return 1;
    }

    // The program's title goes in the application name: a display name would
    // be appended to every window title.
    QApplication::setApplicationName(u"XR OM7000 Config. Utility"_s);
    QApplication::setDesktopFileName(u"xrom7k"_s);
    QApplication::setWindowIcon(programIcon());
    setApplicationHelpFile(u"XROM7K.HLP"_s);

    QtDesktop desktop;
    installProgramLook();
    TMainForm MainForm(desktop);
    TAboutBox AboutBox(&MainForm);
    MainForm.setAboutBox(&AboutBox);

    MainForm.show();
    if (shown)
        shown(MainForm);
    QTimer::singleShot(0, &MainForm, [&MainForm, line] { applyCommandLine(MainForm, line); });
    return app.exec();
}
