/*
 * Checks the stored switch picture, what paintBanks draws over it, and which switch
 * SwitchGeometry::switchAt finds at a point. The small geometry helpers divide a bank into
 * outline, surrounding band, slots and body, and expected() uses them to work out the right colour
 * of a pixel without calling the painter. initTestCase loads the picture into a member that the
 * later tests read or copy before painting, so it stays as loaded.
 */
#include <QtTest>

#include "bankgeometry.h"
#include "bankpicture.h"
#include "contrast.h"
#include "switchgeometry.h"
#include "configuration.h"
#include "switchbank.h"

Q_DECLARE_METATYPE(SwitchBank)

namespace {

// Left column of bank p's slots, from which the offsets below are counted. With y0 it gives the
// top-left pixel of switch 1, which is (18, 7) for bank 0.
int bx(int p)
{
    return bankLeft(p);
}
int y0(int p)
{
    return bankTop(p);
}

// All four edges belong to the block, so its width is right - left + 1.
bool inBlock(int x, int y, int left, int top, int right, int bottom)
{
    return x >= left && x <= right && y >= top && y <= bottom;
}

// The outline is one pixel thick on a block 30 wide and 69 high; for bank 0 it runs from (9, 3) to
// (38, 71).
bool onOutline(int p, int x, int y)
{
    const int l = bx(p) - 9, t = y0(p) - 4, r = bx(p) + 20, b = y0(p) + 64;
    return inBlock(x, y, l, t, r, b) && (x == l || x == r || y == t || y == b);
}

// The two rows of panel around the outline, which a changed bank's outline
// takes too.
bool aroundOutline(int p, int x, int y)
{
    const int l = bx(p) - 9, t = y0(p) - 4, r = bx(p) + 20, b = y0(p) + 64;
    return inBlock(x, y, l - 2, t - 2, r + 2, b + 2) && !inBlock(x, y, l, t, r, b);
}

// Starts one pixel in from the outline, so the two together fill the bank's block without a gap.
// The slots lie in here too, so a caller that treats them differently must ask slotAt first.
bool insideOutline(int p, int x, int y)
{
    return inBlock(x, y, bx(p) - 8, y0(p) - 3, bx(p) + 19, y0(p) + 63);
}

// The switch bit whose slot holds (x, y) in bank p, or -1.
int slotAt(int p, int x, int y)
{
    if (x < bx(p) || x > bx(p) + 11)
        return -1;
    // Slots are 12 pixels wide and 6 high, one every 8 rows, which leaves two rows between them.
    // In bank 0, row 12 is still bit 0, rows 13 and 14 give -1, and row 15 starts bit 1.
    for (int j = 0; j < 8; ++j)
        if (y >= y0(p) + 8 * j && y <= y0(p) + 8 * j + 5)
            return j;
    return -1;
}

const QRgb kGrey = qRgb(128, 128, 128);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);
// Taken from SwitchGeometry, so a new colour there is followed here; flipAndFlipBack still holds
// it to a contrast of 3:1.
const QRgb kChanged = SwitchGeometry::kChangedColour;
const QRgb kBackground = qRgb(192, 192, 192);

// What (x, y) must show after drawing `switches` against `shown` over `asset`.
QRgb expected(const QImage& asset, const SwitchBank& switches, const SwitchBank& shown, int x, int y)
{
    for (int p = 0; p < 16; ++p) {
        const unsigned word = switches[p] & 0xFFu;
        // Only the low eight bits have switches. A word of 0xFF07 against 0x0007 therefore counts
        // as unchanged, and the outline stays black.
        const unsigned differs = (switches[p] ^ shown[p]) & 0xFFu;
        if (onOutline(p, x, y))
            return differs ? kChanged : kBlack;
        if (aroundOutline(p, x, y))
            return differs ? kChanged : kBackground;
        const int j = slotAt(p, x, y);
        if (j < 0)
            continue;
        // The lever is 8 pixels wide in a slot of 12: OFF covers columns 0 to 7 and ON covers 4 to
        // 11, leaving four grey columns on the other side. For bank 0 an ON lever spans x = 22 to
        // 29.
        const int leverLeft = ((word >> j) & 1u) ? bx(p) + 4 : bx(p);
        const int top = y0(p) + 8 * j;
        if (x < leverLeft || x > leverLeft + 7)
            return kGrey;
        // A black edge one pixel wide leaves a face of 6 by 4 pixels, and the face alone carries
        // the colour of a changed switch.
        const bool edge = x == leverLeft || x == leverLeft + 7 || y == top || y == top + 5;
        if (edge)
            return kBlack;
        return ((differs >> j) & 1u) ? kChanged : kWhite;
    }
    // Whatever is not outline, band or slot must still be the stored picture, so painting may not
    // touch the lettering or the rotary switches.
    return asset.pixel(x, y);
}

// Every pixel of the picture; names the first one that is wrong.
void compareAll(const QImage& image, const QImage& asset, const SwitchBank& switches, const SwitchBank& shown)
{
    // Sizes are compared first because expected() reads the asset at the image's coordinates. A
    // failure here returns from this helper but not from its caller, so the call belongs at the
    // end of a test.
    QCOMPARE(image.size(), asset.size());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb want = expected(asset, switches, shown, x, y);
            const QRgb got = image.pixel(x, y);
            if (got != want)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, want %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(QColor(got).name(), QColor(want).name())));
        }
}

SwitchBank defaultBank()
{
    Configuration c;
    LoadDefaults(c);
    return SetSwitches(c);
}

// Each pair is a position and a bit counted from 0: {12, 7} is switch 8 of bank 12 and turns its
// default 0xC0 into 0x40. The bank is a copy, and the same pair given twice cancels out.
SwitchBank flipped(SwitchBank bank, std::initializer_list<std::pair<int, int>> flips)
{
    for (auto [position, bit] : flips)
        bank[position] ^= static_cast<std::uint16_t>(1u << bit);
    return bank;
}

QPoint leverOfBit(int p, int bit, bool on)
{
    // Bits count from 0 but leverInside counts switches from 1.
    return leverInside(p, bit + 1, on);
}

} // namespace

class TestBankPicture : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        asset = loadSwitchPicture();
        // When this fails, QtTest runs none of the test functions, so they can rely on a loaded
        // picture.
        QVERIFY(!asset.isNull());
    }

    void assetFormat()
    {
        QCOMPARE(asset.size(), QSize(470, 275));
        // In this format pixel() reports full alpha, as the qRgb constants have, so colours can be
        // compared directly.
        QCOMPARE(asset.format(), QImage::Format_RGB32);
    }

    // The stored picture itself must have the slots and outlines where the
    // levers are drawn, and its artwork must keep clear of them: a letter
    // touching a slot or an outline would be cut by the lever or outline
    // colours.
    void assetGeometry()
    {
        for (int y = 0; y < asset.height(); ++y)
            for (int x = 0; x < asset.width(); ++x) {
                const QRgb c = asset.pixel(x, y);
                for (int p = 0; p < 16; ++p) {
                    // The order of the checks matters: slot pixels also count as inside the
                    // outline, and would fail there as neither white nor black.
                    if (onOutline(p, x, y)) {
                        if (c != kBlack)
                            QFAIL(qPrintable(QStringLiteral("outline pixel (%1, %2) is not black").arg(x).arg(y)));
                    } else if (aroundOutline(p, x, y)) {
                        if (c != kBackground)
                            QFAIL(qPrintable(QStringLiteral("panel pixel (%1, %2) is not grey").arg(x).arg(y)));
                    } else if (slotAt(p, x, y) >= 0) {
                        if (c != kGrey)
                            QFAIL(qPrintable(QStringLiteral("slot pixel (%1, %2) is not grey").arg(x).arg(y)));
                    } else if (insideOutline(p, x, y)) {
                        if (c != kWhite && c != kBlack)
                            QFAIL(qPrintable(
                                QStringLiteral("body pixel (%1, %2) is neither white nor lettering").arg(x).arg(y)));
                        // The outermost layer of the body, the pixels that touch the outline. They
                        // must be white, as must the neighbours of a slot, diagonal ones included.
                        const bool ringOfOutline = !inBlock(x, y, bx(p) - 7, y0(p) - 2, bx(p) + 18, y0(p) + 62);
                        bool nextToSlot = false;
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx)
                                nextToSlot = nextToSlot || slotAt(p, x + dx, y + dy) >= 0;
                        if ((ringOfOutline || nextToSlot) && c != kWhite)
                            QFAIL(qPrintable(
                                QStringLiteral("lettering at (%1, %2) touches a slot or the outline").arg(x).arg(y)));
                    }
                }
            }
    }

    void assetLettering()
    {
        // Looks for a single black pixel and does not judge shapes. The blocks searched below
        // begin or end just inside the outline, whose own black would otherwise pass for
        // lettering.
        auto hasInk = [this](int left, int top, int right, int bottom) {
            for (int y = top; y <= bottom; ++y)
                for (int x = left; x <= right; ++x)
                    if (asset.pixel(x, y) == kBlack)
                        return true;
            return false;
        };
        for (int p = 0; p < 16; ++p) {
            for (int j = 0; j < 8; ++j)
                QVERIFY2(hasInk(bx(p) - 8, y0(p) + 8 * j, bx(p) - 1, y0(p) + 8 * j + 5),
                         qPrintable(QStringLiteral("no number left of bank %1 switch %2").arg(p).arg(j + 1)));
            QVERIFY2(hasInk(bx(p) + 12, y0(p) - 3, bx(p) + 19, y0(p) + 13),
                     qPrintable(QStringLiteral("no ON legend at the top right of bank %1").arg(p)));
        }
    }

    // Outside the banks there is only background and the rotary switches,
    // each within its 38 x 36 pixels under its own bank.
    void assetRotarySwitches()
    {
        for (int y = 0; y < asset.height(); ++y)
            for (int x = 0; x < asset.width(); ++x) {
                bool inBank = false, inRotary = false;
                for (int p = 0; p < 16; ++p) {
                    inBank = inBank || inBlock(x, y, bx(p) - 9, y0(p) - 4, bx(p) + 20, y0(p) + 64);
                    // For bank 0 this is the block from (5, 80) to (42, 115).
                    inRotary = inRotary || inBlock(x, y, bx(p) - 13, y0(p) + 73, bx(p) + 24, y0(p) + 108);
                }
                if (!inBank && !inRotary && asset.pixel(x, y) != kBackground)
                    QFAIL(qPrintable(
                        QStringLiteral("(%1, %2) outside banks and rotary switches is not background").arg(x).arg(y)));
            }
        for (int p = 0; p < 16; ++p) {
            int navy = 0;
            for (int y = y0(p) + 73; y <= y0(p) + 108; ++y)
                for (int x = bx(p) - 13; x <= bx(p) + 24; ++x)
                    navy += asset.pixel(x, y) == qRgb(0, 0, 128);
            // More than half of the 1368 pixels must be navy, which leaves room for the other
            // colours of the drawing.
            QVERIFY2(navy > 38 * 36 / 2, qPrintable(QStringLiteral("rotary switch %1 is not navy").arg(p)));
        }
    }

    void paintEveryPixel_data()
    {
        QTest::addColumn<SwitchBank>("switches");
        QTest::addColumn<SwitchBank>("shown");
        const SwitchBank defaults = defaultBank();
        SwitchBank allOn;
        allOn.fill(0xFF);
        SwitchBank highBits = defaults;
        // Sets bits that have no switch; the row using this bank expects the same picture as plain
        // defaults.
        for (auto& w : highBits)
            w |= 0xFF00;

        QTest::newRow("defaults as shown") << defaults << defaults;
        // Covers both directions: bits 0 and 1 of bank 1 and bit 7 of bank 12 are on by default
        // and go off, while the flips in banks 0, 8 and 15 turn switches on.
        QTest::newRow("defaults with flips in banks 0, 1, 8, 12 and 15")
            << flipped(defaults, {{0, 0}, {1, 0}, {1, 1}, {8, 0}, {12, 7}, {15, 7}}) << defaults;
        QTest::newRow("all on against all off") << allOn << SwitchBank{};
        QTest::newRow("all off against all on") << SwitchBank{} << allOn;
        QTest::newRow("bits above switch 8 neither show nor mark") << highBits << defaults;
    }

    void paintEveryPixel()
    {
        QFETCH(SwitchBank, switches);
        QFETCH(SwitchBank, shown);
        // QImage copies on write, so painting the copy leaves the asset clean for the comparison
        // and for later tests.
        QImage image = asset;
        paintBanks(image, switches, shown);
        compareAll(image, asset, switches, shown);
    }

    // Each drawing covers whatever the one before left.
    void paintOverAnEarlierPicture()
    {
        SwitchBank allOn;
        allOn.fill(0xFF);
        QImage image = asset;
        // Leaves red outlines, red bands and levers on the right wherever the defaults want black,
        // background and left, so the second drawing has to restore all three.
        paintBanks(image, allOn, SwitchBank{});
        const SwitchBank defaults = defaultBank();
        paintBanks(image, defaults, defaults);
        compareAll(image, asset, defaults, defaults);
    }

    void flipAndFlipBack()
    {
        const SwitchBank shown = defaultBank();
        SwitchBank switches = shown;
        QImage image = asset;
        paintBanks(image, switches, shown);
        const QImage fresh = image;
        // A point on the left edge of bank 4's outline, clear of the corners.
        const QPoint outline(bx(4) - 9, y0(4) + 30);
        QCOMPARE(image.pixel(outline), kBlack);

        // Bank 4 switch 3 is OFF by default: flipped, its lever moves right
        // and turns red, and so does the outline.
        switches[4] ^= 1u << 2;
        paintBanks(image, switches, shown);
        QCOMPARE(image.pixel(leverOfBit(4, 2, true)), kChanged);
        // Column 1 of the slot lies under the face of an OFF lever, so grey here shows that the
        // lever has moved and not merely changed colour.
        QCOMPARE(image.pixel(bx(4) + 1, y0(4) + 18), kGrey);
        QCOMPARE(image.pixel(outline), kChanged);
        // Seen without its colour too: three pixels wide, not one, and at
        // least 3:1 against the panel, the bank and an unchanged lever.
        QCOMPARE(image.pixel(outline - QPoint(2, 0)), kChanged);
        // Red fills the outline column and the two beside it, and must stop there.
        QCOMPARE(image.pixel(outline - QPoint(3, 0)), kBackground);
        for (QRgb next : {kBackground, kWhite})
            QVERIFY(contrast(QColor::fromRgb(kChanged), QColor::fromRgb(next)) >= 3.0);

        // A second flipped switch in the bank keeps the outline red when
        // the first goes back.
        switches[4] ^= 1u << 5;
        paintBanks(image, switches, shown);
        switches[4] ^= 1u << 2;
        paintBanks(image, switches, shown);
        QCOMPARE(image.pixel(leverOfBit(4, 2, false)), kWhite);
        QCOMPARE(image.pixel(leverOfBit(4, 5, true)), kChanged);
        QCOMPARE(image.pixel(outline), kChanged);

        switches[4] ^= 1u << 5;
        paintBanks(image, switches, shown);
        QCOMPARE(image.pixel(outline), kBlack);
        // The whole picture has to match, which also covers the band and the levers not sampled
        // above.
        QCOMPARE(image, fresh);
    }

    void paintNullImageIsHarmless()
    {
        QImage none;
        // The two banks differ, so there would be changes to mark; the image must still stay null.
        paintBanks(none, defaultBank(), SwitchBank{});
        QVERIFY(none.isNull());
    }

    void hitTest_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("position"); // -1: nothing hit
        QTest::addColumn<int>("switchNumber");
        // The points are written as plain numbers and not taken from the geometry helpers, so a
        // shifted layout fails here even if the helpers shift with it. The slot covers x = 18 to
        // 29 and y = 7 to 12.
        QTest::newRow("bank 0 switch 1, top-left pixel") << QPoint(18, 7) << 0 << 1;
        QTest::newRow("bank 0 switch 1, bottom-right pixel") << QPoint(29, 12) << 0 << 1;
        QTest::newRow("bank 1 switch 2") << QPoint(78, 15) << 1 << 2;
        QTest::newRow("bank 15 switch 8") << QPoint(438, 213) << 15 << 8;
        QTest::newRow("bank 15 switch 8, bottom-right pixel") << QPoint(449, 218) << 15 << 8;
        QTest::newRow("bank 8 switch 1") << QPoint(18, 157) << 8 << 1;
        // This row and those after it, down to the one below bank 15, sit one pixel beyond a
        // slot's edge, where an off-by-one bound would show.
        QTest::newRow("right of the slot") << QPoint(30, 7) << -1 << 0;
        QTest::newRow("left of the slot") << QPoint(17, 7) << -1 << 0;
        QTest::newRow("gap between switches 1 and 2") << QPoint(18, 13) << -1 << 0;
        QTest::newRow("above switch 1") << QPoint(18, 6) << -1 << 0;
        QTest::newRow("below bank 15 switch 8") << QPoint(449, 219) << -1 << 0;
        QTest::newRow("rotary switch") << QPoint(24, 97) << -1 << 0;
        QTest::newRow("outside the picture") << QPoint(-1, -1) << -1 << 0;
    }

    void hitTest()
    {
        QFETCH(QPoint, at);
        QFETCH(int, position);
        QFETCH(int, switchNumber);
        const std::optional<SwitchGeometry::SwitchSpot> hit = SwitchGeometry::switchAt(at);
        if (position < 0) {
            // The -1 belongs to the table; switchAt reports a miss as an empty optional.
            QVERIFY(!hit);
            return;
        }
        QVERIFY(hit);
        QCOMPARE(hit->position, position);
        QCOMPARE(hit->switchNumber, switchNumber);
    }

    // Every pixel of the picture: a hit exactly on the slots' pixels.
    void hitTestCoversExactlyTheSlots()
    {
        int hits = 0;
        // Goes two pixels past each side of the 470 by 275 picture, where nothing may be hit.
        for (int y = -2; y < 277; ++y)
            for (int x = -2; x < 472; ++x) {
                std::optional<SwitchGeometry::SwitchSpot> want;
                for (int p = 0; p < 16 && !want; ++p)
                    if (const int j = slotAt(p, x, y); j >= 0)
                        want = SwitchGeometry::SwitchSpot{p, j + 1};
                const std::optional<SwitchGeometry::SwitchSpot> got = SwitchGeometry::switchAt(QPoint(x, y));
                // Comparing optionals covers a missing or surplus hit as well as a wrong bank or
                // switch number.
                if (got != want)
                    QFAIL(qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
                hits += got.has_value();
            }
        // 16 banks of 8 slots with 12 by 6 pixels make 9216. As each hit already agreed with
        // slotAt, the total shows that the slots neither overlap nor run off the scanned area.
        QCOMPARE(hits, 16 * 8 * 12 * 6);
    }

private:
    QImage asset;
};

QTEST_MAIN(TestBankPicture)
#include "test_bankpicture.moc"
