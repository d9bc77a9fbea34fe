#include "program.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

#include <QApplication>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

#include "application.h"
#include "commandline.h"
#include "qtdesktop.h"
#include "xrom7ka.h"
#include "xrom7km.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The program icon from the hicolor PNGs in the resources. A plain QIcon
// built from file names first scans the icon-engine plugins, which costs
// more than the rest of the window's start; this engine reads a size only
// when the window system asks for it.
class ProgramIconEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        const int side = NearestSide(std::max(size.width(), size.height()));
        QPixmap image(u":/icons/hicolor/%1x%1/apps/xrom7k.png"_s.arg(side));
        if (!image.isNull() && image.size() != size)
            image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (mode == QIcon::Disabled && !image.isNull()) {
            QStyleOption option;
            image = QApplication::style()->generatedIconPixmap(mode, image, &option);
        }
        return image;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(NearestSide(std::max(size.width(), size.height())),
                                  std::min(size.width(), size.height()));
        return {side, side};
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int side : kSides)
            sizes << QSize(side, side);
        return sizes;
    }

    QIconEngine* clone() const override { return new ProgramIconEngine; }

private:
    static constexpr int kSides[] = {16, 22, 24, 32, 48, 64, 128, 256};

    static int NearestSide(int wanted)
    {
        for (int side : kSides)
            if (side >= wanted)
                return side;
        return kSides[std::size(kSides) - 1];
    }
};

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

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        std::fputs("no display: set DISPLAY or run under xvfb-run\n", stderr);
        std::_Exit(1);
    }
    heldMessages->push_back({type, QString::fromUtf8(context.category ? context.category : ""), text});
}

std::unique_ptr<QApplication> CreateApplication(int& argc, char** argv)
{
    std::vector<HeldMessage> held;
    heldMessages = &held;
    const QtMessageHandler previous = qInstallMessageHandler(HoldMessage);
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

int StartProgram(int& argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    switch (InfoOption(arguments)) {
    case CommandLine::Action::Help:
        std::fputs(CommandLineHelp().toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    case CommandLine::Action::Version:
        std::fputs((VersionText() + u'\n').toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    default:
        break;
    }
    const std::unique_ptr<QApplication> app = CreateApplication(argc, argv);
    return RunProgram(*app, QApplication::arguments().mid(1));
}

int RunProgram(QApplication& app, const QStringList& arguments, const std::function<void(TMainForm&)>& shown)
{
    const CommandLine line = ParseCommandLine(arguments);
    if (line.action != CommandLine::Action::Run) {
        std::fputs(("xrom7k: "_L1 + line.error + "\nTry 'xrom7k --help' for more information.\n"_L1).toLocal8Bit().constData(),
                   stderr);
        return 1;
    }

    // The program's title goes in the application name: a display name would
    // be appended to every window title.
    QApplication::setApplicationName(u"XR OM7000 Config. Utility"_s);
    QApplication::setDesktopFileName(u"xrom7k"_s);
    QApplication::setWindowIcon(QIcon(new ProgramIconEngine));
    SetApplicationHelpFile(u"XROM7K.HLP"_s);

    QtDesktop desktop;
    installProgramStyle();
    TMainForm MainForm(desktop);
    TAboutBox AboutBox(&MainForm);
    MainForm.SetAboutBox(&AboutBox);

    MainForm.show();
    if (shown)
        shown(MainForm);
    QTimer::singleShot(0, &MainForm, [&MainForm, line] { ApplyCommandLine(MainForm, line); });
    return app.exec();
}
