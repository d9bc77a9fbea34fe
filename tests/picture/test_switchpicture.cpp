#include <QtTest>

#include "bankpicture.h"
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
