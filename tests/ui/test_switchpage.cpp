// The Switches page of the real window: the picture it shows, switches
// flipped by mouse releases on the picture, the page-change encoding and the
// red marks against the snapshot of start-up, New and Open.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "formaccess.h"
#include "bankgeometry.h"
#include "switchgeometry.h"
#include "settingsfixture.h"
#include "helpviewer.h"
#include "programlook.h"
#include "bankpicture.h"
#include "scripteddesktop.h"
#include "windowfixture.h"
#include "settingsfile.h"
#include "switchpicture.h"
#include "tripreset.h"
#include "xrom7km.h"

// Drives a real main window through mouse releases, tab clicks and menu actions, then compares its
// switch banks and its picture with expected ones computed here. A test starts from the encoded
// default settings, flips a switch or edits a control, and checks the current bank, the snapshot
// and the bitmap together. The snapshot decides what is red, so a test has to follow both banks.
// The data-driven tests fetch mouse buttons and modifiers from table columns, which is why these
// two types are registered with Qt's meta-type system.
Q_DECLARE_METATYPE(Qt::MouseButton)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace {

// The picture as it must look for these two banks.
QImage drawn(const SwitchBank& switches, const SwitchBank& shown)
{
    // Painting starts from a freshly loaded picture, so marks from an earlier call cannot leak
    // into the expected image.
    QImage image = loadSwitchPicture();
    paintBanks(image, switches, shown);
    return image;
}

// Takes the bank by value, so the caller's copy stays as it was. Switch numbers run from 1 to 8
// and map to bits 0 to 7: switch 8 toggles 1 << 7 = 0x80. Because it is an XOR, a second call with
// the same arguments restores the bank.
SwitchBank flipped(SwitchBank bank, int position, int switchNumber)
{
    bank[static_cast<std::size_t>(position)] ^= static_cast<std::uint16_t>(1u << (switchNumber - 1));
    return bank;
}

// Where two pictures first differ, for the failure message.
QString firstDifference(const QImage& shown, const QImage& expected)
{
    // The sizes must agree before the scan, since the loops take their limits from the first image
    // and would read outside a smaller second one.
    if (shown.size() != expected.size())
        return QStringLiteral("size %1x%2").arg(shown.width()).arg(shown.height());
    // Scans row by row from the top and stops at the first mismatch. An empty string means the
    // pictures are equal, and showsBanks relies on that.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != expected.pixel(x, y))
                return QStringLiteral("pixel %1,%2 is %3 instead of %4")
                    .arg(x)
                    .arg(y)
                    .arg(shown.pixel(x, y), 6, 16)
                    .arg(expected.pixel(x, y), 6, 16);
    return {};
}

// A failed check in a helper ends the test function too.
#define SHOWS_BANKS(switches, shown)                                                                                   \
    do {                                                                                                               \
        showsBanks(switches, shown);                                                                                   \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

// These are opaque QRgb values, directly comparable with what QImage::pixel() returns.
const QRgb kRed = SwitchGeometry::kChangedColour;
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);

// Alarm 1's labels carry the suffix 1 and alarm 2's have none, so alarm1 = true reads OVDetectLbl1
// and so on. The order over, under, unbalance has to match labelsFor, because the two lists are
// compared element by element.
QStringList labelTexts(TMainForm& form, bool alarm1)
{
    QStringList texts;
    for (const char* name : {"OVDetectLbl", "UVDetectLbl", "PUDetectLbl"}) {
        const QString n = QString::fromLatin1(name) + (alarm1 ? QStringLiteral("1") : QString());
        texts << form.findChild<QLabel*>(n)->text();
    }
    return texts;
}

// Computes the expected texts straight from a configuration, without the window. The alarm index
// counts from zero: alarm 1 is 0 and alarm 2 is 1.
QStringList labelsFor(const Configuration& c, bool alarm1)
{
    const TripResetLabels l = formatTripResetLabels(ComputeTripReset(tripResetInputsFor(c, alarm1 ? 0 : 1)));
    return {QString::fromStdString(l.over), QString::fromStdString(l.under), QString::fromStdString(l.unbalance)};
}

} // namespace

// QObject has to be the first base, because moc requires that under multiple inheritance. The
// fixture supplies the window, the picture and the scripted desktop that the tests share.
class TestSwitchPage : public QObject, public WindowFixture {
    Q_OBJECT

private:
    QTabWidget* notebook() const { return form->findChild<QTabWidget*>(QStringLiteral("TabbedNotebook1")); }

    // A release on the picture after a press elsewhere on it: only the
    // release may count.
    void release(QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {})
    {
        // The press lands on switch 1 of position 7. If presses flipped switches, that bank would
        // change and the bank comparison after the release would fail.
        QTest::mousePress(picture(), button, mods, onSlot(7, 1));
        QTest::mouseRelease(picture(), button, mods, at);
    }

    // The user clicks a tab.
    void clickTab(int index)
    {
        // Calls the fixture's version, which this one hides, then confirms the tab really changed.
        // A failed QCOMPARE leaves just this helper, and the test stops at its next SHOWS_BANKS.
        WindowFixture::clickTab(index);
        QCOMPARE(notebook()->currentIndex(), index);
    }

    // The window's bitmap is the drawing of Switches against ShownSwitches,
    // and what the widget shows is that bitmap.
    void showsBanks(const SwitchBank& switches, const SwitchBank& shown)
    {
        // The two banks are compared before the picture, so a wrong state is reported as such and
        // not as a puzzling pixel difference. The bitmap is read from the widget's image, so this
        // also works while another page is in front.
        QCOMPARE(seam(*form).switches(), switches);
        QCOMPARE(seam(*form).shownSwitches(), shown);
        const QString difference = firstDifference(picture()->image(), drawn(switches, shown));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // The controls show the record (nothing to copy back).
    void controlsShowRecord()
    {
        // ObjToVar copies the controls into the record, so an unchanged record means they already
        // agreed. The call writes to the form, so when they disagree the record is left altered.
        const Configuration before = seam(*form).config();
        seam(*form).ObjToVar();
        QVERIFY(seam(*form).config() == before);
    }

private Q_SLOTS:
    void initTestCase() { setApplicationHelpFile(QStringLiteral("XROM7K.HLP")); }

    // Qt Test runs init and cleanup around each data row as well as each plain test, so no row
    // sees switches flipped by another.
    void init() { QVERIFY(startWindow(Pages::EveryListFilled)); }
    void cleanup() { stopWindow(); }

    void startUpShowsTheDefaults()
    {
        const SwitchBank defaults = SetSwitches(defaultSettings());
        QCOMPARE(picture()->parentWidget()->objectName(), QStringLiteral("SwitchesPage"));
        QCOMPARE(picture()->geometry(), QRect(5, 12, 470, 275));
        SHOWS_BANKS(defaults, defaults);
        // Levers are drawn, none red, every outline black; bank 0 all OFF.
        const QImage& image = picture()->image();
        // The expected image comes from the same paintBanks the checks rely on, so a painter that
        // drew nothing could still match. This comparison and the fixed colours below do not
        // depend on it.
        QVERIFY(image != loadSwitchPicture());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QVERIFY2(image.pixel(x, y) != kRed, qPrintable(QStringLiteral("red at %1,%2").arg(x).arg(y)));
        for (int p = 0; p < 16; ++p)
            QCOMPARE(image.pixel(outlineCorner(p)), kBlack);
        for (int s = 1; s <= 8; ++s)
            QCOMPARE(image.pixel(leverInside(0, s, false)), kWhite);
        // On screen, pixel for pixel.
        QCOMPARE(picture()->grab().toImage().convertToFormat(QImage::Format_RGB32), image);
    }

    void releaseFlips_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("position"); // -1: nothing hit
        QTest::addColumn<int>("switchNumber");
        // A named empty value of the exact column type. Qt Test checks the type of streamed data
        // against the column, which is also why single modifiers are wrapped in
        // Qt::KeyboardModifiers below.
        const Qt::KeyboardModifiers none;
        // The hit rows fit x = 18 + 60 * (position % 8) and y = 7 + 150 * (position / 8) + 8 *
        // (switch - 1) for a slot's top left corner. Position 15 switch 8 gives 18 + 420 = 438 and
        // 7 + 150 + 56 = 213.
        QTest::newRow("top left of bank 0 switch 1, left") << QPoint(18, 7) << Qt::LeftButton << none << 0 << 1;
        QTest::newRow("bottom right of bank 0 switch 1, right with shift")
            << QPoint(29, 12) << Qt::RightButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0 << 1;
        QTest::newRow("bank 1 switch 2 (frequency), left with control")
            << QPoint(78, 15) << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier) << 1 << 2;
        QTest::newRow("bank 15 switch 8 (pulse rate), right") << QPoint(438, 213) << Qt::RightButton << none << 15 << 8;
        QTest::newRow("bank 8 switch 1 (alarm 1 enabled), middle with alt and shift")
            << QPoint(18, 157) << Qt::MiddleButton << Qt::KeyboardModifiers(Qt::AltModifier | Qt::ShiftModifier) << 8
            << 1;
        // The misses sit one pixel outside the slot, which spans x 18 to 29 and y 7 to 12, so an
        // off-by-one in the hit test shows up here.
        QTest::newRow("right of the slot") << QPoint(30, 7) << Qt::LeftButton << none << -1 << 0;
        QTest::newRow("left of the slot") << QPoint(17, 7) << Qt::RightButton << none << -1 << 0;
        QTest::newRow("gap below switch 1")
            << QPoint(18, 13) << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier) << -1 << 0;
        QTest::newRow("bank body beside the numbers") << QPoint(12, 40) << Qt::LeftButton << none << -1 << 0;
        QTest::newRow("rotary switch of bank 0") << QPoint(24, 98) << Qt::RightButton << none << -1 << 0;
        QTest::newRow("background") << QPoint(469, 274) << Qt::LeftButton << none << -1 << 0;
    }

    void releaseFlips()
    {
        QFETCH(QPoint, at);
        QFETCH(Qt::MouseButton, button);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, position);
        QFETCH(int, switchNumber);

        const SwitchBank defaults = SetSwitches(defaultSettings());
        // A miss must leave the defaults untouched. The switch number 0 in those rows is never
        // used, as flipped would shift by -1 with it.
        const SwitchBank expected = position < 0 ? defaults : flipped(defaults, position, switchNumber);
        release(at, button, modifiers);
        SHOWS_BANKS(expected, defaults);
        // The record is the decoding of the clicked bank, and the pages show it.
        Configuration decoded = defaultSettings();
        // Decoding writes into a copy of the defaults, so a switch that stands for no setting,
        // such as switch 1 of bank 0, leaves the expected record at its defaults.
        ReadSwitches(expected, decoded);
        QVERIFY(seam(*form).config() == decoded);
        controlsShowRecord();
        if (position >= 0) {
            // The lever is looked up on the side it has after the flip, since a row may turn a
            // switch on or off.
            const bool on = switchOn(expected, position, switchNumber);
            QCOMPARE(picture()->image().pixel(leverInside(position, switchNumber, on)), kRed);
            QCOMPARE(picture()->image().pixel(outlineCorner(position)), kRed);
        }
    }

    void decodedSettingReachesThePages()
    {
        // Switch 2 of position 1 ON stands for 60 Hz: off means 50 Hz.
        release(onSlot(1, 2));
        // The default has this switch ON, so one release turns it off.
        QVERIFY(form->findChild<QRadioButton*>(QStringLiteral("Hz50RB"))->isChecked());
        // Position 3 switch 4: CT primary index 8.
        release(onSlot(3, 4));
        // Switch 4 is bit 3, worth 1 << 3 = 8, and no other switch of the position is on.
        QCOMPARE(list("CTCB")->currentIndex(), 8);
    }

    void flipAndFlipBack()
    {
        const SwitchBank defaults = SetSwitches(defaultSettings());
        // By default switch 1 of this bank is off and switch 8 is on, so the two flips cover both
        // directions: one red lever ends on the ON side, the other on the OFF side.
        release(onSlot(12, 1));
        release(onSlot(12, 8));
        SwitchBank both = flipped(flipped(defaults, 12, 1), 12, 8);
        SHOWS_BANKS(both, defaults);
        QCOMPARE(picture()->image().pixel(leverInside(12, 1, true)), kRed);
        QCOMPARE(picture()->image().pixel(leverInside(12, 8, false)), kRed);

        // One lever back: white again, the bank still marked by the other.
        release(onSlot(12, 1));
        // Red depends on the difference from the snapshot, not on having been clicked, so a lever
        // put back loses its mark. The outline stays red while one switch in the bank still
        // differs.
        SHOWS_BANKS(flipped(defaults, 12, 8), defaults);
        QCOMPARE(picture()->image().pixel(leverInside(12, 1, false)), kWhite);
        QCOMPARE(picture()->image().pixel(outlineCorner(12)), kRed);

        // Both back: the picture of start-up, black outline.
        release(onSlot(12, 8), Qt::RightButton);
        SHOWS_BANKS(defaults, defaults);
        QCOMPARE(picture()->image().pixel(leverInside(12, 8, true)), kWhite);
        QCOMPARE(picture()->image().pixel(outlineCorner(12)), kBlack);
        QVERIFY(seam(*form).config() == defaultSettings());
    }

    void settinglessSwitch_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("switchNumber");
        QTest::newRow("bank 0 switch 1") << 0 << 1;
        QTest::newRow("bank 0 switch 8") << 0 << 8;
        QTest::newRow("position 5 switch 3") << 5 << 3;
        QTest::newRow("position 5 switch 4") << 5 << 4;
        QTest::newRow("position 5 switch 5") << 5 << 5;
    }

    // Shown ON and red until the next page change encodes the settings
    // again; no setting changes on the way.
    void settinglessSwitch()
    {
        QFETCH(int, position);
        QFETCH(int, switchNumber);
        const SwitchBank defaults = SetSwitches(defaultSettings());
        release(onSlot(position, switchNumber), Qt::RightButton);
        SHOWS_BANKS(flipped(defaults, position, switchNumber), defaults);
        QCOMPARE(picture()->image().pixel(leverInside(position, switchNumber, true)), kRed);
        QVERIFY(seam(*form).config() == defaultSettings());
        // This runs ObjToVar, and the check after the miss shows that copying the controls back
        // does not drop the flipped switch.
        controlsShowRecord();

        // A miss redraws too, and keeps it.
        release(QPoint(0, 0));
        SHOWS_BANKS(flipped(defaults, position, switchNumber), defaults);

        // Leaving the page encodes the banks from the settings. No setting holds this flip, so it
        // disappears, and returning does not bring it back.
        clickTab(2);
        SHOWS_BANKS(defaults, defaults);
        clickTab(0);
        SHOWS_BANKS(defaults, defaults);
        QVERIFY(seam(*form).config() == defaultSettings());
    }

    void pageChangeMarksTheChangedSwitches()
    {
        const SwitchBank defaults = SetSwitches(defaultSettings());
        clickTab(1);
        // "2250": switch 8 of position 1, and 44 at position 3.
        list("CTCB")->setCurrentIndex(300);
        QCOMPARE(list("CTCB")->currentText(), QStringLiteral("2250"));
        // Nothing is encoded before the page changes.
        SHOWS_BANKS(defaults, defaults);

        clickTab(0);
        // Index 300 is 256 + 44. The 256 goes to switch 8 of position 1 (0x80), and 44 = 4 + 8 +
        // 32 sets switches 3, 4 and 6 of position 3.
        SwitchBank changed = defaults;
        changed[1] |= 0x80;
        changed[3] = 44;
        SHOWS_BANKS(changed, defaults);
        Configuration expected = defaultSettings();
        expected.CTIndex = 300;
        // The bits written by hand above are checked against the encoder too, so an error shared
        // by the window and SetSwitches would still show.
        QCOMPARE(seam(*form).switches(), SetSwitches(expected));
        const QImage& image = picture()->image();
        for (int s : {3, 4, 6})
            QCOMPARE(image.pixel(leverInside(3, s, true)), kRed);
        QCOMPARE(image.pixel(leverInside(1, 8, true)), kRed);
        // The neighbouring lever stays white, so marking works per switch and not for the whole
        // bank.
        QCOMPARE(image.pixel(leverInside(1, 7, false)), kWhite);
        for (int p = 0; p < 16; ++p)
            QCOMPARE(image.pixel(outlineCorner(p)), p == 1 || p == 3 ? kRed : kBlack);

        // A change between two other pages encodes as well.
        clickTab(3);
        list("OverDetectCB1")->setCurrentIndex(5);
        clickTab(4);
        // expected still holds CTIndex 300, so the earlier change must stay marked next to the new
        // one.
        expected.Alarm1.OverIndex = 5;
        SHOWS_BANKS(SetSwitches(expected), defaults);
    }

    void snapshotMoments()
    {
        const QString path = dir->filePath(QStringLiteral("site.om7"));
        const SwitchBank defaults = SetSwitches(defaultSettings());
        Configuration edited = defaultSettings();
        // 257 = 256 + 1 needs nine bits, more than one bank of eight switches can hold.
        edited.PTIndex = 257;
        auto editAndLeave = [&] {
            clickTab(1);
            list("PTCB")->setCurrentIndex(257);
            clickTab(0);
        };

        // Saving keeps the marks.
        editAndLeave();
        SHOWS_BANKS(SetSwitches(edited), defaults);
        // Answers for dialogs are queued before trigger(), because the action runs to its end
        // inside that call.
        desktop->saveNames = {path};
        form->findChild<QAction*>(QStringLiteral("Save1"))->trigger();
        QVERIFY(QFileInfo::exists(path));
        SHOWS_BANKS(SetSwitches(edited), defaults);

        // Opening takes a new snapshot: nothing red.
        desktop->buttons = {QMessageBox::No};
        desktop->openNames = {path};
        form->findChild<QAction*>(QStringLiteral("Open1"))->trigger();
        SHOWS_BANKS(SetSwitches(edited), SetSwitches(edited));

        // So does New, back to the defaults.
        release(onSlot(4, 2));
        SHOWS_BANKS(flipped(SetSwitches(edited), 4, 2), SetSwitches(edited));
        desktop->buttons = {QMessageBox::No};
        form->findChild<QAction*>(QStringLiteral("New1"))->trigger();
        SHOWS_BANKS(defaults, defaults);

        // And Open of a file that cannot be read: the settings stay, the
        // marks go.
        editAndLeave();
        desktop->buttons = {QMessageBox::No};
        desktop->openNames = {dir->filePath(QStringLiteral("missing.om7"))};
        form->findChild<QAction*>(QStringLiteral("Open1"))->trigger();
        QVERIFY(desktop->log.last().startsWith(QStringLiteral("error [Cancel] Error - could not read from")));
        SHOWS_BANKS(SetSwitches(edited), SetSwitches(edited));
    }

    void flipRefreshesBothAlarmPages_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("switchNumber");
        QTest::addColumn<bool>("alarm1Changes");
        QTest::addColumn<bool>("alarm2Changes");
        // Line voltage and transformer ratio feed the labels of both alarms, while a threshold
        // belongs to one alarm and must leave the other's texts alone.
        QTest::newRow("line voltage (position 1 switch 4)") << 1 << 4 << true << true;
        QTest::newRow("transformer ratio (position 2 switch 1)") << 2 << 1 << true << true;
        QTest::newRow("transformer ratio bit 8 (position 1 switch 7)") << 1 << 7 << true << true;
        QTest::newRow("alarm 1 overvoltage (position 8 switch 8)") << 8 << 8 << true << false;
        QTest::newRow("alarm 1 unbalance (position 9 switch 6)") << 9 << 6 << true << false;
        QTest::newRow("alarm 2 undervoltage (position 11 switch 3)") << 11 << 3 << false << true;
        QTest::newRow("alarm 2 reset threshold (position 12 switch 4)") << 12 << 4 << false << true;
    }

    void flipRefreshesBothAlarmPages()
    {
        QFETCH(int, position);
        QFETCH(int, switchNumber);
        QFETCH(bool, alarm1Changes);
        QFETCH(bool, alarm2Changes);
        // The texts are read before the release, because the flip rewrites the labels.
        const QStringList before1 = labelTexts(*form, true), before2 = labelTexts(*form, false);
        release(onSlot(position, switchNumber));
        Configuration decoded = defaultSettings();
        ReadSwitches(flipped(SetSwitches(defaultSettings()), position, switchNumber), decoded);
        QCOMPARE(labelTexts(*form, true), labelsFor(decoded, true));
        QCOMPARE(labelTexts(*form, false), labelsFor(decoded, false));
        // Matching the computed texts is not enough, as a flip without effect could match as well.
        // These two checks prove that the row changes the alarms it names and no other.
        QCOMPARE(labelTexts(*form, true) != before1, alarm1Changes);
        QCOMPARE(labelTexts(*form, false) != before2, alarm2Changes);
        // An empty log means the flip brought up nothing on the scripted desktop.
        QCOMPARE(desktop->log, QStringList{});
    }
};

// Generates main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestSwitchPage)
#include "test_switchpage.moc"
