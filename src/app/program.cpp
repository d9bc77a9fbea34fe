#include "program.h"

#include <algorithm>
#include <iterator>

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

} // namespace

int RunProgram(QApplication& app, const QStringList& arguments, const std::function<void(TMainForm&)>& shown)
{
    // The program's title goes in the application name: a display name would
    // be appended to every window title.
    QApplication::setApplicationName(u"XR OM7000 Config. Utility"_s);
    QApplication::setDesktopFileName(u"xrom7k"_s);
    QApplication::setWindowIcon(QIcon(new ProgramIconEngine));
    SetApplicationHelpFile(u"XROM7K.HLP"_s);

    QtDesktop desktop;
    TMainForm MainForm(desktop);
    TAboutBox AboutBox(&MainForm);
    MainForm.SetAboutBox(&AboutBox);

    MainForm.show();
    if (shown)
        shown(MainForm);
    QTimer::singleShot(0, &MainForm, [&MainForm, arguments] { ApplyCommandLine(MainForm, arguments); });
    return app.exec();
}
