#include <QtTest>

#include <cmath>

#include "bankpicture.h"
#include "switchgeometry.h"
#include "switchbank.h"
#include "switchpicture.h"

Q_DECLARE_METATYPE(Qt::MouseButton)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)
Q_DECLARE_METATYPE(SwitchBank)

class TestSwitchPicture : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void size()
    {
        SwitchPicture w;
        QCOMPARE(w.sizeHint(), QSize(470, 275));
        QCOMPARE(w.minimumSize(), QSize(470, 275));
        QCOMPARE(w.maximumSize(), QSize(470, 275));
    }

    // The picture is shown pixel for pixel from the widget's top-left
    // corner with the banks drawn in, and new banks replace the old ones on
    // screen.
    void showsTheBanksUnscaled()
    {
        SwitchBank switches{};
        switches[1] = 0x02;
        switches[15] = 0x81;
        SwitchBank shown{};
        shown[15] = 0x80;
        SwitchPicture w;
        w.setBanks(switches, shown);
        QCOMPARE(w.switches(), switches);
        QImage expected = loadSwitchPicture();
        paintBanks(expected, switches, shown);
        QCOMPARE(w.image(), expected);
        QCOMPARE(w.grab().toImage().convertToFormat(QImage::Format_RGB32), expected);

        w.setBanks(shown, shown);
        expected = loadSwitchPicture();
        paintBanks(expected, shown, shown);
        QCOMPARE(w.grab().toImage().convertToFormat(QImage::Format_RGB32), expected);
    }

    void hitAreaMatchesTheDrawnSlot_data()
    {
        QTest::addColumn<qreal>("scale");
        for (const qreal scale : {1.0, 1.25, 1.5, 2.0, 3.0})
            QTest::newRow(qPrintable(QStringLiteral("scale %1").arg(scale))) << scale;
    }

    // Across the edges of every slot, screen pixel by screen pixel: a pixel
    // drawn as slot hits that switch, a pixel drawn as the white body around
    // it hits none. The position a
    // click reports is the screen pixel divided by the scale, rounded half
    // up to a whole logical pixel, as Qt hands it over. Pixels the filter
    // blends at fractional scales are not judged.
    void hitAreaMatchesTheDrawnSlot()
    {
        QFETCH(qreal, scale);
        using namespace SwitchGeometry;
        SwitchPicture w;
        w.setBanks(SwitchBank{}, SwitchBank{}); // every lever OFF, on the left
        QImage screen(QSize(qCeil(kPictureWidth * scale), qCeil(kPictureHeight * scale)), QImage::Format_RGB32);
        screen.setDevicePixelRatio(scale);
        screen.fill(Qt::magenta);
        w.render(&screen);
        const auto hitBy = [&](int x, int y) {
            const QPoint logical(int(std::floor(x / scale + 0.5)), int(std::floor(y / scale + 0.5)));
            return switchAt(logical);
        };
        const QRgb grey = kSlotColour, white = 0xFFFFFFFF;
        int judged = 0;
        for (int p = 0; p < kBanks; ++p) {
            for (int n = 1; n <= kSwitchesPerBank; ++n) {
                const QRect slot = slotRect(p, n);
                const int midY = int((slot.top() + slot.height() / 2) * scale);
                const int greyX = int((slot.right() - 1) * scale); // right of the OFF lever
                // A row across the right edge and columns across the top
                // and bottom edges of the grey part; a row across the left
                // edge, where the lever's white must not count as body.
                QList<std::pair<QPoint, bool>> across;
                for (int d = -3; d < 3; ++d) {
                    across << std::pair(QPoint(int(slot.left() * scale) + d, midY), false)
                           << std::pair(QPoint(int((slot.right() + 1) * scale) + d, midY), true)
                           << std::pair(QPoint(greyX, int(slot.top() * scale) + d), true)
                           << std::pair(QPoint(greyX, int((slot.bottom() + 1) * scale) + d), true);
                }
                for (const auto& [at, whiteIsBody] : std::as_const(across)) {
                    const QRgb drawn = screen.pixel(at) | 0xFF000000;
                    const std::optional<SwitchSpot> hit = hitBy(at.x(), at.y());
                    const QString where =
                        QStringLiteral("screen pixel %1,%2 by slot %3/%4").arg(at.x()).arg(at.y()).arg(p).arg(n);
                    if (drawn == grey) {
                        // This slot's grey, or a neighbour's across the gap:
                        // the switch hit is the one drawn there, give or
                        // take the one screen pixel the drawing may move.
                        QVERIFY2(hit, qPrintable(where + QStringLiteral(" misses")));
                        const QRectF hitSlot = QRectF(slotRect(hit->position, hit->switchNumber));
                        const QRectF onScreen(hitSlot.topLeft() * scale, hitSlot.size() * scale);
                        QVERIFY2(onScreen.adjusted(-1, -1, 1, 1).contains(QPointF(at) + QPointF(0.5, 0.5)),
                                 qPrintable(where + QStringLiteral(" hits another switch")));
                        ++judged;
                    } else if (drawn == white && whiteIsBody) {
                        QVERIFY2(!hit, qPrintable(where + QStringLiteral(" hits")));
                        ++judged;
                    }
                }
            }
        }
        QVERIFY(judged > 128 * 12);
    }

    void releaseReportsTheSwitchHit_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("position"); // -1: no switch hit
        QTest::addColumn<int>("switchNumber");
        QTest::newRow("left, no modifier") << Qt::LeftButton << Qt::KeyboardModifiers() << QPoint(18, 7) << 0 << 1;
        QTest::newRow("right, no modifier")
            << Qt::RightButton << Qt::KeyboardModifiers() << QPoint(438, 213) << 15 << 8;
        QTest::newRow("left with shift") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << QPoint(78, 15)
                                         << 1 << 2;
        QTest::newRow("right with control and alt")
            << Qt::RightButton << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier) << QPoint(18, 157) << 8
            << 1;
        QTest::newRow("middle with shift, on the background")
            << Qt::MiddleButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << QPoint(0, 274) << -1 << 0;
        QTest::newRow("left, between two slots")
            << Qt::LeftButton << Qt::KeyboardModifiers() << QPoint(18, 13) << -1 << 0;
    }

    // Only the release counts, at the release point, whatever the press,
    // the button or the modifiers; the picture names the switch it hit and
    // leaves flipping it to its owner.
    void releaseReportsTheSwitchHit()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QPoint, at);
        QFETCH(int, position);
        QFETCH(int, switchNumber);
        SwitchPicture w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy toggled(&w, &SwitchPicture::switchToggled);
        QSignalSpy missed(&w, &SwitchPicture::releasedOffSwitches);
        QTest::mousePress(&w, button, modifiers, QPoint(200, 120));
        QCOMPARE(toggled.count() + missed.count(), 0);
        QTest::mouseRelease(&w, button, modifiers, at);
        if (position < 0) {
            QCOMPARE(toggled.count(), 0);
            QCOMPARE(missed.count(), 1);
        } else {
            QCOMPARE(missed.count(), 0);
            QCOMPARE(toggled.count(), 1);
            QCOMPARE(toggled.at(0).at(0).toInt(), position);
            QCOMPARE(toggled.at(0).at(1).toInt(), switchNumber);
            QCOMPARE(w.currentPosition(), position);
            QCOMPARE(w.currentSwitch(), switchNumber);
        }
        QCOMPARE(w.switches(), SwitchBank{});
    }

    // Space reports the current switch as a click on it would.
    void spaceTogglesTheCurrentSwitch()
    {
        SwitchPicture w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.setFocus();
        w.setCurrent(12, 8);
        QSignalSpy toggled(&w, &SwitchPicture::switchToggled);
        QTest::keyClick(&w, Qt::Key_Space);
        QCOMPARE(toggled.count(), 1);
        QCOMPARE(toggled.at(0).at(0).toInt(), 12);
        QCOMPARE(toggled.at(0).at(1).toInt(), 8);
    }
};

QTEST_MAIN(TestSwitchPicture)
#include "test_switchpicture.moc"
