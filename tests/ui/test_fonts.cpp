// The window keeps its fixed faces and places whatever the desktop's font,
// and the switch picture keeps its shape on scaled screens.
#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QStyle>
#include <QStyleFactory>
#include <QToolButton>
#include <QTreeView>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolTip>
#include <QStaticText>
#include <QStyleOptionGroupBox>
#include <QScopeGuard>
#include <QtTest>

#include "helpviewer.h"
#include "programstyle.h"
#include "qtdesktop.h"
#include "switchpicture.h"
#include "windowfixture.h"
#include "xrom7ka.h"

namespace {

struct Placed {
    QString name;
    QRect geometry;
    int pixelSize;
    bool operator==(const Placed&) const = default;
};

QList<Placed> layout(const TMainForm& form)
{
    QList<Placed> placed;
    for (const QWidget* w : form.findChildren<QWidget*>())
        if (!w->isWindow() && !w->objectName().isEmpty() && !w->objectName().startsWith(u"qt_"))
            placed.push_back({w->objectName(), w->geometry(), w->font().pixelSize()});
    return placed;
}

// The pixel of the picture that a screen pixel shows at a whole scale.
// Every picture pixel a sharp block of scale x scale screen pixels. The
// blocks start `shift` screen pixels up and left of the corner, where Qt's
// rounded pointer positions put each picture pixel; the strip they leave at
// the right and bottom edges has the picture's corner colour.
bool isBlockCopy(const QImage& screen, const QImage& picture, int scale, int shift)
{
    const QRgb corner = picture.pixel(picture.width() - 1, picture.height() - 1);
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            const int px = (x + shift) / scale, py = (y + shift) / scale;
            const QRgb want = px < picture.width() && py < picture.height() ? picture.pixel(px, py) : corner;
            if (screen.pixel(x, y) != want)
                return false;
        }
    return true;
}

QRect titleRect(const QGroupBox* box)
{
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    return box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
}

int colours(const QImage& image)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            seen.insert(image.pixel(x, y));
    return int(seen.size());
}

} // namespace

class TestFonts : public QObject, WindowFixture {
    Q_OBJECT

    // The pages, an open drop-down list, the File menu, a message box, the
    // about box and the help viewer as shown.
    QList<QImage> windowPictures(TitleBars bars)
    {
        titleBars = bars;
        QList<QImage> pictures;
        if (!startWindow())
            return pictures;
        auto* notebook = form->findChild<QTabWidget*>(QStringLiteral("TabbedNotebook1"));
        for (int page = 0; page < notebook->count(); ++page) {
            notebook->setCurrentIndex(page);
            pictures << form->grab().toImage();
            for (QComboBox* list : notebook->currentWidget()->findChildren<QComboBox*>()) {
                list->showPopup();
                QWidget* popup = list->view()->window();
                if (QTest::qWaitForWindowExposed(popup))
                    pictures << popup->grab().toImage();
                list->hidePopup();
                break;
            }
        }
        QMenu* file = form->menuBar()->actions().constFirst()->menu();
        file->popup(form->mapToGlobal(QPoint(10, 10)));
        if (QTest::qWaitForWindowExposed(file))
            pictures << file->grab().toImage();
        file->hide();
        auto shown = [&](QWidget& window) {
            window.show();
            if (QTest::qWaitForWindowExposed(&window))
                pictures << window.grab().toImage();
            window.close();
        };
        {
            QMessageBox box(QMessageBox::Warning, form->windowTitle(), QStringLiteral("Error reading file"),
                            QMessageBox::Ok, form.get());
            shown(box);
            TAboutBox about(form.get());
            shown(about);
            HelpViewer viewer(form.get());
            shown(viewer);
        }
        stopWindow();
        return pictures;
    }

private Q_SLOTS:
    void cleanup()
    {
        stopWindow();
        titleBars.reset();
        QApplication::setFont(QFont());
        if (QApplication::style()->name() != u"fusion")
            QApplication::setStyle(new ProgramStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    }

    // A desktop face larger than usual becomes a scale of the whole
    // program, in quarter steps; the usual sizes scale nothing.
    void desktopFontScalesTheProgram_data()
    {
        QTest::addColumn<QFont>("face");
        QTest::addColumn<qreal>("scale");
        auto points = [](qreal size) {
            QFont face(QStringLiteral("DejaVu Sans"));
            face.setPointSizeF(size);
            return face;
        };
        QFont pixels(QStringLiteral("DejaVu Sans"));
        pixels.setPixelSize(32);
        QTest::newRow("9 pt, Qt's own") << points(9) << 1.0;
        QTest::newRow("10 pt") << points(10) << 1.0;
        QTest::newRow("11 pt, GNOME's") << points(11) << 1.0;
        QTest::newRow("12 pt") << points(12) << 1.25;
        QTest::newRow("16 pt") << points(16) << 1.5;
        QTest::newRow("18 pt") << points(18) << 1.75;
        QTest::newRow("24 pt") << points(24) << 2.5;
        QTest::newRow("48 pt, at most 3") << points(48) << 3.0;
        QTest::newRow("32 px, 24 pt") << pixels << 2.5;
    }

    void desktopFontScalesTheProgram()
    {
        QFETCH(QFont, face);
        QFETCH(qreal, scale);
        QCOMPARE(desktopFontScale(face), scale);
    }

    // Scaled for a 16 pt desktop face, the desktop's own windows get it
    // divided by the scale, so that it keeps its size on the screen; the
    // forms keep their faces (the scale enlarges them).
    void scaledProgramKeepsTheDesktopFaceSize()
    {
        QFont desktop(QStringLiteral("DejaVu Sans"));
        desktop.setPointSizeF(16);
        QApplication::setFont(desktop);
        scaleForDesktopFont(1.5);
        installProgramLook(TitleBars::Desktop);
        const auto unscaled = qScopeGuard([] { scaleForDesktopFont(1); });
        for (const char* kind : {"QDialog", "QMenu", "HelpViewer"})
            QCOMPARE(QApplication::font(kind).pointSizeF(), 16.0 / 1.5);
        QCOMPARE(QApplication::font().pixelSize(), 11);
    }

    void desktopFontChangesNothing_data()
    {
        QTest::addColumn<int>("points");
        QTest::newRow("13 pt") << 13;
        QTest::newRow("16 pt") << 16;
        QTest::newRow("7 pt") << 7;
    }

    void desktopFontChangesNothing()
    {
        QFETCH(int, points);
        QVERIFY(startWindow(Pages::EveryListFilled));
        const QList<Placed> usual = layout(*form);
        const QSize usualSize = form->size();
        stopWindow();

        QFont desktop(QStringLiteral("DejaVu Sans"));
        desktop.setPointSize(points);
        QApplication::setFont(desktop);
        QVERIFY(startWindow(Pages::EveryListFilled));
        QCOMPARE(layout(*form), usual);
        QCOMPARE(form->size(), usualSize);
        for (const Placed& p : usual)
            QVERIFY2(p.pixelSize == 11 || p.pixelSize == 13, qPrintable(p.name));
        QCOMPARE(form->findChild<QGroupBox*>(QStringLiteral("GroupBox13"))->font().pixelSize(), 13);
        QCOMPARE(form->menuBar()->font().pixelSize(), 13);
    }

    // A platform theme that sets the desktop's face once the program runs
    // (qt6ct does) changes nothing on the pages either; the desktop face
    // reaches the windows that follow it.
    void desktopFontAfterStartChangesNothing_data()
    {
        QTest::addColumn<TitleBars>("bars");
        QTest::newRow("the desktop's title bars") << TitleBars::Desktop;
        QTest::newRow("Qt's title bars") << TitleBars::Qt;
    }

    void desktopFontAfterStartChangesNothing()
    {
        QFETCH(TitleBars, bars);
        titleBars = bars;
        QVERIFY(startWindow(Pages::EveryListFilled));
        const QList<Placed> usual = layout(*form);
        const QSize usualSize = form->size();
        QFont desktop(QStringLiteral("DejaVu Sans"));
        desktop.setPointSize(16);
        QApplication::setFont(desktop);
        QTRY_COMPARE(QApplication::font(), bars == TitleBars::Qt ? titleBarFace(desktop) : dialogFont(11, true));
        QCOMPARE(layout(*form), usual);
        QCOMPARE(form->size(), usualSize);
        QCOMPARE(QToolTip::font().pointSize(), 16);
    }

    // The forms' face is the application's while the program runs; the
    // windows it does not lay out in pixels keep the desktop's face.
    void otherWindowsKeepTheDesktopFace()
    {
        QFont desktop(QStringLiteral("DejaVu Sans"));
        desktop.setPointSize(13);
        QApplication::setFont(desktop);
        QVERIFY(startWindow(Pages::EveryListFilled));
        QCOMPARE(form->findChild<QLabel*>(QStringLiteral("OVDetectLbl1"))->font().pixelSize(), 11);
        QMessageBox box(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("text"), QMessageBox::Ok,
                        form.get());
        QMenu menu(form.get());
        HelpViewer viewer(form.get());
        for (QWidget* w : std::initializer_list<QWidget*>{&box, &menu, &viewer}) {
            w->ensurePolished(); // as when it is shown
            QCOMPARE(w->font().family(), desktop.family());
            QCOMPARE(w->font().pointSize(), 13);
            QVERIFY(!w->font().bold());
        }
        QCOMPARE(QToolTip::font().pointSize(), 13);
    }

    // Qt's own title bar (under Wayland, when the compositor draws none)
    // centres the title over the window by its measure in the application's
    // face, draws it in that face 14 pixels high and cuts it off 5 pixels
    // before the minimize button; its 22 pixel icon ends 35 pixels in. In
    // the forms' bold face the title came out too far right and too wide:
    // "...UNTITLE".
    void titleFitsQtsTitleBar_data()
    {
        QTest::addColumn<int>("points");
        QTest::newRow("desktop 10 pt") << 10;
        QTest::newRow("desktop 16 pt") << 16;
        QTest::newRow("desktop 7 pt") << 7;
    }

    void titleFitsQtsTitleBar()
    {
        QFETCH(int, points);
        QFont desktop(QStringLiteral("DejaVu Sans"));
        desktop.setPointSize(points);
        QApplication::setFont(desktop);
        titleBars = TitleBars::Qt;
        QVERIFY(startWindow(Pages::EveryListFilled));
        const QString title = form->windowTitle();
        QVERIFY(title.endsWith(QStringLiteral("UNTITLED.OM7")));

        // As the title bar does it: QStaticText prepared in the default face.
        QStaticText text(title);
        text.prepare();
        const qreal measured = text.size().width();
        QFont drawnFace;
        drawnFace.setPixelSize(14);
        const qreal drawn = QFontMetricsF(drawnFace).horizontalAdvance(title);
        const int frameWidth = form->width() + 2 * 3;
        const int left = (frameWidth - int(measured)) / 2;
        const int minimizeLeft = frameWidth - 3 * 18 - 2 * 5 - 8;
        QVERIFY2(left >= 35 && left + drawn <= minimizeLeft - 5,
                 qPrintable(QStringLiteral("title at %1 to %2, room from 35 to %3")
                                .arg(left)
                                .arg(left + drawn)
                                .arg(minimizeLeft - 5)));
    }

    // There the application's face is the title bar's; every window the
    // program shows looks as it does under any other desktop.
    void titleBarFaceChangesNoWindow()
    {
        QFont desktop(QStringLiteral("DejaVu Sans"));
        desktop.setPointSize(10);
        QApplication::setFont(desktop);
        const QList<QImage> usual = windowPictures(TitleBars::Desktop);
        QCOMPARE(QApplication::font(), dialogFont(11, true));
        const QList<QImage> underQtsTitleBars = windowPictures(TitleBars::Qt);
        QCOMPARE(QApplication::font(), titleBarFace(desktop));
        QCOMPARE(QToolTip::font(), desktop);
        QCOMPARE(underQtsTitleBars.size(), usual.size());
        for (qsizetype i = 0; i < usual.size(); ++i)
            QVERIFY2(underQtsTitleBars.at(i) == usual.at(i), qPrintable(QStringLiteral("picture %1").arg(i)));
    }

    // The Open and Save As dialogs show every column of the detail view
    // whole, with room for a vertical scroll bar (Date Modified was cut at
    // the 588 px Qt's layout gives them in the desktop's face).
    void fileDialogsShowEveryColumn_data()
    {
        QTest::addColumn<bool>("forSaving");
        QTest::newRow("Open") << false;
        QTest::newRow("Save As") << true;
    }

    void fileDialogsShowEveryColumn()
    {
        QFETCH(bool, forSaving);
        QVERIFY(startWindow(Pages::EveryListFilled));
        QtDesktop real;
        QSize shown;
        QSize qtHint;
        int columnsEnd = 0;
        int roomInside = 0;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown = dialog->size();
            qtHint = dialog->sizeHint();
            if (auto* tree = dialog->findChild<QTreeView*>()) {
                const QHeaderView* header = tree->header();
                const int last = header->logicalIndex(header->count() - 1);
                columnsEnd = header->sectionPosition(last) + header->sectionSize(last);
                roomInside = tree->width() - 2 * tree->frameWidth() -
                             tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
            }
            dialog->reject();
        });
        if (forSaving)
            QVERIFY(!real.saveFileName(form.get(), settingsFileFilters(), QStringLiteral("om7")));
        else
            QVERIFY(!real.openFileName(form.get(), settingsFileFilters(), QStringLiteral("om7")));
        QVERIFY(shown.isValid());
        QVERIFY2(columnsEnd > 0 && columnsEnd <= roomInside,
                 qPrintable(QStringLiteral("columns end at %1, room %2, dialog %3 px wide")
                                .arg(columnsEnd)
                                .arg(roomInside)
                                .arg(shown.width())));
        QVERIFY(shown.width() >= qtHint.width());
    }

    // Nothing is cut: every caption fits in its control, every control in its
    // box.
    void captionsFit()
    {
        QFont desktop(QStringLiteral("DejaVu Sans"));
        desktop.setPointSize(16);
        QApplication::setFont(desktop);
        QVERIFY(startWindow(Pages::EveryListFilled));
        for (QWidget* w : form->findChildren<QWidget*>()) {
            if (w->isWindow())
                continue;
            const QString name = w->objectName();
            if (auto* label = qobject_cast<QLabel*>(w); label && label->pixmap().isNull()) {
                const int need = label->fontMetrics().horizontalAdvance(label->text());
                QVERIFY2(need <= label->width(), qPrintable(name + u' ' + label->text()));
                QVERIFY2(label->fontMetrics().height() <= label->height() + 2, qPrintable(name));
            }
            if (auto* box = qobject_cast<QGroupBox*>(w->parentWidget()); box && qobject_cast<QAbstractButton*>(w)) {
                QVERIFY2(w->sizeHint().width() <= w->width() && w->sizeHint().height() <= w->height(),
                         qPrintable(name));
                QVERIFY2(box->rect().adjusted(1, 1, -1, -1).contains(w->geometry()), qPrintable(name));
                QVERIFY2(!w->geometry().intersects(titleRect(box)), qPrintable(name));
            }
            if (auto* box = qobject_cast<QGroupBox*>(w)) {
                const QRect title = titleRect(box);
                QVERIFY2(box->rect().contains(title), qPrintable(name));
                QVERIFY2(title.width() >= box->fontMetrics().horizontalAdvance(box->title()), qPrintable(name));
            }
        }
    }

    // All six tabs show, without scroll arrows, under each style a desktop
    // may set (the Adwaita ones come with adwaita-qt6).
    void everyTabShows_data()
    {
        QTest::addColumn<QString>("style");
        for (const char* name :
             {"Fusion", "Windows", "Adwaita", "Adwaita-Dark", "Adwaita-HighContrast", "Adwaita-HighContrastInverse"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void everyTabShows()
    {
        QFETCH(QString, style);
        QStyle* base = QStyleFactory::create(style);
        if (!base)
            QSKIP("style not installed");
        QApplication::setStyle(new ProgramStyle(base));
        QVERIFY(startWindow(Pages::EveryListFilled));
        QTabBar* bar = form->findChild<QTabWidget*>()->tabBar();
        QCOMPARE(bar->count(), 6);
        for (int i = 0; i < bar->count(); ++i)
            QVERIFY2(bar->rect().contains(bar->tabRect(i)), qPrintable(bar->tabText(i)));
        for (QToolButton* arrow : bar->findChildren<QToolButton*>())
            QVERIFY(!arrow->isVisible());
    }

    void pictureOnScaledScreens_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("1") << 1.0;
        QTest::newRow("2: blocks of 2 x 2") << 2.0;
        QTest::newRow("3: blocks of 3 x 3") << 3.0;
        QTest::newRow("1.5: filtered") << 1.5;
        QTest::newRow("1.25: filtered") << 1.25;
    }

    void pictureOnScaledScreens()
    {
        QFETCH(qreal, scale);
        QVERIFY(startWindow(Pages::EveryListFilled));
        auto* picture = form->findChild<SwitchPicture*>(QStringLiteral("MainImage"));
        const QImage source = picture->image().convertToFormat(QImage::Format_RGB32);
        QImage screen(qRound(source.width() * scale), qRound(source.height() * scale), QImage::Format_RGB32);
        screen.setDevicePixelRatio(scale);
        screen.fill(Qt::magenta);
        picture->render(&screen);
        screen.setDevicePixelRatio(1);
        if (scale == std::floor(scale)) {
            QVERIFY(isBlockCopy(screen, source, int(scale), int(scale) / 2));
        } else {
            // Filtering mixes neighbours into new shades; nothing is left unpainted.
            QVERIFY(colours(screen) > 2 * colours(source));
            QVERIFY(!screen.pixelColor(screen.width() - 1, screen.height() - 1).operator==(QColor(Qt::magenta)));
        }
    }
};

QTEST_MAIN(TestFonts)
#include "test_fonts.moc"
