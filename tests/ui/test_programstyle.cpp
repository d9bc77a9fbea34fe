#include <QtTest>

#include <QApplication>
#include <QMessageBox>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>

#include "programlook.h"
#include "contrast.h"
#include "programstyle.h"
#include "qtdesktop.h"

Q_DECLARE_METATYPE(QStyle::StandardPixmap)

namespace {

// A style as roomy as the Adwaita ones: 15 px of padding around a tab's
// text, and no tab narrower than 80 px.
class RoomyTabs : public QProxyStyle {
public:
    RoomyTabs() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override
    {
        if (type == CT_TabBarTab)
            return (contents + QSize(15, 5)).expandedTo(QSize(80, 36));
        return QProxyStyle::sizeFromContents(type, option, contents, widget);
    }
};

// The platform style's own icon once it has been drawn at each of its sizes,
// as every dialog has shown it: from then on it draws the same.
QIcon drawnOnce(const QStyle* style, QStyle::StandardPixmap which)
{
    QIcon icon = style->standardIcon(which, nullptr, nullptr);
    for (const QSize& size : icon.availableSizes())
        icon.pixmap(size);
    return icon;
}

// A tab bar that tells how wide it would make each tab.
struct TabBar : QTabBar {
    using QTabBar::tabSizeHint;
};

QList<int> tabWidths(QStyle* style)
{
    TabBar bar;
    bar.setStyle(style);
    for (const char* name : {"Switches", "Metering", "Configuration", "Alarm1", "Alarm2", "I/O"})
        bar.addTab(QString::fromLatin1(name));
    QList<int> widths;
    for (int i = 0; i < bar.count(); ++i)
        widths << bar.tabSizeHint(i).width();
    return widths;
}

} // namespace

// Every message box and dialog button asks the style for its icon, and each
// look-up searches the icon theme: the style looks each up once per run.
class TestProgramStyle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shortDropDownLists()
    {
        ProgramStyle style;
        QCOMPARE(style.styleHint(QStyle::SH_ComboBox_Popup, nullptr, nullptr, nullptr), 0);
    }

    void standardIconsOncePerRun_data()
    {
        QTest::addColumn<QStyle::StandardPixmap>("which");
        QTest::newRow("information") << QStyle::SP_MessageBoxInformation;
        QTest::newRow("warning") << QStyle::SP_MessageBoxWarning;
        QTest::newRow("critical") << QStyle::SP_MessageBoxCritical;
        QTest::newRow("OK button") << QStyle::SP_DialogOkButton;
        QTest::newRow("Cancel button") << QStyle::SP_DialogCancelButton;
        QTest::newRow("Yes button") << QStyle::SP_DialogYesButton;
        QTest::newRow("No button") << QStyle::SP_DialogNoButton;
        QTest::newRow("Save button") << QStyle::SP_DialogSaveButton;
        QTest::newRow("Close button") << QStyle::SP_DialogCloseButton;
        QTest::newRow("Help button") << QStyle::SP_DialogHelpButton;
        QTest::newRow("Discard button") << QStyle::SP_DialogDiscardButton;
        QTest::newRow("back arrow") << QStyle::SP_ArrowBack;
        // Made on first use: every menu bar asks for them, few show them.
        QTest::newRow("menu bar extension") << QStyle::SP_ToolBarHorizontalExtensionButton;
        QTest::newRow("tool bar extension") << QStyle::SP_ToolBarVerticalExtensionButton;
    }

    void standardIconsOncePerRun()
    {
        QFETCH(QStyle::StandardPixmap, which);
        ProgramStyle style;
        const QIcon first = style.standardIcon(which, nullptr, nullptr);
        QCOMPARE(style.standardIcon(which, nullptr, nullptr).cacheKey(), first.cacheKey());
        // What the user sees is the platform style's own icon.
        const QIcon own = drawnOnce(style.baseStyle(), which);
        QCOMPARE(first.availableSizes(), own.availableSizes());
        QCOMPARE(first.pixmap(32).toImage(), own.pixmap(32).toImage());
        QCOMPARE(first.pixmap(16, QIcon::Disabled).toImage(), own.pixmap(16, QIcon::Disabled).toImage());
        QCOMPARE(first.isNull(), own.isNull());
    }

    // A kept icon draws as the platform's own does once drawn, from its very
    // first use on: the dialogs' 16 px Yes and No pictures are 16 x 14 and
    // 16 x 15, and a drawn icon takes its 32 px picture scaled down instead
    // (the first pictures of a fresh icon, which differ, must never show).
    void keptIconsDrawAsDrawnOnEveryUse_data()
    {
        QTest::addColumn<QStyle::StandardPixmap>("which");
        QTest::newRow("No button") << QStyle::SP_DialogNoButton;
        QTest::newRow("Yes button") << QStyle::SP_DialogYesButton;
        QTest::newRow("Cancel button") << QStyle::SP_DialogCancelButton;
        QTest::newRow("warning") << QStyle::SP_MessageBoxWarning;
    }

    void keptIconsDrawAsDrawnOnEveryUse()
    {
        QFETCH(QStyle::StandardPixmap, which);
        ProgramStyle style;
        const QIcon drawn = drawnOnce(style.baseStyle(), which);
        for (int side : {16, 24, 32}) {
            for (QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Disabled}) {
                const QImage expected = drawn.pixmap(side, mode).toImage();
                for (int use = 1; use <= 3; ++use)
                    QVERIFY2(style.standardIcon(which, nullptr, nullptr).pixmap(side, mode).toImage() == expected,
                             qPrintable(QStringLiteral("%1 px, mode %2, use %3").arg(side).arg(mode).arg(use)));
            }
            QCOMPARE(style.standardIcon(which, nullptr, nullptr).actualSize(QSize(side, side)),
                     drawn.actualSize(QSize(side, side)));
        }
    }

    // The save prompt looks the same every time it is asked: the icons the
    // style keeps are drawn as on the first prompt. (Where buttons show
    // icons, as under X11; the test before checks the icons themselves.)
    void promptLooksAlikeEveryTime()
    {
        installProgramLook();
        QtDesktop desktop;
        auto prompt = [&] {
            QImage shot;
            QTimer::singleShot(0, [&] {
                QWidget* box = QApplication::activeModalWidget();
                if (!box)
                    return;
                shot = box->grab().toImage();
                static_cast<QMessageBox*>(box)->done(QMessageBox::Cancel);
            });
            desktop.message(nullptr, QStringLiteral("Save configuration?"), QMessageBox::Warning,
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            return shot;
        };
        const QImage first = prompt();
        QVERIFY(!first.isNull());
        for (int i = 0; i < 3; ++i) {
            const QImage again = prompt();
            int differ = 0;
            QRect where;
            if (again.size() == first.size())
                for (int y = 0; y < first.height(); ++y)
                    for (int x = 0; x < first.width(); ++x)
                        if (first.pixel(x, y) != again.pixel(x, y)) {
                            ++differ;
                            where |= QRect(x, y, 1, 1);
                        }
            QVERIFY2(again.size() == first.size() && differ == 0,
                     qPrintable(QStringLiteral("prompt %1: %2 pixels differ in %3,%4 %5x%6")
                                    .arg(i + 2)
                                    .arg(differ)
                                    .arg(where.x())
                                    .arg(where.y())
                                    .arg(where.width())
                                    .arg(where.height())));
        }
    }

    // A tab is as wide as its text and the style's padding, never the
    // style's minimum; a style without a minimum measures as before.
    void tabsAsWideAsTheirText()
    {
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        ProgramStyle overFusion(QStyleFactory::create(QStringLiteral("Fusion")));
        QCOMPARE(tabWidths(&overFusion), tabWidths(fusion.get()));

        RoomyTabs roomy;
        ProgramStyle overRoomy(new RoomyTabs);
        const QList<int> own = tabWidths(&roomy), ours = tabWidths(&overRoomy);
        QCOMPARE(own.last(), 80);
        TabBar bar;
        bar.setStyle(fusion.get());
        bar.addTab(QStringLiteral("I/O"));
        bar.addTab(QStringLiteral("Configuration"));
        // Fusion adds no padding of its own: its width is the text's room.
        QCOMPARE(ours.last(), bar.tabSizeHint(0).width() + 15);
        QCOMPARE(ours.at(2), own.at(2));
        QCOMPARE(own.at(2), bar.tabSizeHint(1).width() + 15);
    }

    // Under Adwaita-HighContrast the tab row is as tall as Fusion's, so the
    // pages keep their place, and an unselected tab's text is at least
    // 4.5:1 against its tab (the style's own faded text was 3.4:1).
    void tabsUnderHighContrast()
    {
        if (!QStyleFactory::keys().contains(QStringLiteral("Adwaita-HighContrast"), Qt::CaseInsensitive))
            QSKIP("Adwaita-HighContrast not installed");
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        ProgramStyle overFusion(QStyleFactory::create(QStringLiteral("Fusion")));
        ProgramStyle overHighContrast(QStyleFactory::create(QStringLiteral("Adwaita-HighContrast")));
        auto tabHeight = [](QStyle* style) {
            TabBar bar;
            bar.setStyle(style);
            bar.addTab(QStringLiteral("Switches"));
            return bar.tabSizeHint(0).height();
        };
        QCOMPARE(tabHeight(&overFusion), tabHeight(fusion.get()));
        QCOMPARE(tabHeight(&overHighContrast), tabHeight(fusion.get()));

        TabBar bar;
        bar.setStyle(&overHighContrast);
        bar.setPalette(overHighContrast.standardPalette());
        bar.addTab(QStringLiteral("Switches"));
        bar.addTab(QStringLiteral("Metering"));
        bar.resize(bar.sizeHint());
        const QImage shown = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect tab = bar.tabRect(1);
        const QColor face = shown.pixelColor(tab.left() + 4, tab.center().y());
        QColor darkest = face;
        for (int y = tab.top(); y <= tab.bottom(); ++y)
            for (int x = tab.left() + 3; x < tab.right() - 3; ++x)
                if (shown.pixelColor(x, y).lightness() < darkest.lightness())
                    darkest = shown.pixelColor(x, y);
        QVERIFY2(contrast(darkest, face) >= 4.5, qPrintable(darkest.name() + QStringLiteral(" on ") + face.name()));
    }

    // The arrows point the way of the writing, looked up once for each way.
    void arrowsFollowTheDirection()
    {
        ProgramStyle style;
        QStyleOption leftToRight, rightToLeft;
        leftToRight.direction = Qt::LeftToRight;
        rightToLeft.direction = Qt::RightToLeft;
        const QIcon ltr = style.standardIcon(QStyle::SP_ArrowBack, &leftToRight, nullptr);
        const QIcon rtl = style.standardIcon(QStyle::SP_ArrowBack, &rightToLeft, nullptr);
        QCOMPARE(rtl.pixmap(16).toImage(),
                 style.baseStyle()->standardIcon(QStyle::SP_ArrowBack, &rightToLeft, nullptr).pixmap(16).toImage());
        QVERIFY(ltr.pixmap(16).toImage() != rtl.pixmap(16).toImage());
        QCOMPARE(style.standardIcon(QStyle::SP_ArrowBack, &rightToLeft, nullptr).cacheKey(), rtl.cacheKey());
    }
};

QTEST_MAIN(TestProgramStyle)
#include "test_programstyle.moc"
