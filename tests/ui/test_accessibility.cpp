// What a screen reader and a keyboard user meet in the real window: the
// names of the controls through Qt's accessibility interfaces, Tab into the
// radio pairs, the wheel over drop-downs.
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QStyleOption>
#include <QTabWidget>
#include <QWheelEvent>
#include <QStyleFactory>
#include <QScopeGuard>
#include <QtTest>

#include "contrast.h"
#include "controlhabits.h"
#include "formaccess.h"
#include "programstyle.h"
#include "windowfixture.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString accessibleName(QObject* object)
{
    // A control without an interface gives a readable text, so the comparison fails with a message
    // instead of a crash.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("(no interface)");
}

// What a screen reader says a control is: on Linux Qt names a drop-down by
// its value and points to its caption (its buddy) by a labelled-by relation,
// which the reader announces first; the group box is a label too, after it.
QList<QAccessibleInterface*> captionLabels(QObject* object)
{
    QList<QAccessibleInterface*> captions;
    // Needs an object that has an accessible interface. The cast to QLabel drops the group box,
    // which is related as a label but is not a caption.
    for (const auto& [other, relation] : QAccessible::queryAccessibleInterface(object)->relations(QAccessible::Label))
        if (qobject_cast<QLabel*>(other->object()))
            captions << other;
    return captions;
}

// With exactly one caption the answer is the caption's name. With none, as for most buttons, or
// with several, it falls back to the control's own name.
QString announcedName(QObject* object)
{
    const QList<QAccessibleInterface*> captions = captionLabels(object);
    return captions.size() == 1 ? captions.first()->text(QAccessible::Name) : accessibleName(object);
}

// Positive steps turn the wheel towards the user, which moves down a list. One notch is 120 in
// Qt's units, so 3 steps send -360. The event goes straight to the widget, whether or not it has
// the focus.
void wheel(QWidget* widget, int steps)
{
    const QPointF at = QRectF(widget->rect()).center();
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestAccessibility : public QObject, WindowFixture {
    Q_OBJECT

    void showPage(int index)
    {
        // The window has to be active before a test sets the focus or sends keys, because
        // QApplication::focusWidget() reports a widget only in the active window.
        clickTab(index);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

private Q_SLOTS:
    void init() { QVERIFY(startWindow(Pages::EveryListFilled)); }
    void cleanup() { stopWindow(); }

    // Caption, role and value, with the chosen item there to be found, and
    // no popup built for it.
    void dropDownReadsAsCaptionRoleValue()
    {
        showPage(1);
        auto* ct = controlNamed<QComboBox>("CTCB");
        // Qt 6.8 builds the popup list as soon as a drop-down has a current
        // item; what matters is that reading it does not build one.
        QAbstractItemView* const popupBefore = ct->findChild<QAbstractItemView*>();
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
        // Before Qt 6.8 no list exists yet at this point, so a reader must find the items without
        // one.
        QVERIFY(!popupBefore);
#endif
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(ct);
        QCOMPARE(iface->role(), QAccessible::ComboBox);
        QCOMPARE(iface->text(QAccessible::Name), announcedName(ct));
        // Checked first because the next line goes through this pointer.
        QVERIFY(iface->textInterface());
        QCOMPARE(iface->textInterface()->text(0, iface->textInterface()->characterCount()), ct->currentText());
        QCOMPARE(iface->childCount(), ct->count());
        // The items are the drop-down's accessible children in list order, so the current index is
        // also the child's index, and indexOfChild() must lead back to it.
        QAccessibleInterface* chosen = iface->child(ct->currentIndex());
        QCOMPARE(chosen->role(), QAccessible::ListItem);
        QCOMPARE(chosen->text(QAccessible::Name), ct->currentText());
        QVERIFY(chosen->state().selected);
        // Needs an item after the chosen one, so the default must not be the last in the list.
        QVERIFY(!iface->child(ct->currentIndex() + 1)->state().selected);
        QCOMPARE(iface->indexOfChild(chosen), ct->currentIndex());
        // The same pointer as before, null or not, shows that none of the queries above built a
        // popup.
        QCOMPARE(ct->findChild<QAbstractItemView*>(), popupBefore);
    }

    void pageKeysFromEveryControl_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("then");
        // Keys and modifiers travel through the table as plain ints and are turned back into Qt
        // types in the test.
        const int ctrl = int(Qt::ControlModifier);
        const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("Ctrl+Tab from a drop-down") << 1 << "PTCB" << int(Qt::Key_Tab) << ctrl << 2;
        // Shift with Tab is given as Key_Backtab, the key Qt reports for it on a real keyboard.
        QTest::newRow("Ctrl+Shift+Tab from a drop-down") << 1 << "PTCB" << int(Qt::Key_Backtab) << ctrlShift << 0;
        QTest::newRow("Ctrl+Page Down from a drop-down") << 1 << "PTCB" << int(Qt::Key_PageDown) << ctrl << 2;
        QTest::newRow("Ctrl+Page Up from a drop-down") << 1 << "PTCB" << int(Qt::Key_PageUp) << ctrl << 0;
        QTest::newRow("Ctrl+Page Down from a radio button") << 2 << "W4RB" << int(Qt::Key_PageDown) << ctrl << 3;
        // An empty control name stands for the tab row. The six pages form a ring: Page Down on
        // page 5 leads to page 0, and Page Up on page 0 to page 5.
        QTest::newRow("Ctrl+Page Down from the tab row") << 5 << "" << int(Qt::Key_PageDown) << ctrl << 0;
        QTest::newRow("Ctrl+Page Up from the picture") << 0 << "MainImage" << int(Qt::Key_PageUp) << ctrl << 5;
        QTest::newRow("Ctrl+Tab from a check box") << 3 << "VoltageLossChB1" << int(Qt::Key_Tab) << ctrl << 4;
    }

    // The page changes, no value does, and the tab row has the focus.
    void pageKeysFromEveryControl()
    {
        QFETCH(int, page);
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, then);
        showPage(page);
        auto* notebook = controlNamed<QTabWidget>("TabbedNotebook1");
        QWidget* from = control.isEmpty() ? notebook->tabBar() : controlNamed(control);
        from->setFocus(Qt::TabFocusReason);
        // Gathers the controls into the record before the copy is taken, so a later difference can
        // only come from the key press.
        seam(*form).ObjToVar();
        const Configuration before = seam(*form).config();
        QTest::keyClick(from, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(notebook->currentIndex(), then);
        // The focus must leave the old page's control, or the next key would go to a control that
        // is no longer shown.
        QCOMPARE(QApplication::focusWidget(), notebook->tabBar());
        // Gathered again, because a drop-down or button that took the key for itself would show in
        // the record only after this.
        seam(*form).ObjToVar();
        QCOMPARE(seam(*form).config(), before);
    }

    void dropDownNames_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        const char* rows[][2] = {
            {"CTCB", "Current Transformer Primary:"},
            {"PTCB", "Voltage Transformer Ratio:"},
            {"LineACCB", "Nominal AC Line Voltage:"},
            {"CurrentDmdCB", "Current Demand Time Interval:"},
            {"PowerDmdCB", "Power Demand Time Interval:"},
            {"ADelayCB1", "Alarm1 Delay"},
            {"ResetDelayCB1", "Alarm1 Reset Delay"},
            {"ResetThresholdCB1", "Alarm1 Reset Threshold"},
            {"OverDetectCB1", "Alarm1 Overvoltage"},
            {"UnderDetectCB1", "Alarm1 Undervoltage"},
            {"PUCB1", "Alarm1 Phase Unbalance"},
            {"ADelayCB", "Alarm2 Delay"},
            {"ResetDelayCB", "Alarm2 Reset Delay"},
            {"ResetThresholdCB", "Alarm2 Reset Threshold"},
            {"OverDetectCB", "Alarm2 Overvoltage"},
            {"UnderDetectCB", "Alarm2 Undervoltage"},
            {"PUCB", "Alarm2 Phase Unbalance"},
            {"ParamCB", "Pulse Initiator Parameter"},
            {"RateCB", "Rate:"},
            {"LSParamCB", "Load Shed Parameter"},
            {"LSShedCB", "Shed Load:"},
            {"LSRestoreCB", "Restore Load:"},
        };
        for (const auto& row : rows)
            QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
    }

    // Each drop-down is labelled by its caption, its buddy: the caption
    // stays as it was, only the screen reader hears more.
    void dropDownNames()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        auto* list = controlNamed<QComboBox>(control);
        QCOMPARE(announcedName(list), name);
        const QList<QAccessibleInterface*> labels = captionLabels(list);
        // announcedName() would quietly fall back to the list's own name with no caption or with
        // two, so the count is checked by itself. It also makes first() below valid.
        QCOMPARE(labels.size(), 1);
        auto* caption = qobject_cast<QLabel*>(labels.first()->object());
        QCOMPARE(caption->buddy(), list);
        // The caption itself reads as designed.
        QVERIFY2(caption->text().endsWith(u':'), qPrintable(caption->text()));
        // The value is still the selected item.
        QCOMPARE(QAccessible::queryAccessibleInterface(list)->text(QAccessible::Value), list->currentText());
    }

    // A reader entering a page hears the page's name, not the stack that
    // holds the pages ("layered pane"); the page stays in the tree, between
    // the notebook and its controls.
    void pagesAreNamedByTheirTabs()
    {
        auto* notebook = form->findChild<QTabWidget*>();
        QCOMPARE(notebook->count(), 6);
        for (int i = 0; i < notebook->count(); ++i) {
            QAccessibleInterface* page = QAccessible::queryAccessibleInterface(notebook->widget(i));
            QCOMPARE(page->role(), QAccessible::Grouping);
            // The ampersand in a tab's text only marks its shortcut letter and is not part of the
            // name.
            QCOMPARE(page->text(QAccessible::Name), notebook->tabText(i).remove(u'&'));
            QVERIFY(page->childCount() > 0);
            // Between page and notebook there may be exactly one level. It must list the page
            // among its children and must not have the role of a layered pane.
            QAccessibleInterface* holder = page->parent();
            QCOMPARE_NE(holder->role(), QAccessible::LayeredPane);
            QVERIFY(holder->indexOfChild(page) >= 0);
            QCOMPARE(holder->parent()->object(), notebook);
        }
        showPage(1);
        QAccessibleInterface* above = QAccessible::queryAccessibleInterface(controlNamed("CTCB"))->parent();
        // Climbs from a control towards the root. If the page were left out of the tree, the climb
        // would run past it and end at null.
        while (above && above->object() != notebook->widget(1))
            above = above->parent();
        QVERIFY(above);
    }

    void everyDropDownHasItsOwnCaption()
    {
        const QList<QComboBox*> lists = form->findChildren<QComboBox*>();
        QCOMPARE(lists.size(), 22);
        QSet<QString> names;
        for (QComboBox* list : lists) {
            QVERIFY2(announcedName(list) == accessibleName(list) && !captionLabels(list).isEmpty(),
                     qPrintable(list->objectName()));
            // Told apart by ear too: a caption that repeats (two "Parameter:")
            // is named with its group's title.
            QVERIFY2(!names.contains(accessibleName(list)), qPrintable(accessibleName(list)));
            names.insert(accessibleName(list));
        }
    }

    // Buttons whose text alone does not say which setting they belong to.
    void buttonNames_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        // The pattern is the group, a colon and the button's own text, with the alarm's number in
        // front on the alarm pages. The last two rows are exceptions that need no group.
        QTest::newRow("frequency") << "Hz50RB"
                                   << "Frequency Selection: 50 Hertz";
        QTest::newRow("demand window") << "SlidingRB"
                                       << "Power Demand Window: Sliding";
        QTest::newRow("Alarm1 enable") << "AEnableRB1"
                                       << "Alarm1 Enable: Enabled";
        QTest::newRow("Alarm2 latch") << "AUnlatchRB"
                                      << "Alarm2 Latch: Unlatched";
        QTest::newRow("Alarm2 mode") << "AMode2RB"
                                     << "Alarm2 Mode: Mode 2";
        QTest::newRow("Alarm1 activation") << "VoltageLossChB1"
                                           << "Alarm1 Activation: Voltage Phase Loss";
        QTest::newRow("a button that says it all") << "OMIIRB"
                                                   << "Omnimet II";
        QTest::newRow("the switch picture") << "MainImage"
                                            << "Switch banks";
    }

    void buttonNames()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QCOMPARE(accessibleName(controlNamed(control)), name);
    }

    void alarmControlsAreToldApart()
    {
        QStringList names;
        for (QWidget* w : form->findChildren<QWidget*>()) {
            if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractButton*>(w)) {
                // The page is found as the parent of the control's parent. Controls nested less
                // deeply give an empty name and are passed over.
                const QString page = w->parentWidget() && w->parentWidget()->parentWidget()
                                         ? w->parentWidget()->parentWidget()->objectName()
                                         : QString();
                if (page.startsWith(QStringLiteral("Alarm")))
                    names << announcedName(w);
            }
        }
        // 18 controls on each of two pages, 36 in total, of which six per page are the drop-downs
        // listed in dropDownNames_data(). Without this count an empty list would pass the next
        // check.
        QCOMPARE(names.size(), 2 * (6 + 6 + 6));
        // A set drops duplicates, so a single name used twice would give 35 against 36.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    }

    void tabIntoRadioPair_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<QString>("to");
        // A pair is one stop for Tab: "to" is its checked button, and "then" is the first control
        // beyond the pair. From LineACCB, Tab reaches Hz60RB and then CurrentDmdCB, without
        // stopping at Hz50RB.
        QTest::addColumn<QString>("then");
        // The defaults check the second button of these pairs.
        QTest::newRow("Tab into frequency") << 1 << "LineACCB" << false << "Hz60RB"
                                            << "CurrentDmdCB";
        QTest::newRow("Shift+Tab into frequency") << 1 << "CurrentDmdCB" << true << "Hz60RB"
                                                  << "LineACCB";
        QTest::newRow("Tab into wiring") << 2 << "CBARB" << false << "W4RB"
                                         << "RERB";
        // Here the first button is the checked one, so landing on the second button regardless of
        // the check would fail.
        QTest::newRow("Tab into a pair whose first is checked") << 2 << "OMIIRB" << false << "ZPERB"
                                                                << "ABCRB";
        QTest::newRow("Tab into Alarm2 enable") << 4 << "VoltageUnbalanceChB" << false << "ADisableRB"
                                                << "AUnlatchRB";
    }

    void tabIntoRadioPair()
    {
        QFETCH(int, page);
        QFETCH(QString, from);
        QFETCH(bool, backwards);
        QFETCH(QString, to);
        QFETCH(QString, then);
        showPage(page);
        controlNamed(from)->setFocus(Qt::OtherFocusReason);
        const Qt::KeyboardModifiers shift = backwards ? Qt::ShiftModifier : Qt::NoModifier;
        // Going backwards is sent as Tab with Shift held, which Qt treats as a step to the
        // previous control.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, shift);
        QCOMPARE(QApplication::focusWidget()->objectName(), to);
        // Copied before Space is pressed. ObjToVar() at the end reads the controls back, so a
        // check moved by Tab or Space would make the record differ.
        const Configuration before = seam(*form).config();
        // Space on the checked button changes nothing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(controlNamed<QRadioButton>(to)->isChecked());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, shift);
        QCOMPARE(QApplication::focusWidget()->objectName(), then);
        seam(*form).ObjToVar();
        QCOMPARE(seam(*form).config(), before);
    }

    // After start-up and after a message box the focus is on the tab row
    // with its ring: what a style reads to draw the ring is set.
    void focusRingOnTheTabRow()
    {
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTabBar* tabs = controlNamed<QTabWidget>("TabbedNotebook1")->tabBar();
        // Waits for the focus, since activation and the focus that follows it arrive through the
        // event loop.
        QTRY_COMPARE(QApplication::focusWidget(), tabs);
        QStyleOption option;
        option.initFrom(tabs);
        QVERIFY(option.state & QStyle::State_HasFocus);
        // Qt sets this flag when the focus last moved by keyboard. Many styles draw no ring
        // without it, even on a widget that has the focus.
        QVERIFY(option.state & QStyle::State_KeyboardFocusChange);
    }

    // The focus frame is the program's own, at least 3:1 against what lies
    // around it and the control's face, in the default look, a dark palette
    // and Adwaita-HighContrast, on the tab row, a drop-down and a radio
    // button; a click takes it away.
    void focusFrameStandsOut_data()
    {
        QTest::addColumn<QString>("styleName");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("control");
        for (const char* control : {"qt_tabwidget_tabbar", "CTCB", "Hz60RB"}) {
            QTest::addRow("Fusion, %s", control) << "Fusion" << false << control;
            QTest::addRow("a dark palette, %s", control) << "Fusion" << true << control;
            QTest::addRow("Adwaita-HighContrast, %s", control) << "Adwaita-HighContrast" << false << control;
        }
    }

    void focusFrameStandsOut()
    {
        QFETCH(QString, styleName);
        QFETCH(bool, dark);
        QFETCH(QString, control);
        if (!QStyleFactory::keys().contains(styleName, Qt::CaseInsensitive))
            QSKIP("style not installed");
        QStyle* base = QStyleFactory::create(styleName);
        QApplication::setStyle(new ProgramStyle(base));
        QPalette palette = base->standardPalette();
        if (dark) {
            palette.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
            palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
            palette.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
            palette.setColor(QPalette::WindowText, Qt::white);
            palette.setColor(QPalette::Text, Qt::white);
            palette.setColor(QPalette::ButtonText, Qt::white);
            palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
        }
        QApplication::setPalette(palette);
        const auto restore = qScopeGuard([] {
            QApplication::setPalette(QPalette());
            QApplication::setStyle(new ProgramStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
        });

        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        if (control != u"qt_tabwidget_tabbar")
            showPage(1);
        QWidget* focused = controlNamed(control);
        focused->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focused, Qt::Key_Shift);
        QCOMPARE(QApplication::focusWidget(), focused);
        const QImage shown = focused->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const auto* tabs = qobject_cast<QTabBar*>(focused);
        const QRect frame = tabs ? tabs->tabRect(tabs->currentIndex()) : focused->rect();
        const QColor colour = shown.pixelColor(frame.topLeft());
        for (int i = 0; i < kFocusFrameWidth; ++i)
            for (const QPoint at :
                 {frame.topLeft() + QPoint(i, i), frame.bottomRight() - QPoint(i, i),
                  QPoint(frame.center().x(), frame.top() + i), QPoint(frame.left() + i, frame.center().y())})
                QCOMPARE(shown.pixelColor(at), colour);
        const QColor around = focused->parentWidget()->palette().color(QPalette::Window);
        const QColor face = focused->palette().color(focused->backgroundRole());
        QVERIFY2(contrast(colour, around) >= 3.0 && contrast(colour, face) >= 3.0,
                 qPrintable(colour.name() + u" on "_s + around.name() + u", "_s + face.name()));

        // A click leaves the control as the style draws it.
        QTest::mouseClick(focused, Qt::LeftButton, {}, frame.center());
        QTRY_VERIFY(!form->testAttribute(Qt::WA_KeyboardFocusChange));
        QVERIFY(focused->grab().toImage().convertToFormat(QImage::Format_RGB32).pixelColor(frame.topLeft()) != colour);
    }

    // Escape from a menu of the menu bar, opened by a click or by Alt+F,
    // closes it and leaves the menu bar: no item stays highlighted and the
    // focus is back on the tab row.
    void escapeFromAMenuLeavesTheMenuBar_data()
    {
        QTest::addColumn<bool>("byMouse");
        QTest::newRow("opened by a click") << true;
        QTest::newRow("opened by Alt+F") << false;
    }

    void escapeFromAMenuLeavesTheMenuBar()
    {
        QFETCH(bool, byMouse);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTabBar* tabs = controlNamed<QTabWidget>("TabbedNotebook1")->tabBar();
        QTRY_COMPARE(QApplication::focusWidget(), tabs);
        QMenuBar* bar = form->menuBar();
        QMenu* file = bar->actions().constFirst()->menu();
        if (byMouse)
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().constFirst()).center());
        else
            QTest::keyClick(tabs, Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(file->isVisible());
        QTest::keyClick(file, Qt::Key_Escape);
        QTRY_VERIFY(!file->isVisible());
        // The window's own focus: offscreen, the closed menu stays the
        // active window.
        QTRY_COMPARE(form->focusWidget(), tabs);
    }

    // Every arrow moves within a pair and checks the button it lands on,
    // whether the pair lies side by side or one above the other.
    void arrowsInRadioPairs_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("to");
        // The key keeps its Qt type in this table and becomes an int only when the row is added,
        // as the column is int. The row "Down past the last" goes round from the second button to
        // the first.
        const struct {
            const char* row;
            int page;
            const char* from;
            Qt::Key key;
            const char* to;
        } rows[] = {
            {"side by side, Up", 1, "Hz60RB", Qt::Key_Up, "Hz50RB"},
            {"side by side, Down", 1, "Hz50RB", Qt::Key_Down, "Hz60RB"},
            {"side by side, Left", 1, "Hz60RB", Qt::Key_Left, "Hz50RB"},
            {"side by side, Right", 1, "FixedRB", Qt::Key_Right, "SlidingRB"},
            {"side by side, Down past the last", 1, "Hz60RB", Qt::Key_Down, "Hz50RB"},
            {"stacked, Left", 2, "ZPDRB", Qt::Key_Left, "ZPERB"},
            {"stacked, Right", 2, "ZPERB", Qt::Key_Right, "ZPDRB"},
            {"stacked, Up", 2, "ZPDRB", Qt::Key_Up, "ZPERB"},
            {"stacked, Down", 2, "ZPERB", Qt::Key_Down, "ZPDRB"},
        };
        for (const auto& r : rows)
            QTest::newRow(r.row) << r.page << QString::fromLatin1(r.from) << int(r.key) << QString::fromLatin1(r.to);
    }

    void arrowsInRadioPairs()
    {
        QFETCH(int, page);
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(QString, to);
        showPage(page);
        auto* start = controlNamed<QRadioButton>(from);
        // The starting button is checked by hand, because some rows start on one that is not
        // checked by default, such as Hz50RB. That way each row begins with check and focus in the
        // same place.
        start->setChecked(true);
        start->setFocus(Qt::TabFocusReason);
        QTest::keyClick(start, Qt::Key(key));
        QCOMPARE(QApplication::focusWidget()->objectName(), to);
        QVERIFY(controlNamed<QRadioButton>(to)->isChecked());
        // The check has to move, not just spread: the button that was left must be off.
        QVERIFY(!start->isChecked());
    }

    // An arrow moves within the pair and checks the other button; Tab then
    // lands on that one.
    void arrowThenTabFollowsTheCheck()
    {
        showPage(1);
        controlNamed(QStringLiteral("LineACCB"))->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Tab has landed on Hz60RB, checked by default, and Left moves both focus and check to
        // Hz50RB.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Hz50RB"));
        QVERIFY(controlNamed<QRadioButton>(QStringLiteral("Hz50RB"))->isChecked());
        // Enters the pair a second time from outside. Landing on Hz50RB now shows that Tab follows
        // the current check and not a stop fixed at start-up.
        controlNamed(QStringLiteral("LineACCB"))->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Hz50RB"));
    }

    void wheelChangesOnlyAFocusedDropDown()
    {
        showPage(1);
        auto* ct = controlNamed<QComboBox>(QStringLiteral("CTCB"));
        auto* pt = controlNamed<QComboBox>(QStringLiteral("PTCB"));
        auto* trip = controlNamed<QLabel>(QStringLiteral("OVDetectLbl"));
        // Puts the focus on a radio button, so neither drop-down has it when the wheel turns over
        // them.
        controlNamed(QStringLiteral("Hz60RB"))->setFocus(Qt::OtherFocusReason);
        const int ctBefore = ct->currentIndex();
        const int ptBefore = pt->currentIndex();
        const QString tripBefore = trip->text();
        // Three notches down would move either list if it took the event. The label is compared as
        // well, to catch a change that reached the page in another way.
        wheel(ct, 3);
        wheel(pt, 3);
        QCOMPARE(ct->currentIndex(), ctBefore);
        QCOMPARE(pt->currentIndex(), ptBefore);
        QCOMPARE(trip->text(), tripBefore);
        // The wheel must not bring the focus with it either, or the next notch would change the
        // value.
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Hz60RB"));

        // With the focus the wheel still works.
        pt->setFocus(Qt::OtherFocusReason);
        wheel(pt, 1);
        // One notch down is one item further, so the default ratio must not be the last in its
        // list.
        QCOMPARE(pt->currentIndex(), ptBefore + 1);
    }
};

// Creates a full QApplication, which the widgets, the focus and the accessibility interfaces need.
QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
