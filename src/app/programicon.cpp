#include "programicon.h"

#include <algorithm>
#include <array>
#include <iterator>

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "rawimage.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The program icon from the hicolor pictures in the resources (kept as raw
// pixels, rawimage.h). A plain QIcon
// built from file names first scans the icon-engine plugins, which costs
// more than the rest of the window's start; this engine reads a size only
// when it is asked for, once. The X11 platform asks for every size listed,
// for every window, so only the sizes a window system uses (16 to 64 px)
// are listed and kept here; the large ones are in the installed icon theme.
class ProgramIconEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        QPixmap image = side(nearestSide(std::max(size.width(), size.height())));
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
        const int side =
            std::min(nearestSide(std::max(size.width(), size.height())), std::min(size.width(), size.height()));
        return {side, side};
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int side : kSides)
            sizes << QSize(side, side);
        return sizes;
    }

    QIconEngine* clone() const override { return new ProgramIconEngine(*this); }

private:
    static constexpr int kSides[] = {16, 22, 24, 32, 48, 64};

    static int nearestSide(int wanted)
    {
        for (int side : kSides)
            if (side >= wanted)
                return side;
        return kSides[std::size(kSides) - 1];
    }

    const QPixmap& side(int side)
    {
        const auto at = std::find(std::begin(kSides), std::end(kSides), side) - std::begin(kSides);
        QPixmap& decoded = decoded_[static_cast<std::size_t>(at)];
        if (decoded.isNull())
            decoded = QPixmap::fromImage(loadRawImage(u":/xrom7k/icons/hicolor/%1x%1/apps/xrom7k.raw"_s.arg(side)));
        return decoded;
    }

    std::array<QPixmap, std::size(kSides)> decoded_;
};

} // namespace

QIcon programIcon()
{
    return QIcon(new ProgramIconEngine);
}
