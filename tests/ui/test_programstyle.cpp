#include <QtTest>

#include <QApplication>
#include <QStyleOption>

#include "programstyle.h"

Q_DECLARE_METATYPE(QStyle::StandardPixmap)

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
        const QIcon own = style.baseStyle()->standardIcon(which, nullptr, nullptr);
        QCOMPARE(first.pixmap(32).toImage(), own.pixmap(32).toImage());
        QCOMPARE(first.pixmap(16, QIcon::Disabled).toImage(), own.pixmap(16, QIcon::Disabled).toImage());
        QCOMPARE(first.availableSizes(), own.availableSizes());
        QCOMPARE(first.isNull(), own.isNull());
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
