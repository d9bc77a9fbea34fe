#include <QtTest>

#include "switchpicture.h"

Q_DECLARE_METATYPE(Qt::MouseButton)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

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
    // corner, and a new image replaces the old one on screen.
    void showsTheImageUnscaled()
    {
        QImage image(470, 275, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x % 256, y, (x * 7 + y) % 256));
        SwitchPicture w;
        w.setImage(image);
        QCOMPARE(w.grab().toImage().convertToFormat(QImage::Format_RGB32), image);

        image.fill(qRgb(255, 0, 0));
        w.setImage(image);
        QCOMPARE(w.grab().toImage().convertToFormat(QImage::Format_RGB32), image);
    }

    void releasedReportsEveryButton_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QPoint>("at");
        QTest::newRow("left, no modifier") << Qt::LeftButton << Qt::KeyboardModifiers() << QPoint(18, 7);
        QTest::newRow("right, no modifier") << Qt::RightButton << Qt::KeyboardModifiers() << QPoint(438, 213);
        QTest::newRow("left with shift") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                         << QPoint(78, 15);
        QTest::newRow("right with control and alt")
            << Qt::RightButton << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier) << QPoint(18, 157);
        QTest::newRow("middle with shift, on the background")
            << Qt::MiddleButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << QPoint(0, 274);
    }

    // Only the release counts, at the release point, whatever the press.
    void releasedReportsEveryButton()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QPoint, at);
        SwitchPicture w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy spy(&w, &SwitchPicture::released);
        QTest::mousePress(&w, button, modifiers, QPoint(200, 120));
        QCOMPARE(spy.count(), 0);
        QTest::mouseRelease(&w, button, modifiers, at);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toPoint(), at);
        QCOMPARE(spy.at(0).at(1).value<Qt::MouseButton>(), button);
        QCOMPARE(spy.at(0).at(2).value<Qt::KeyboardModifiers>(), modifiers);
    }
};

QTEST_MAIN(TestSwitchPicture)
#include "test_switchpicture.moc"
