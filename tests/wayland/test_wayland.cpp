// The window, its dialogs and the picture as a Wayland client: run under a
// headless Weston (tests/wayland/under-weston), natively, not through
// XWayland.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include "qtdesktop.h"
#include "windowfixture.h"
#include "xrom7ka.h"

class TestWayland : public QObject {
    Q_OBJECT

    WindowFixture w;

private slots:
    void initTestCase()
    {
        // Native: Qt's own Wayland plugin, and no X display to fall back on.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        QVERIFY(qEnvironmentVariableIsEmpty("DISPLAY"));
    }

    void init() { QVERIFY(w.startWindow()); }
    void cleanup() { w.stopWindow(); }

    void windowKeepsItsSize()
    {
        // The compositor's configure must not resize the fixed window.
        QCOMPARE(w.form->size(), w.form->minimumSize());
        QCOMPARE(w.form->size(), w.form->maximumSize());
        QCOMPARE(w.form->windowHandle()->size(), w.form->size());
        QVERIFY(w.form->windowTitle().endsWith(QStringLiteral("UNTITLED.OM7")));
    }

    void pictureIsDrawn()
    {
        SwitchPicture* picture = w.picture();
        QVERIFY(picture->isVisible());
        const QImage shown = picture->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage drawn = picture->image().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), drawn.size());
        QCOMPARE(shown, drawn);
    }

    void dialogsComeUpOverTheWindow()
    {
        // The about box: a window of its own, tied to the main window so that
        // the compositor keeps it above and places it with it.
        TAboutBox about(w.form.get());
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QCOMPARE(about.windowHandle()->transientParent(), w.form->windowHandle());
        QVERIFY(!about.grab().toImage().isNull());
        about.close();

        // A message box of the real desktop, as a failed read shows it.
        QtDesktop desktop;
        bool exposed = false;
        QWindow* parent = nullptr;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            exposed = QTest::qWaitForWindowExposed(box);
            parent = box->windowHandle()->transientParent();
            box->button(QMessageBox::Ok)->click();
        });
        QTimer::singleShot(10000, this, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                box->close();
        });
        desktop.message(w.form.get(), QStringLiteral("Error reading file"), QMessageBox::Critical, QMessageBox::Ok);
        QVERIFY(exposed);
        QCOMPARE(parent, w.form->windowHandle());
    }
};

QTEST_MAIN(TestWayland)
#include "test_wayland.moc"
