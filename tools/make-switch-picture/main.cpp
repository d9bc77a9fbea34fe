#include <algorithm>
// Draws the switch-bank picture that the program carries as a resource:
//   make-switch-picture OUT.png [--zoom N ZOOMED.png]
// The slots and outlines come from the same geometry that the program
// paints over, so the two always agree. All lettering is a pixel font:
// at six pixels a line no outline font stays legible, and a pixel font
// draws the same on every machine.
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QSet>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include "switchgeometry.h"

using namespace SwitchGeometry;

namespace {

const QColor kBackground(192, 192, 192);
const QColor kBody(255, 255, 255);
const QColor kSlot = QColor::fromRgb(kSlotColour);
const QColor kInk = QColor::fromRgb(kOutlineColour);
const QColor kNavy(0, 0, 128);
const QColor kPrint(255, 255, 255);

using Glyph = std::vector<const char*>;

// Four by five pixels: wide enough to keep 8, B, 0 and D apart.
const std::map<char, Glyph>& font()
{
    static const std::map<char, Glyph> font = {
        {'0', {".##.", "#..#", "#..#", "#..#", ".##."}}, {'1', {"..#.", ".##.", "..#.", "..#.", "..#."}},
        {'2', {".##.", "#..#", "..#.", ".#..", "####"}}, {'3', {"###.", "...#", ".##.", "...#", "###."}},
        {'4', {"..#.", ".##.", "#.#.", "####", "..#."}}, {'5', {"####", "#...", "###.", "...#", "###."}},
        {'6', {".##.", "#...", "###.", "#..#", ".##."}}, {'7', {"####", "...#", "..#.", ".#..", ".#.."}},
        {'8', {".##.", "#..#", ".##.", "#..#", ".##."}}, {'9', {".##.", "#..#", ".###", "...#", ".##."}},
        {'A', {".##.", "#..#", "####", "#..#", "#..#"}}, {'B', {"###.", "#..#", "###.", "#..#", "###."}},
        {'C', {".###", "#...", "#...", "#...", ".###"}}, {'D', {"###.", "#..#", "#..#", "#..#", "###."}},
        {'E', {"####", "#...", "###.", "#...", "####"}}, {'F', {"####", "#...", "###.", "#...", "#..."}},
        {'O', {".##.", "#..#", "#..#", "#..#", ".##."}}, {'N', {"#..#", "##.#", "#.##", "#..#", "#..#"}},
    };
    return font;
}

void drawGlyph(QPainter& painter, char ch, int left, int top, const QColor& colour)
{
    const Glyph& glyph = font().at(ch);
    for (int row = 0; row < static_cast<int>(glyph.size()); ++row)
        for (int col = 0; glyph[static_cast<std::size_t>(row)][col]; ++col)
            if (glyph[static_cast<std::size_t>(row)][col] == '#')
                painter.fillRect(left + col, top + row, 1, 1, colour);
}

void drawBank(QPainter& painter, int position)
{
    const QRect block = outlineRect(position);
    painter.fillRect(block, kInk);
    painter.fillRect(block.adjusted(1, 1, -1, -1), kBody);
    for (int switchNumber = 1; switchNumber <= kSwitchesPerBank; ++switchNumber)
        painter.fillRect(slotRect(position, switchNumber), kSlot);

    const int bx = slotLeft(position);
    const int y0 = firstSlotTop(position);
    // Five-row lettering on the six rows of a slot, sitting on its bottom
    // edge. "ON" is stacked: the column right of the slots is 8 pixels wide,
    // too narrow for two letters side by side with room on either side.
    for (int bit = 0; bit < kSwitchesPerBank; ++bit)
        drawGlyph(painter, static_cast<char>('1' + bit), bx - 6, y0 + 8 * bit + 1, kInk);
    drawGlyph(painter, 'O', bx + 14, y0 + 1, kInk);
    drawGlyph(painter, 'N', bx + 14, y0 + 7, kInk);
}

// Where digit d sits on a rotary switch body 38 x 36: clockwise from 0 at
// the top, five to a side with the corners shared.
QPoint digitTopLeft(int digit)
{
    static const QPoint places[16] = {
        {17, 2},  {24, 2},  {32, 2}, {32, 9}, {32, 16}, {32, 23}, {32, 30}, {24, 30},
        {17, 30}, {10, 30}, {2, 30}, {2, 23}, {2, 16},  {2, 9},   {2, 2},   {10, 2},
    };
    return places[digit];
}

void drawRotary(QPainter& painter, int position)
{
    const QRect body = rotaryRect(position);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(body, kNavy);

    static const char* hex = "0123456789ABCDEF";
    for (int d = 0; d < 16; ++d) {
        const QPoint at = body.topLeft() + digitTopLeft(d);
        drawGlyph(painter, hex[d], at.x(), at.y(), kPrint);
    }

    // Knob and arrow, smooth-edged: they are the only curves.
    const QPointF centre(body.left() + 19.0, body.top() + 18.5);
    const QPointF digitCentre = QPointF(body.topLeft() + digitTopLeft(position)) + QPointF(2.0, 2.5);
    const QPointF d = digitCentre - centre;
    const double length = std::hypot(d.x(), d.y());
    const QPointF u = d / length;
    const QPointF n(-u.y(), u.x());
    const double radius = 8.0;

    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(96, 96, 128));
    painter.drawEllipse(centre, radius + 1.0, radius + 1.0);
    painter.setBrush(kBody);
    painter.drawEllipse(centre, radius, radius);

    QPainterPath arrow;
    const QPointF tip = centre + u * (radius - 1.0);
    const QPointF neck = centre + u * (radius - 5.0);
    const QPointF tail = centre - u * (radius - 2.0);
    arrow.moveTo(tip);
    arrow.lineTo(neck + n * 3.2);
    arrow.lineTo(neck + n * 1.1);
    arrow.lineTo(tail + n * 1.1);
    arrow.lineTo(tail - n * 1.1);
    arrow.lineTo(neck - n * 1.1);
    arrow.lineTo(neck - n * 3.2);
    arrow.closeSubpath();
    painter.setBrush(kNavy);
    painter.drawPath(arrow);
    painter.setBrush(Qt::NoBrush);
}

} // namespace

QImage palettedCopy(const QImage& image)
{
    QList<QRgb> table;
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (!seen.contains(line[x] | 0xFF000000u)) {
                seen.insert(line[x] | 0xFF000000u);
                table << (line[x] | 0xFF000000u);
            }
    }
    if (table.size() > 256)
        return image;
    std::sort(table.begin(), table.end());
    QImage indexed(image.size(), QImage::Format_Indexed8);
    indexed.setColorTable(table);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* out = indexed.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            out[x] =
                static_cast<uchar>(std::lower_bound(table.begin(), table.end(), line[x] | 0xFF000000u) - table.begin());
    }
    return indexed;
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 && !(args.size() == 5 && args[2] == QLatin1String("--zoom"))) {
        std::fprintf(stderr, "usage: make-switch-picture OUT.png [--zoom N ZOOMED.png]\n");
        return 1;
    }

    QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    image.fill(kBackground);
    {
        QPainter painter(&image);
        for (int p = 0; p < kBanks; ++p) {
            drawBank(painter, p);
            drawRotary(painter, p);
        }
    }
    // The artwork has fewer than 256 colours: stored with a palette it
    // decodes several times faster at start-up, pixel for pixel the same.
    if (!palettedCopy(image).save(args[1], "PNG")) {
        std::fprintf(stderr, "make-switch-picture: cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    if (args.size() == 5) {
        const int zoom = args[3].toInt();
        const QImage big = image.scaled(image.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (zoom < 1 || !big.save(args[4], "PNG")) {
            std::fprintf(stderr, "make-switch-picture: cannot write %s\n", qPrintable(args[4]));
            return 1;
        }
    }
    return 0;
}
