#include "bankpicture.h"

#include <QColor>
#include <QPainter>

#include "rawimage.h"
#include "switchgeometry.h"

using namespace SwitchGeometry;

namespace {

const QColor kSlot = QColor::fromRgb(kSlotColour);
const QColor kBlack = QColor::fromRgb(kOutlineColour);
const QColor kWhite = QColor::fromRgb(BankLayout::kLeverColour);
const QColor kChanged = QColor::fromRgb(kChangedColour);
const QColor kPanel = QColor::fromRgb(BankLayout::kPanelColour);
using BankLayout::kChangedRing; // the changed mark's rings outside the one-pixel outline

// A rectangle with a one-pixel border in `edge` and its inside in `fill`.
void fillFramed(QPainter& painter, const QRect& r, const QColor& edge, const QColor& fill)
{
    painter.fillRect(r, edge);
    painter.fillRect(r.adjusted(1, 1, -1, -1), fill);
}

// The one-pixel border of `r`, leaving its inside alone.
void drawBorder(QPainter& painter, const QRect& r, const QColor& edge)
{
    painter.fillRect(r.left(), r.top(), r.width(), 1, edge);
    painter.fillRect(r.left(), r.bottom(), r.width(), 1, edge);
    painter.fillRect(r.left(), r.top() + 1, 1, r.height() - 2, edge);
    painter.fillRect(r.right(), r.top() + 1, 1, r.height() - 2, edge);
}

} // namespace

QImage loadSwitchPicture()
{
    return loadRawImage(QStringLiteral(":/picture/switchbanks.raw"));
}

void paintBanks(QImage& image, const SwitchBank& switches, const SwitchBank& shown)
{
    if (image.isNull())
        return;
    // fillRect with a solid colour sets exactly the rectangle's pixels; no
    // pen, so no drawRect's extra right column and bottom row.
    QPainter painter(&image);
    for (int p = 0; p < kBanks; ++p) {
        const unsigned word = switches[static_cast<std::size_t>(p)];
        const unsigned differs = word ^ shown[static_cast<std::size_t>(p)];
        for (int s = 1; s <= kSwitchesPerBank; ++s)
            painter.fillRect(slotRect(p, s), kSlot);
        for (int s = 1; s <= kSwitchesPerBank; ++s) {
            const bool on = (word >> (s - 1)) & 1u;
            const bool marked = (differs >> (s - 1)) & 1u;
            fillFramed(painter, leverRect(p, s, on), kBlack, marked ? kChanged : kWhite);
        }
        // Bits 8..15 are no switches: they neither show nor mark the bank.
        const bool changed = differs & 0xFFu;
        const QRect outline = outlineRect(p);
        for (int ring = 1; ring <= kChangedRing; ++ring)
            drawBorder(painter, outline.adjusted(-ring, -ring, ring, ring), changed ? kChanged : kPanel);
        drawBorder(painter, outline, changed ? kChanged : kBlack);
    }
}
