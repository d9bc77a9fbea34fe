// The switch picture for keyboard and screen-reader users: the current
// switch and its frame, the keys, the tooltips, and the switches as
// accessible check boxes, each acting exactly as a click on it.
#include <cmath>

#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QTabBar>
#include <QStyleOption>
#include <QToolTip>
#include <QtTest>

#include "formaccess.h"
#include "bankpicture.h"
#include "contrast.h"
#include "switchgeometry.h"
#include "switchnames.h"
#include "switchpicture.h"
#include "switchpictureaccessible.h"
#include "windowfixture.h"

using Keys = QList<int>;
// QTest stores the key lists of the data tables by metatype. The macro specialises a Qt template,
// so it stands at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Keys)

namespace {

using SwitchGeometry::kFocusFrameColour;
using SwitchGeometry::kSlotColour;
using SwitchGeometry::slotRect;

// Everything a flip can change that a user sees or saves.
struct Outcome {
    // Held by value, so an outcome taken before a step stays as it was while the form goes on
    // changing.
    QImage picture;
    Configuration config;
    SwitchBank switches;
    // Both lists hold "objectName=text" entries in the order findChildren returns them, so two
    // forms compare equal only if their widgets are found in the same order.
    QStringList labels;
    QStringList lists;
};

// Reads the form without changing it. The form must have its MainImage, which is used without a
// null check.
Outcome outcomeOf(TMainForm& form)
{
    Outcome o{form.findChild<SwitchPicture*>(QStringLiteral("MainImage"))->image(),
              seam(form).config(),
              seam(form).switches(),
              {},
              {}};
    // The name filter picks the labels that show trip and reset voltages, such as OVDetectLbl1 and
    // PUDetectLbl, which change with a level or a ratio.
    for (QLabel* label : form.findChildren<QLabel*>())
        if (label->objectName().contains(QStringLiteral("DetectLbl")))
            o.labels << label->objectName() + u'=' + label->text();
    // Takes in every drop-down of the form, also those on pages not showing, so two outcomes are
    // comparable only if both forms have filled the same lists.
    for (QComboBox* list : form.findChildren<QComboBox*>())
        o.lists << list->objectName() + u'=' + list->currentText();
    return o;
}

// Positions run from 0 to 15 and switches from 1 to 8; switchChildIndex turns the pair into the
// child's index. QAccessible owns the picture's interface, so no test deletes it.
QAccessibleInterface* switchChild(SwitchPicture* picture, int position, int switchNumber)
{
    return QAccessible::queryAccessibleInterface(picture)->child(switchChildIndex(position, switchNumber));
}

} // namespace

// QObject has to be the first base for moc. The fixture's window is made and taken down around
// each data row, so each row starts from the same switches, with switch 1 of position 1 current.
class TestSwitchKeyboard : public QObject, WindowFixture {
    Q_OBJECT

    // Focus as a keyboard user brings it: Tab from the notebook's tab row.
    bool tabIntoPicture()
    {
        // Without an active window QApplication::focusWidget() would not be the picture, whatever
        // the Tab did.
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form.get()))
            return false;
        QTabBar* tabs = form->findChild<QTabWidget*>(QStringLiteral("TabbedNotebook1"))->tabBar();
        // The reason is not a keyboard one, so it is the Tab sent next that makes this a keyboard
        // focus change.
        tabs->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(tabs, Qt::Key_Tab);
        // Returned rather than verified here: QVERIFY leaves its function with a plain return,
        // which a bool function can't do. Callers wrap the call in QVERIFY.
        return QApplication::focusWidget() == picture();
    }

    // Each key is sent to the picture itself, wherever the focus is, so tests that depend on the
    // focus call tabIntoPicture first.
    void press(const Keys& keys)
    {
        for (int key : keys)
            QTest::keyClick(picture(), Qt::Key(key));
    }

private Q_SLOTS:
    // outcomeOf compares every list and voltage label, so the window starts with all of them
    // filled. If starting fails, QTest skips the test function for that row.
    void init() { QVERIFY(startWindow(Pages::EveryListFilled)); }
    void cleanup() { stopWindow(); }

    void tabFromTheTabRowReachesThePicture()
    {
        QVERIFY(tabIntoPicture());
        // The first current switch is in position 1, although positions count from 0; position 0
        // is one Left away.
        QCOMPARE(picture()->currentPosition(), 1);
        QCOMPARE(picture()->currentSwitch(), 1);
        QVERIFY(picture()->focusFrameShown());
    }

    void keysMoveTheCurrentSwitch_data()
    {
        // Each row gives the keys pressed from position 1, switch 1, then the position and switch
        // they must end on.
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("switchNumber");
        using K = Keys;
        QTest::newRow("nothing: switch 1 of position 1") << K{} << 1 << 1;
        QTest::newRow("Down") << K{Qt::Key_Down} << 1 << 2;
        QTest::newRow("End") << K{Qt::Key_End} << 1 << 8;
        QTest::newRow("End, Up") << K{Qt::Key_End, Qt::Key_Up} << 1 << 7;
        QTest::newRow("End, Home") << K{Qt::Key_End, Qt::Key_Home} << 1 << 1;
        QTest::newRow("Up at switch 1 stays") << K{Qt::Key_Up} << 1 << 1;
        QTest::newRow("Down at switch 8 stays") << K{Qt::Key_End, Qt::Key_Down} << 1 << 8;
        QTest::newRow("Left to position 0") << K{Qt::Key_Left} << 0 << 1;
        QTest::newRow("Left at position 0 stays") << K{Qt::Key_Left, Qt::Key_Left} << 0 << 1;
        // Two Downs go from switch 1 to 3, then Right goes from position 1 to 2 and leaves the
        // switch at 3.
        QTest::newRow("Right keeps the switch") << K{Qt::Key_Down, Qt::Key_Down, Qt::Key_Right} << 2 << 3;
        // Seven Rights from position 1: 1 + 7 = 8.
        QTest::newRow("Right from 7 goes to 8") << K{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right,
                                                     Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}
                                                << 8 << 1;
        // Position 15 (F) is reached with the fourteenth Right; the last two must neither wrap
        // round to 0 nor run past the end.
        Keys toEnd(16, Qt::Key_Right);
        QTest::newRow("Right at F stays") << toEnd << 15 << 1;
    }

    void keysMoveTheCurrentSwitch()
    {
        QFETCH(Keys, keys);
        QFETCH(int, position);
        QFETCH(int, switchNumber);
        QVERIFY(tabIntoPicture());
        // Kept to show that moving about flips nothing: the switches must be the same after the
        // keys.
        const SwitchBank before = seam(*form).switches();
        press(keys);
        QCOMPARE(picture()->currentPosition(), position);
        QCOMPARE(picture()->currentSwitch(), switchNumber);
        QCOMPARE(seam(*form).switches(), before);
        // The picture keeps the widget focus throughout, so a screen reader learns of the current
        // switch through focusChild, which must follow the keys.
        QAccessibleInterface* focused = QAccessible::queryAccessibleInterface(picture())->focusChild();
        QVERIFY(focused);
        QCOMPARE(focused->text(QAccessible::Name), SwitchNames(*form).name(position, switchNumber));
        QVERIFY(focused->state().focused);
    }

    // Space, the toggle action and a click on the same switch end alike:
    // the picture pixel for pixel, the settings, the lists, the labels.
    void flipsLikeAClick_data()
    {
        // The keys lead the keyboard user from position 1, switch 1 to the switch, while the other
        // two columns tell the mouse where to click. Both must name the same switch, or the row
        // compares two different flips.
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("switchNumber");
        using K = Keys;
        QTest::newRow("position 1 switch 2, the frequency") << K{Qt::Key_Down} << 1 << 2;
        QTest::newRow("position 0, no setting") << K{Qt::Key_Left} << 0 << 1;
        // Right goes from position 1 to 2, End from switch 1 to 8.
        QTest::newRow("position 2 switch 8, a voltage ratio bit: labels follow")
            << K{Qt::Key_Right, Qt::Key_End} << 2 << 8;
        QTest::newRow("position 8 switch 8, Alarm1 overvoltage")
            << K{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right,
                 Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_End}
            << 8 << 8;
        // Four Rights go from position 1 to 5, two Downs from switch 1 to 3.
        QTest::newRow("position 5 switch 3, settingless")
            << K{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down} << 5 << 3;
    }

    // Flips the same switch in two windows, by mouse in one and by keyboard in the other, and
    // compares all that outcomeOf gathers. Then both flip it back, by a second click and by the
    // accessible action.
    void flipsLikeAClick()
    {
        QFETCH(Keys, keys);
        QFETCH(int, position);
        QFETCH(int, switchNumber);

        // The second window gets a desktop of its own, declared first so that it outlives the form
        // that uses it.
        ScriptedDesktop clickDesktop;
        TMainForm clicked(clickDesktop);
        // Has to come before the outcome is taken: the fixture's window has every list filled, and
        // this one must match it.
        seam(clicked).buildEveryPage();
        clicked.show();
        QVERIFY(QTest::qWaitForWindowExposed(&clicked));
        QTest::mouseClick(clicked.findChild<SwitchPicture*>(QStringLiteral("MainImage")), Qt::LeftButton, {},
                          slotRect(position, switchNumber).center());
        const Outcome click = outcomeOf(clicked);
        // Shows that the click did flip something; two flips that both did nothing would compare
        // equal below. The switches are compared, not the settings, because a switch with no
        // setting changes only the former.
        QVERIFY(click.switches != seam(*form).switches());

        // The clicked window was shown last, so the fixture's window has to be made active again
        // before Tab can bring the focus to its picture.
        QVERIFY(tabIntoPicture());
        press(keys);
        QTest::keyClick(picture(), Qt::Key_Space);
        const Outcome key = outcomeOf(*form);
        QCOMPARE(key.switches, click.switches);
        QVERIFY(key.picture == click.picture);
        QCOMPARE(key.config, click.config);
        QCOMPARE(key.lists, click.lists);
        QCOMPARE(key.labels, click.labels);

        // The toggle action flips it back, as a second click does.
        QTest::mouseClick(clicked.findChild<SwitchPicture*>(QStringLiteral("MainImage")), Qt::RightButton, {},
                          slotRect(position, switchNumber).center());
        QAccessibleInterface* child = switchChild(picture(), position, switchNumber);
        // The next line uses the pointer, and a failed QVERIFY leaves the test before that.
        QVERIFY(child->actionInterface());
        child->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        const Outcome back = outcomeOf(*form);
        const Outcome clickBack = outcomeOf(clicked);
        QCOMPARE(back.switches, clickBack.switches);
        QVERIFY(back.picture == clickBack.picture);
        QCOMPARE(back.config, clickBack.config);
        QCOMPARE(back.labels, clickBack.labels);
    }

    void switchesAsAccessibleChildren_data()
    {
        // The rows describe a window as it starts, with word 07 for position 1: bits 0 to 2 are
        // set, so switches 1 to 3 are ON and switches 4 and 8 are OFF.
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("switchNumber");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("description");
        // The name says which switch and setting; the state is the check
        // box's, never repeated in the name. The description says what ON
        // stands for: an inverted flag's false word, an index's value with
        // this switch ON and the rest as they are, in the pages' units.
        QTest::newRow("frequency, stored the other way round")
            << 1 << 2 << "Position 1, switch 2: Frequency Selection" << true << "ON: 60 Hertz";
        QTest::newRow("wiring, stored the other way round")
            << 1 << 1 << "Position 1, switch 1: System Wiring" << true << "ON: 4-Wire";
        // The current transformer's index has nine bits: position 3 holds the low eight and this
        // switch the ninth. With the others at 0, turning it ON gives index 256, whose item reads
        // 50.
        QTest::newRow("CT ninth bit") << 1 << 8 << "Position 1, switch 8: Current Transformer Primary" << false
                                      << "ON: 50 : 5";
        // The lowest bit alone gives index 1, whose item reads 10.
        QTest::newRow("CT lowest bit") << 3 << 1 << "Position 3, switch 1: Current Transformer Primary" << false
                                       << "ON: 10 : 5";
        QTest::newRow("line voltage, a bit already ON")
            << 1 << 3 << "Position 1, switch 3: Nominal AC Line Voltage" << true << "ON: 120 VAC";
        // Switch 3 stays ON here, so 220 VAC is the value for switches 3 and 4 together, not for
        // switch 4 alone.
        QTest::newRow("line voltage, the next bit")
            << 1 << 4 << "Position 1, switch 4: Nominal AC Line Voltage" << false << "ON: 220 VAC";
        QTest::newRow("position 0") << 0 << 1 << "Position 0, switch 1: no setting" << false << "";
        QTest::newRow("settingless") << 5 << 4 << "Position 5, switch 4: no setting" << false << "";
        QTest::newRow("units, stored the other way round")
            << 5 << 2 << "Position 5, switch 2: Kilo Units" << false << "ON: Mega Units";
        QTest::newRow("a check box") << 6 << 8 << "Position 6, switch 8: Alarm1 Activation: Current Phase Loss" << false
                                     << "ON: checked";
        QTest::newRow("Alarm1 overvoltage")
            << 8 << 8 << "Position 8, switch 8: Alarm1 Overvoltage" << false << "ON: 110 %";
        // Position 12 is named C. Its word at the start is c0, bits 6 and 7, so switches 7 and 8
        // are ON.
        QTest::newRow("mode, in hex") << 12 << 8 << "Position C, switch 8: Mode" << true << "ON: OM-7000";
        QTest::newRow("shared caption") << 15 << 1 << "Position F, switch 1: Load Shed Parameter" << false
                                        << "ON: Watts, demand";
        QTest::newRow("pulse rate") << 15 << 5 << "Position F, switch 5: Rate" << false << "ON: 2";
    }

    void switchesAsAccessibleChildren()
    {
        QFETCH(int, position);
        QFETCH(int, switchNumber);
        QFETCH(QString, name);
        QFETCH(bool, on);
        QFETCH(QString, description);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(picture());
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Switch banks"));
        // 16 positions of 8 switches each. The picture's children are the switches and nothing
        // else.
        QCOMPARE(iface->childCount(), 128);
        QAccessibleInterface* child = iface->child(switchChildIndex(position, switchNumber));
        QCOMPARE(child->text(QAccessible::Name), name);
        QCOMPARE(child->text(QAccessible::Description), description);
        QCOMPARE(child->role(), QAccessible::CheckBox);
        // The state is an integer bit-field; the cast gives QCOMPARE the same type on both sides.
        QCOMPARE(bool(child->state().checked), on);
        QVERIFY(child->state().checkable);
        QCOMPARE(child->parent(), iface);
        // The index must lead to the child and back again, as a reader walking the tree relies on
        // both ways.
        QCOMPARE(iface->indexOfChild(child), switchChildIndex(position, switchNumber));
        const QRect slot = slotRect(position, switchNumber);
        // Accessible rectangles are in screen coordinates, so the slot's corner is mapped and its
        // size kept.
        QCOMPARE(child->rect(), QRect(picture()->mapToGlobal(slot.topLeft()), slot.size()));
        // Compares pointers: the picture must hand out the same interface for a switch each time,
        // not a new one for each question.
        QCOMPARE(iface->childAt(child->rect().center().x(), child->rect().center().y()), child);
        QCOMPARE(child->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::toggleAction()});
    }

    // A flip marks the switch changed, in its description as well as in
    // red; flipping it back clears the mark. (What the flip announces is
    // heard in the screen-reader test: offscreen, Qt sends no accessibility
    // events.)
    void aFlipMarksTheSwitchChanged()
    {
        // Both interfaces are fetched once, before any flip, so the later checks also show that a
        // description is worked out when asked for and not kept from the first time.
        QAccessibleInterface* frequency = switchChild(picture(), 1, 2);
        QAccessibleInterface* voltage = switchChild(picture(), 1, 4);
        picture()->toggle(1, 2);
        QCOMPARE(frequency->text(QAccessible::Description), QStringLiteral("ON: 60 Hertz, changed"));
        picture()->toggle(1, 4);
        QCOMPARE(voltage->text(QAccessible::Description), QStringLiteral("ON: 220 VAC, changed"));
        // Only this switch returns to its first state. The mark belongs to each switch by itself,
        // so the voltage switch flipped in between keeps its own.
        picture()->toggle(1, 2);
        QCOMPARE(frequency->text(QAccessible::Description), QStringLiteral("ON: 60 Hertz"));
        QCOMPARE(voltage->text(QAccessible::Description), QStringLiteral("ON: 220 VAC, changed"));
    }

    // Ctrl+C on the picture gives the switch words as om7tool encode prints
    // them; Ctrl+V takes them back, also fifteen (as om7tool decode takes
    // them) or on lines with commas: the pages follow and the levers that
    // differ show changed, as if each switch had been flipped.
    void copyAndPasteTheSwitchWords_data()
    {
        QTest::addColumn<QString>("clipboard");
        // Position 3 word 0x2c and position 1 switch 8: CT index 300 ("2250").
        QTest::newRow("sixteen, as om7tool encode prints them") << "00 87 00 2c 00 01 00 00 00 00 00 00 c0 00 00 00";
        // Fifteen words leave out position 0, so the first one, 87, is for position 1. Capital hex
        // digits are taken too.
        QTest::newRow("fifteen, as om7tool decode takes them") << "87 00 2C 00 01 00 00 00 00 00 00 C0 00 00 00";
        QTest::newRow("on lines, with commas") << "00, 87, 00, 2c,\n00, 01, 00, 00,\n00 00 00 00 c0 00 00 00\n";
    }

    void copyAndPasteTheSwitchWords()
    {
        QFETCH(QString, clipboard);
        QVERIFY(tabIntoPicture());
        QTest::keyClick(picture(), Qt::Key_C, Qt::ControlModifier);
        // The words run from position 0 to position F, two hex digits each, with switch 1 as the
        // lowest bit: 07 is switches 1 to 3 of position 1, c0 is switches 7 and 8 of position C.
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("00 07 00 00 00 01 00 00 00 00 00 00 c0 00 00 00"));

        QGuiApplication::clipboard()->setText(clipboard);
        QTest::keyClick(picture(), Qt::Key_V, Qt::ControlModifier);
        // Switch 8 of position 1 (87 instead of 07) adds 256 to the 0x2c = 44 of position 3, which
        // makes 300.
        QCOMPARE(seam(*form).config().CTIndex, 300);
        QCOMPARE(list("CTCB")->currentText(), QStringLiteral("2250"));
        QCOMPARE(seam(*form).switches()[3], 0x2c);
        // This lever went from OFF to ON, as 07 became 87, so it must carry the mark as if flipped
        // by hand.
        QVERIFY(switchChild(picture(), 1, 8)->text(QAccessible::Description).endsWith(QStringLiteral("changed")));
        QTest::keyClick(picture(), Qt::Key_C, Qt::ControlModifier);
        // Whichever form was pasted, the copy comes out in one form: sixteen words in small
        // letters with single spaces.
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("00 87 00 2c 00 01 00 00 00 00 00 00 c0 00 00 00"));
        // A paste that is taken shows no message; a refused one leaves an entry in this log.
        QVERIFY(desktop->log.isEmpty());
    }

    // Other text is refused with the reason, and nothing changes.
    void pasteOfOtherTextChangesNothing_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("a sentence") << "Position 1 is 87";
        QTest::newRow("fourteen words") << "87 00 2c 00 01 00 00 00 00 00 00 c0 00 00";
        // Fifteen words, so the count is right and only the length of the first word is wrong.
        QTest::newRow("a word of three digits") << "187 00 2c 00 01 00 00 00 00 00 00 c0 00 00 00";
        QTest::newRow("nothing") << "";
    }

    void pasteOfOtherTextChangesNothing()
    {
        QFETCH(QString, clipboard);
        QVERIFY(tabIntoPicture());
        const Outcome before = outcomeOf(*form);
        QGuiApplication::clipboard()->setText(clipboard);
        QTest::keyClick(picture(), Qt::Key_V, Qt::ControlModifier);
        // Exactly one message. Only its opening is compared, since the reason after the colon
        // depends on the text.
        QCOMPARE(desktop->log.size(), 1);
        QVERIFY2(desktop->log.first().startsWith(QStringLiteral("warning [OK] The clipboard holds no switch words: ")),
                 qPrintable(desktop->log.first()));
        // Nothing may be taken over in part: a text whose first words are good, such as the one of
        // fourteen, must leave the switches, the settings and the picture as they were.
        const Outcome after = outcomeOf(*form);
        QCOMPARE(after.switches, before.switches);
        QCOMPARE(after.config, before.config);
        QVERIFY(after.picture == before.picture);
    }

    // A drop-down's unit is part of what a reader says of it.
    void dropDownsDescribedByTheirUnits_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("unit");
        const char* rows[][2] = {
            {"CTCB", ": 5"},        {"PTCB", ": 1"},        {"LineACCB", "VAC"},      {"CurrentDmdCB", "min."},
            {"PowerDmdCB", "min."}, {"ADelayCB1", "sec."},  {"ResetDelayCB", "sec."}, {"ResetThresholdCB1", "%"},
            {"OverDetectCB1", "%"}, {"UnderDetectCB", "%"}, {"PUCB1", "%"},           {"RateCB", ""},
            {"LSShedCB", "%"},      {"LSParamCB", ""},
        };
        // The control's name is also the row's name, so a failure tells which drop-down it was.
        for (const auto& row : rows)
            QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
    }

    void dropDownsDescribedByTheirUnits()
    {
        QFETCH(QString, control);
        QFETCH(QString, unit);
        auto* list = form->findChild<QComboBox*>(control);
        QVERIFY(list);
        // A level's trip and reset voltages follow its unit.
        const QString description = QAccessible::queryAccessibleInterface(list)->text(QAccessible::Description);
        // OverDetectCB1, for example, may read "%" alone or "%. Alarm" followed by the rest of its
        // voltage readout.
        QVERIFY2(description == unit || description.startsWith(unit + QStringLiteral(". Alarm")),
                 qPrintable(description));
    }

    void everySwitchIsNamed()
    {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(picture());
        QSet<QString> names;
        for (int i = 0; i < iface->childCount(); ++i) {
            const QString name = iface->child(i)->text(QAccessible::Name);
            QVERIFY2(name.startsWith(QStringLiteral("Position ")) && !name.contains(QStringLiteral(": ,")),
                     qPrintable(name));
            names.insert(name);
        }
        // The set drops duplicates, so 128 entries mean that no two switches share a name.
        // Switches with no setting differ by their position and number.
        QCOMPARE(names.size(), 128);
    }

    void tooltipNamesTheSwitch()
    {
        const QPoint at = slotRect(1, 2).center();
        // The event carries the point twice: in the picture's coordinates, which find the switch,
        // and on the screen, where the tip belongs.
        QHelpEvent help(QEvent::ToolTip, at, picture()->mapToGlobal(at));
        QApplication::sendEvent(picture(), &help);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Position 1, switch 2: Frequency Selection, ON (ON: 60 Hertz)"));
        // This point lies on no switch, so the tip of the last one must go. It is waited for
        // because QToolTip may take a moment to hide.
        QHelpEvent between(QEvent::ToolTip, QPoint(5, 5), picture()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(picture(), &between);
        QTRY_VERIFY(QToolTip::text().isEmpty());
    }

    // The keyboard reaches the tooltip too: Shift+F1 shows the current
    // switch's, with its state word.
    void shiftF1ShowsTheCurrentSwitchsTooltip()
    {
        QVERIFY(tabIntoPicture());
        press({Qt::Key_Down});
        QTest::keyClick(picture(), Qt::Key_F1, Qt::ShiftModifier);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Position 1, switch 2: Frequency Selection, ON (ON: 60 Hertz)"));
        QCOMPARE(seam(*form).switches(), seam(*form).shownSwitches());
    }

    // The focus is framed after a key and until the next mouse press, the
    // picture's frame as every control's ring: a click on a tab leaves no
    // ring on the page's first control, nor a frame back on Switches.
    void framedOnlyAfterTheKeyboard_data()
    {
        // The steps are words that the test below turns into keys and clicks. A word it has no
        // branch for does nothing, so a new one needs its branch there.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<bool>("framed");
        // The name QTabWidget gives its own tab bar.
        const QString tabs = QStringLiteral("qt_tabwidget_tabbar");
        QTest::newRow("Tab into the picture") << QStringList{"Tab"} << "MainImage" << true;
        // The focus goes to the tab row, and its ring shows because a key brought it there; the
        // picture's frame must then be off.
        QTest::newRow("a page by Ctrl+Tab") << QStringList{"Tab", "Ctrl+Tab"} << tabs << true;
        QTest::newRow("a click on the picture") << QStringList{"Tab", "click picture"} << "MainImage" << false;
        QTest::newRow("a key after the click") << QStringList{"Tab", "click picture", "Down"} << "MainImage" << true;
        QTest::newRow("a click on a tab") << QStringList{"Tab", "click tab 1"} << "CTCB" << false;
        QTest::newRow("back on Switches by clicks")
            << QStringList{"Tab", "click tab 1", "click tab 0"} << "MainImage" << false;
        QTest::newRow("back on Switches by Tab after clicks")
            << QStringList{"click tab 1", "click tab 0", "Tab"} << "MainImage" << true;
    }

    void framedOnlyAfterTheKeyboard()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, focused);
        QFETCH(bool, framed);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTabBar* tabs = form->findChild<QTabWidget*>(QStringLiteral("TabbedNotebook1"))->tabBar();
        // Every row starts with the focus on the tab row, which is why a first Tab reaches the
        // picture.
        QTRY_COMPARE(QApplication::focusWidget(), tabs);
        for (const QString& step : steps) {
            // Asked anew for each step, as the step before may have moved the focus; keys go to
            // whatever has it now, clicks to a fixed widget.
            QWidget* at = QApplication::focusWidget();
            if (step == u"Tab")
                QTest::keyClick(at, Qt::Key_Tab);
            else if (step == u"Down")
                QTest::keyClick(at, Qt::Key_Down);
            else if (step == u"Ctrl+Tab")
                QTest::keyClick(at, Qt::Key_Tab, Qt::ControlModifier);
            else if (step == u"click picture")
                QTest::mouseClick(picture(), Qt::LeftButton, {}, QPoint(5, 5));
            else if (step.startsWith(u"click tab "))
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(step.back().digitValue()).center());
        }
        QWidget* at = QApplication::focusWidget();
        QVERIFY(at);
        QCOMPARE(at->objectName(), focused);
        // initFrom sets State_KeyboardFocusChange from the widget's window, and styles go by that
        // flag when they draw focus rings. So this checks the ring of any control without looking
        // at pixels.
        QStyleOption option;
        option.initFrom(at);
        QCOMPARE(bool(option.state & QStyle::State_KeyboardFocusChange), framed);
        // The picture's frame needs both a keyboard change and the focus: with the focus on the
        // tab row it stays off even where the row expects a ring.
        QCOMPARE(picture()->focusFrameShown(), framed && at == picture());
    }

    // The frame is the widget's, over the bitmap: the bitmap stays as drawn,
    // and a mouse user never sees the frame.
    void focusFrameOnlyAfterTheKeyboard()
    {
        const QImage drawn = picture()->image();
        const int width = 2;
        // The slot grown by 2 px on each side, so a slot of w x h gives a frame of w + 4 by h + 4.
        // Shrinking it by the same amount below gives the slot again.
        const QRect frame = slotRect(1, 1).adjusted(-width, -width, width, width);
        const QColor highlight = QColor::fromRgb(kFocusFrameColour);
        // Grabs the widget as painted, frame included, whereas image() gives the bitmap alone.
        // Both sides are brought to one format because QImage's == treats different formats as
        // unequal.
        auto shown = [&] { return picture()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
        const QRect inside = frame.adjusted(width, width, -width, -width);
        // Every pixel of the ring must have exactly the frame's colour; a single blended or
        // missing one fails.
        auto framed = [&](const QImage& image) {
            for (int y = frame.top(); y <= frame.bottom(); ++y)
                for (int x = frame.left(); x <= frame.right(); ++x)
                    if (!inside.contains(x, y) && image.pixelColor(x, y) != highlight)
                        return false;
            return true;
        };

        // A click: focus, no frame, the picture exactly as drawn.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTest::mouseClick(picture(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(picture()->hasFocus());
        QVERIFY(!picture()->focusFrameShown());
        // The click fell beside the switches, so it gave the picture the focus and flipped
        // nothing; the bitmap taken at the start still holds.
        QVERIFY(shown() == drawn.convertToFormat(QImage::Format_RGB32));

        // A key there shows it around the current switch.
        QTest::keyClick(picture(), Qt::Key_Home);
        // Home leaves the current switch at 1 of position 1, where it already was, so the frame is
        // due around the slot measured above.
        QVERIFY(picture()->focusFrameShown());
        const QImage withFrame = shown();
        QVERIFY(framed(withFrame));
        QVERIFY(picture()->image() == drawn);
        // Only the frame's pixels differ from the bitmap.
        for (int y = 0; y < withFrame.height(); ++y)
            for (int x = 0; x < withFrame.width(); ++x)
                if (!frame.contains(x, y) || inside.contains(x, y))
                    QVERIFY(withFrame.pixel(x, y) == drawn.pixel(x, y));
        // Seen against both what it borders: at least 3:1 against the slot
        // it surrounds and the white bank body outside it.
        const QColor slot = QColor::fromRgb(kSlotColour);
        // One slot-coloured pixel in the top row just inside the frame is enough to show that the
        // frame touches the slot.
        bool bordersSlot = false;
        for (int x = inside.left(); x <= inside.right(); ++x)
            bordersSlot = bordersSlot || withFrame.pixelColor(x, inside.top()) == slot;
        QVERIFY(bordersSlot);
        QCOMPARE(withFrame.pixelColor(frame.center().x(), frame.top() - 1), QColor(Qt::white));
        QVERIFY(contrast(highlight, slot) >= 3.0);
        QVERIFY(contrast(highlight, Qt::white) >= 3.0);

        // The next click hides it again; a click on a switch makes it current.
        QTest::mouseClick(picture(), Qt::LeftButton, {}, slotRect(3, 5).center());
        QVERIFY(!picture()->focusFrameShown());
        // The click also flips switch 5 of position 3, so the last comparison takes the picture's
        // present bitmap, not the one drawn at the start.
        QCOMPARE(picture()->currentPosition(), 3);
        QCOMPARE(picture()->currentSwitch(), 5);
        QVERIFY(shown() == picture()->image().convertToFormat(QImage::Format_RGB32));
    }
};

// Makes the QApplication that the widgets need and runs the slots. The moc include has to follow
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestSwitchKeyboard)
#include "test_switchkeyboard.moc"
