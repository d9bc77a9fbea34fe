/*
 * Paints the two icons and the banner into QImages with QPainter. Each icon function makes a
 * transparent square, then looks its size up in a table: a size with a row is laid out in whole
 * pixels on an unscaled painter, while other sizes scale the painter and use 256-unit coordinates.
 * The drawing helpers share that painter and leave their pen and brush set, so each sets its own
 * before it draws. Later shapes cover earlier ones, which makes the order of calls part of the
 * picture. The banner works in plain pixels and places a finished program icon on its left.
 */
#include "artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>

namespace artwork {
namespace {

// Colours serve more than one shape: needle also fills the levers, and tileBottom also colours the
// small settings bank and the banner's title and bottom line.
const QColor tileTop(0x3a, 0x6d, 0xb5);
const QColor tileBottom(0x1c, 0x3c, 0x70);
const QColor tileEdge(0x14, 0x2c, 0x55);
const QColor dialFace(0xe9, 0xf1, 0xfb);
const QColor alarmZone(0xe5, 0x4b, 0x3c);
const QColor needle(0xff, 0xb0, 0x20);
const QColor slot(0x2b, 0x3a, 0x52);
const QColor body(0xff, 0xff, 0xff);
const QColor bodyEdge(0x9a, 0xa8, 0xbc);

// Up is ON, as printed on the device's switch bank.
constexpr std::array<bool, 4> leverOn{true, false, true, true};

QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so the fill must come before any painting.
    img.fill(Qt::transparent);
    return img;
}

// A row of switch slots with their levers, ON (up) or OFF (down).
void drawLevers(QPainter& p, qreal firstX, qreal pitch, qreal slotW, qreal slotTop, qreal slotH, int count)
{
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const qreal x = firstX + pitch * i;
        p.setBrush(slot);
        p.drawRect(QRectF(x, slotTop, slotW, slotH));
        // The remainder repeats the pattern for a count above four instead of reading past the
        // array.
        const bool on = leverOn[static_cast<std::size_t>(i) % leverOn.size()];
        p.setBrush(needle);
        // The lever fills half the slot: with slotTop 160 and slotH 48, ON covers 160 to 184 and
        // OFF 184 to 208.
        p.drawRect(QRectF(x, on ? slotTop : slotTop + slotH / 2, slotW, slotH / 2));
    }
}

// A white switch body, in the painter's current units. Every coordinate of
// the callers is a multiple of 8 so that the 32-pixel icon has crisp edges.
void drawSwitchBody(QPainter& p, const QRectF& r, qreal radius, bool edge, qreal firstX, qreal pitch, qreal slotW,
                    qreal slotTop, qreal slotH, int levers)
{
    p.setPen(edge ? QPen(bodyEdge, 4) : QPen(Qt::NoPen));
    p.setBrush(body);
    p.drawRoundedRect(r, radius, radius);
    drawLevers(p, firstX, pitch, slotW, slotTop, slotH, levers);
}

void drawDial(QPainter& p, QPointF centre, qreal radius, qreal stroke, bool ticks)
{
    // The radius runs to the middle of the stroke, so the band reaches half a stroke further out
    // and in.
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    p.setBrush(Qt::NoBrush);
    // Flat caps let the two arcs meet at 30 degrees without one running over the other. Qt counts
    // arc angles in sixteenths of a degree, counter-clockwise from the right.
    p.setPen(QPen(dialFace, stroke, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(box, 30 * 16, 150 * 16); // 180 deg down to 30 deg
    p.setPen(QPen(alarmZone, stroke, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(box, 0, 30 * 16); // the alarm zone at the right end

    if (ticks) {
        p.setPen(QPen(dialFace, stroke * 0.35, Qt::SolidLine, Qt::FlatCap));
        for (int deg = 30; deg <= 150; deg += 30) {
            const qreal a = deg * M_PI / 180.0;
            // Ticks start a quarter stroke inside the band. With radius 78 and stroke 18 the band
            // ends at 69, and a tick runs from 64.5 in to 48.3.
            const qreal r0 = radius - stroke * 0.5 - stroke * 0.25;
            const qreal r1 = r0 - stroke * 0.9;
            p.drawLine(QPointF(centre.x() + r0 * std::cos(a), centre.y() - r0 * std::sin(a)),
                       QPointF(centre.x() + r1 * std::cos(a), centre.y() - r1 * std::sin(a)));
        }
    }

    // The sine is subtracted from y because y grows downwards; 50 degrees therefore points up and
    // to the right.
    const qreal a = 50 * M_PI / 180.0;
    const qreal len = radius - stroke * 0.2;
    p.setPen(QPen(needle, stroke * 0.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, QPointF(centre.x() + len * std::cos(a), centre.y() - len * std::sin(a)));
    // The hub comes last so that it covers the needle's foot.
    p.setPen(Qt::NoPen);
    p.setBrush(dialFace);
    p.drawEllipse(centre, stroke * 0.95, stroke * 0.95);
}

void drawTile(QPainter& p, const QRectF& r, qreal radius, qreal edge)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, tileTop);
    g.setColorAt(1, tileBottom);
    // An edge of 0 needs NoPen, since a QPen of width 0 still draws a one-pixel line.
    p.setPen(edge > 0 ? QPen(tileEdge, edge) : QPen(Qt::NoPen));
    p.setBrush(g);
    p.drawRoundedRect(r, radius, radius);
}

// Below 32 pixels the 256-unit drawing blurs, so the small sizes are laid
// out by hand in whole pixels: a dial arc over three levers.
struct SmallLayout {
    int size;
    // In pixels, as x, y, width and height; the slots must lie inside it.
    QRect body;
    int slotX[3];
    // slotH is even in every row, so the lever's half is a whole number of pixels.
    int slotW, slotTop, slotH;
};

constexpr SmallLayout smallProgram[] = {
    {16, {2, 9, 12, 6}, {3, 7, 11}, 2, 10, 4},
    {22, {3, 12, 16, 8}, {4, 10, 16}, 2, 13, 6},
    {24, {3, 13, 18, 8}, {5, 11, 17}, 2, 14, 6},
};

// For the settings-file icon the body is the blue bank inside the sheet,
// whose edge runs one pixel outside it left and right.
constexpr SmallLayout smallSettings[] = {
    {16, {3, 7, 10, 6}, {4, 7, 10}, 2, 8, 4},
    {22, {4, 10, 14, 8}, {6, 10, 14}, 2, 11, 6},
    {24, {4, 11, 16, 8}, {6, 11, 16}, 2, 12, 6},
};

// Null tells the caller to draw on the scaled grid. The parameter type fixes the table at three
// rows, so adding a size to a table means changing this signature and the other table too.
const SmallLayout* smallLayout(const SmallLayout (&table)[3], int size)
{
    for (const SmallLayout& l : table)
        if (l.size == size)
            return &l;
    return nullptr;
}

// Expects an unscaled painter: whole-pixel fillRect calls stay crisp even with antialiasing on.
// Three levers show the first three states of leverOn: on, off, on.
void drawSmallLevers(QPainter& p, const SmallLayout& l, const QColor& slotColour)
{
    for (int i = 0; i < 3; ++i) {
        p.fillRect(QRect(l.slotX[i], l.slotTop, l.slotW, l.slotH), slotColour);
        const bool on = leverOn[static_cast<std::size_t>(i)];
        p.fillRect(QRect(l.slotX[i], on ? l.slotTop : l.slotTop + l.slotH / 2, l.slotW, l.slotH / 2), needle);
    }
}

void paintSmallProgramIcon(QPainter& p, const SmallLayout& l)
{
    const qreal s = l.size;
    drawTile(p, QRectF(0, 0, s, s), s * 0.19, 0);
    // The dial's centre lies half a pixel above the body. At size 16 that is (8, 8.5), with radius
    // 4.96 and stroke 2.
    const QPointF centre(s / 2, l.body.top() - 0.5);
    const qreal radius = s * 0.31, stroke = s * 0.125;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(dialFace, stroke, Qt::SolidLine, Qt::FlatCap));
    // The alarm zone takes 40 degrees here against 30 in drawDial, about 3.5 pixels of arc at size
    // 16 instead of 2.6.
    p.drawArc(box, 40 * 16, 140 * 16);
    p.setPen(QPen(alarmZone, stroke, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(box, 0, 40 * 16);
    const qreal a = 52 * M_PI / 180.0;
    p.setPen(QPen(needle, stroke * 0.9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, QPointF(centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a)));
    // Filled after the needle, whose round foot reaches below the body's top edge.
    p.fillRect(l.body, body);
    drawSmallLevers(p, l, slot);
}

// The program icon on the 256-unit grid, for 32 pixels and up.
void paintProgramIcon(QPainter& p, int size)
{
    drawTile(p, QRectF(12, 12, 232, 232), 44, 8);
    drawDial(p, QPointF(128, 128), 78, 18, true);
    // The 4-unit outline is one pixel wide at size 64 and would be half a pixel at 32, so smaller
    // icons go without. Slots start at 56, 96, 136 and 176; the last ends at 200, 8 units short of
    // the body's end.
    drawSwitchBody(p, QRectF(48, 152, 160, 64), 8, size >= 64, 56, 40, 24, 160, 48, 4);
}

} // namespace

QImage programIcon(int size)
{
    QImage img = blank(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Table sizes must return before the scaling below, as their coordinates are already pixels.
    if (const SmallLayout* l = smallLayout(smallProgram, size)) {
        paintSmallProgramIcon(p, *l);
        return img;
    }
    p.scale(size / 256.0, size / 256.0);
    paintProgramIcon(p, size);
    return img;
}

QImage settingsFileIcon(int size)
{
    QImage img = blank(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor paper(0xfb, 0xfc, 0xfe), paperEdge(0x7a, 0x88, 0x9c), fold(0xd5, 0xdd, 0xe8);

    // A sheet with a folded corner; in pixels for the small sizes, with the
    // edge on pixel centres, else on the 256-unit grid.
    const SmallLayout* small = smallLayout(smallSettings, size);
    qreal l = 44, r = 212, t = 12, b = 244, corner = 56, edge = 8;
    if (small) {
        // QRect::right() is the last column inside, hence 1.5 on that side. At size 16 the body
        // fills columns 3 to 12, l is 2.5 and r is 13.5, so the one-pixel edge fills columns 2 and
        // 13.
        l = small->body.left() - 0.5;
        r = small->body.right() + 1.5;
        t = 0.5;
        b = size - 0.5;
        // Integer division keeps the fold on pixel centres too: 22 gives 5, not 5.5.
        corner = size / 4;
        edge = 1;
    } else {
        p.scale(size / 256.0, size / 256.0);
    }
    QPainterPath sheet;
    sheet.moveTo(l, t);
    sheet.lineTo(r - corner, t);
    sheet.lineTo(r, t + corner);
    sheet.lineTo(r, b);
    sheet.lineTo(l, b);
    sheet.closeSubpath();
    p.setPen(QPen(paperEdge, edge));
    p.setBrush(paper);
    p.drawPath(sheet);

    // The flap shares the sheet's cut diagonal and is outlined with the pen still set from the
    // sheet.
    QPainterPath dogEar;
    dogEar.moveTo(r - corner, t);
    dogEar.lineTo(r - corner, t + corner);
    dogEar.lineTo(r, t + corner);
    dogEar.closeSubpath();
    p.setBrush(fold);
    p.drawPath(dogEar);

    // The settings are switch patterns: a blue switch bank on the sheet.
    if (small) {
        p.fillRect(small->body, tileBottom);
        drawSmallLevers(p, *small, QColor(0xdf, 0xe7, 0xf2));
        return img;
    }
    p.setPen(QPen(QColor(0xb4, 0xc0, 0xd0), 8, Qt::SolidLine, Qt::FlatCap));
    // The top line stops at 144 because the fold begins at 212 - 56 = 156; the other two lie below
    // it.
    p.drawLine(QPointF(72, 52), QPointF(144, 52));
    p.drawLine(QPointF(72, 76), QPointF(184, 76));
    p.drawLine(QPointF(72, 100), QPointF(184, 100));
    drawTile(p, QRectF(64, 128, 136, 96), 14, 0);
    drawSwitchBody(p, QRectF(80, 144, 104, 64), 6, false, 88, 24, 16, 152, 48, 4);
    return img;
}

QImage banner()
{
    // Opaque: it is a strip of the window, not a shape laid over it.
    QImage img(498, 48, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient bg(0, 0, 0, 48);
    bg.setColorAt(0, QColor(0xfa, 0xfc, 0xfe));
    bg.setColorAt(1, QColor(0xe1, 0xe9, 0xf3));
    // Covers every pixel, which the image needs as it starts uninitialised.
    p.fillRect(img.rect(), bg);
    p.fillRect(QRect(0, 0, 498, 1), QColor(0xff, 0xff, 0xff));
    p.fillRect(QRect(0, 46, 498, 2), tileBottom);

    // Size 38 has no table row, so this icon is the scaled drawing; it ends at y 42, above the
    // bottom line.
    p.drawImage(QPoint(6, 4), programIcon(38));

    // Drawing text needs a running QGuiApplication. Qt substitutes another font if this one is not
    // installed, which changes the text widths.
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(16);
    title.setBold(true);
    p.setFont(title);
    p.setPen(tileBottom);
    p.drawText(QPoint(52, 22), QStringLiteral("XR OM7000 Configuration Utility"));

    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(10);
    p.setFont(sub);
    p.setPen(QColor(0x4a, 0x5a, 0x70));
    p.drawText(QPoint(53, 37), QStringLiteral("Switch settings for the XR OM-7000 and the XR Omnimet II"));

    // Right: eight switches as set for one select position.
    const int left = 386, top = 5;
    p.setPen(QPen(bodyEdge, 1));
    p.setBrush(body);
    // The half-pixel offset puts the one-pixel outline on pixel centres.
    p.drawRoundedRect(QRectF(left + 0.5, top + 0.5, 104, 36), 3, 3);
    constexpr std::array<bool, 8> pattern{true, false, false, true, true, false, true, false};
    for (int i = 0; i < 8; ++i) {
        const int x = left + 8 + i * 12;
        p.fillRect(QRect(x, top + 5, 8, 18), slot);
        p.fillRect(QRect(x, pattern[static_cast<std::size_t>(i)] ? top + 5 : top + 14, 8, 9), needle);
    }
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(9);
    p.setFont(small);
    p.setPen(QColor(0x4a, 0x5a, 0x70));
    // Each number's box starts 2 pixels left of its 8-pixel slot and is 12 wide, so it is centred
    // under the slot and just touches its neighbours.
    for (int i = 0; i < 8; ++i)
        p.drawText(QRect(left + 8 + i * 12 - 2, top + 24, 12, 11), Qt::AlignCenter, QString::number(i + 1));
    small.setBold(true);
    p.setFont(small);
    // The label ends 3 pixels left of the body, level with the levers' upper position.
    p.drawText(QRect(left - 24, top + 4, 21, 11), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("ON"));
    return img;
}

} // namespace artwork
