#include "program.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <vector>

#include <QApplication>
#include <QTimer>

#include "helpviewer.h"
#include "programlook.h"
#include "commandline.h"
#include "programicon.h"
#include "qtdesktop.h"
#include "xrom7km.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Qt ends the process when no platform plugin can start (no DISPLAY, an X
// server that is gone, no Wayland compositor), after a page of advice about
// reinstalling. While the application object is made, messages are held
// back; a fatal one becomes one line that says which display could not be
// reached and Qt's reason, the part a user can act on.
struct HeldMessage {
    QtMsgType type;
    QString category;
    QString text;
};
std::vector<HeldMessage>* heldMessages = nullptr;

QString displayFailure(const std::vector<HeldMessage>& held, const QString& fatal)
{
    QStringList reasons;
    for (const HeldMessage& m : held) {
        if (m.text.contains("wl_display"_L1)) {
            // "Failed to create wl_display (No such file or directory)"
            QString why = m.text;
            const qsizetype open = why.indexOf(u'(');
            if (open >= 0 && why.endsWith(u')'))
                why = why.mid(open + 1, why.size() - open - 2);
            const QString name = qEnvironmentVariable("WAYLAND_DISPLAY", u"wayland-0"_s);
            reasons << u"cannot connect to Wayland display %1: %2"_s.arg(name, why);
        } else if (m.category == "qt.qpa.xcb"_L1 && m.text.startsWith("could not connect to display"_L1)) {
            QString why = m.text.trimmed();
            if (qEnvironmentVariableIsEmpty("DISPLAY"))
                why += " (DISPLAY is not set: set it or run under xvfb-run)"_L1;
            reasons << "cannot open display: "_L1 + why;
        }
    }
    if (reasons.isEmpty()) {
        // Another plugin's complaint ("Could not find the Qt platform plugin
        // "x" in ...") or, failing that, the first line of the fatal one.
        for (const HeldMessage& m : held)
            if (m.category.startsWith("qt.qpa"_L1) && m.type != QtDebugMsg && m.type != QtInfoMsg)
                reasons = QStringList{m.text};
        if (reasons.isEmpty())
            reasons << fatal.section(u'\n', 0, 0);
        reasons.front() = "cannot start the window: "_L1 + reasons.front();
    }
    return reasons.join("; "_L1).simplified();
}

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        const QString line = "xrom7k: "_L1 + displayFailure(*heldMessages, text) + u'\n';
        std::fputs(line.toLocal8Bit().constData(), stderr);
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
    // QApplication takes its own options out of argv; a second one needs them.
    const std::vector<char*> given(argv, argv + argc + 1);
    const int givenCount = argc;
    std::unique_ptr<QApplication> app = createApplication(argc, argv);
    // A desktop face larger than usual scales the whole window, as Xft.dpi
    // does: Qt reads its scale when the application is made, and the face
    // is known only once it is (a platform theme gives it), so the first
    // one makes way for a scaled one. The desktop's own faces (menus,
    // dialogs) keep their size on the screen.
    if (const qreal scale = desktopFontScale(QApplication::font());
        scale > 1 && !qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        app.reset();
        qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
        argc = givenCount;
        std::copy(given.begin(), given.end(), argv);
        app = createApplication(argc, argv);
        scaleForDesktopFont(scale);
    }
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
    // The about box is made when Help/About first asks for it.
    TMainForm MainForm(desktop);

    MainForm.show();
    if (shown)
        shown(MainForm);
    QTimer::singleShot(0, &MainForm, [&MainForm, line] { applyCommandLine(MainForm, line); });
    return app.exec();
}
