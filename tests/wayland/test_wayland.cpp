// The window, its dialogs and the picture as a Wayland client: run under a
// headless Weston (tests/wayland/under-weston), natively, not through
// XWayland.
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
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

    // The compositor's output, by Weston's screenshooter (its debug
    // protocol: under-weston --screenshots).
    static QImage screenshot()
    {
        QTemporaryDir dir;
        QProcess shooter;
        shooter.setWorkingDirectory(dir.path());
        shooter.start(QStringLiteral("weston-screenshooter"), {});
        if (!shooter.waitForFinished(10000) || shooter.exitCode() != 0)
            return {};
        const QStringList shots = QDir(dir.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
        if (shots.isEmpty())
            return {};
        return QImage(dir.filePath(shots.constFirst())).convertToFormat(QImage::Format_RGB32);
    }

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

    // Weston draws no title bars: Qt draws them, and the whole title shows,
    // centred over the window and clear of the buttons (it was cut off at
    // the minimize button: "...UNTITLE").
    void titleShowsWhole()
    {
        const int width = w.form->frameGeometry().width();
        QCOMPARE(width, w.form->width() + 2 * 3); // Qt's title bar: a 3 pixel frame
        // The title's room: after the 22 pixel icon, up to 5 pixels before
        // the minimize button (three 18 pixel buttons, 5 apart, 8 from the
        // right edge).
        const int roomLeft = 35;
        const int roomRight = width - 3 * 18 - 2 * 5 - 8 - 5;
        const QRgb background = QGuiApplication::palette().color(QPalette::Active, QPalette::Window).rgb();
        int inkLeft = -1;
        int inkRight = -1;
        for (int attempt = 0; attempt < 30 && inkLeft < 0; ++attempt) {
            QTest::qWait(100);
            const QImage screen = screenshot();
            QVERIFY(!screen.isNull());
            // The title bar's top rows: a run of its colour as wide as the
            // window, less the rounded corners.
            for (int y = 0; y < screen.height() - 30 && inkLeft < 0; ++y) {
                const QRgb* row = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
                int left = -1;
                for (int x = 0; x <= screen.width(); ++x) {
                    if (x < screen.width() && row[x] == background) {
                        if (left < 0)
                            left = x;
                        continue;
                    }
                    if (left >= 0 && x - left >= width - 8 && x - left <= width) {
                        const int windowLeft = left - (width - (x - left)) / 2;
                        for (int ty = y; ty < y + 26; ++ty)
                            for (int tx = windowLeft + roomLeft; tx <= windowLeft + roomRight; ++tx) {
                                const QColor c = screen.pixelColor(tx, ty);
                                const QColor b = QColor::fromRgb(background);
                                if (std::abs(c.red() - b.red()) + std::abs(c.green() - b.green()) +
                                        std::abs(c.blue() - b.blue()) >
                                    60) {
                                    inkLeft = inkLeft < 0 ? tx - windowLeft : std::min(inkLeft, tx - windowLeft);
                                    inkRight = std::max(inkRight, tx - windowLeft);
                                }
                            }
                        break;
                    }
                    left = -1;
                }
            }
        }
        QVERIFY2(inkLeft >= 0, "no title bar with a title found");
        const QString where = QStringLiteral("title from %1 to %2 of %3, room up to %4")
                                  .arg(inkLeft)
                                  .arg(inkRight)
                                  .arg(width)
                                  .arg(roomRight);
        QVERIFY2(inkRight <= roomRight - 3, qPrintable(where));
        QVERIFY2(std::abs(inkLeft - (width - 1 - inkRight)) <= 6, qPrintable(where));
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
