// The main window driven through its menu, its controls and a scripted
// desktop: start-up, the page bindings, the label wiring and every file and
// help command with each answer.
#include <algorithm>
#include <functional>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QMimeData>
#include <QtTest>

#include "formaccess.h"
#include "pagecontrols.h"
#include "settingsfixture.h"
#include "helpviewer.h"
#include "programlook.h"
#include "bindings.h"
#include "choicelists.h"
#include "commandline.h"
#include "scripteddesktop.h"
#include "windowfixture.h"
#include "settingsfileqt.h"
#include "switchbank.h"
#include "tripreset.h"
#include "xrom7ka.h"
#include "xrom7km.h"

using Button = QMessageBox::StandardButton;
using Rows = QStringList;

namespace {

// The title is this prefix plus the bare file name, while fileName() of the window holds the whole
// path. That is why the tests compare the title with QFileInfo(name).fileName() and not with the
// name itself.
const QString kTitle = QStringLiteral("XR OM7000 Configuration Utility - ");
// These follow the line format of the scripted desktop's log: the kind of box, its buttons in
// brackets, then the text. Tests append " -> " and the answer to get the full line. New, Exit and
// the close box ask with this wording, Open and a dropped file with the next one.
const QString kPromptNew = QStringLiteral("warning [Yes No Cancel] Save configuration?");
const QString kPromptOpen = QStringLiteral("warning [Yes No Cancel] Save changes to configuration?");
// A text that no label computation yields. setLabels writes it into the labels first, so a label
// that shows anything else afterwards must have been rewritten in between.
const QString kStale = QStringLiteral("stale");

// One row per field of the settings, in the order the pages show them.
struct FieldRow {
    // Must be spelt exactly as the setting's name in the window's binding table, because
    // bindingTableOrder compares the two. It also serves as the lookup key in indexOutsideList.
    const char* field;
    const char* first;  // the control, or the first button of a pair
    const char* second; // the second button of a pair
    int value;          // a value other than the default
    // std::function rather than a plain member pointer, since a row may need more than one store:
    // setting MegaUnits also clears KiloUnits. The getter returns int so that index and flag
    // fields can be compared and printed alike.
    std::function<void(Configuration&, int)> set;
    std::function<int(const Configuration&)> get;
};

// One use of either macro fills the last two members of a row, the setter and the getter, which is
// why the rows in the table end after a single macro call.
#define INDEX(path) OM7_INDEX_FIELD(path)
#define FLAG(path) OM7_FLAG_FIELD(path)
// The two alarm pages carry the same controls under names that differ by a suffix. #A turns the
// member name into text and S is joined to the control name as a literal, so ALARM_ROWS(Alarm1,
// "1") yields "Alarm1.DelayIndex" with "ADelayCB1", and ALARM_ROWS(Alarm2, "") yields
// "Alarm2.DelayIndex" with "ADelayCB". Each use adds 15 rows.
#define ALARM_ROWS(A, S)                                                                                               \
    {#A ".CurrentLoss", "CurrentLossChB" S, nullptr, 1, FLAG(A.CurrentLoss)},                                          \
        {#A ".Overvoltage", "OvervoltageChB" S, nullptr, 1, FLAG(A.Overvoltage)},                                      \
        {#A ".Undervoltage", "UndervoltageChB" S, nullptr, 1, FLAG(A.Undervoltage)},                                   \
        {#A ".VoltageLoss", "VoltageLossChB" S, nullptr, 1, FLAG(A.VoltageLoss)},                                      \
        {#A ".VoltageReversal", "VoltageReversalChB" S, nullptr, 1, FLAG(A.VoltageReversal)},                          \
        {#A ".VoltageUnbalance", "VoltageUnbalanceChB" S, nullptr, 1, FLAG(A.VoltageUnbalance)},                       \
        {#A ".DelayIndex", "ADelayCB" S, nullptr, 7, INDEX(A.DelayIndex)},                                             \
        {#A ".ResetDelayIndex", "ResetDelayCB" S, nullptr, 6, INDEX(A.ResetDelayIndex)},                               \
        {#A ".ResetThresholdIndex", "ResetThresholdCB" S, nullptr, 5, INDEX(A.ResetThresholdIndex)},                   \
        {#A ".OverIndex", "OverDetectCB" S, nullptr, 4, INDEX(A.OverIndex)},                                           \
        {#A ".UnderIndex", "UnderDetectCB" S, nullptr, 3, INDEX(A.UnderIndex)},                                        \
        {#A ".UnbalanceIndex", "PUCB" S, nullptr, 2, INDEX(A.UnbalanceIndex)},                                         \
        {#A ".Enabled", "AEnableRB" S, "ADisableRB" S, 1, FLAG(A.Enabled)},                                            \
        {#A ".Latched", "ALatchRB" S, "AUnlatchRB" S, 1, FLAG(A.Latched)},                                             \
    {                                                                                                                  \
#A ".Mode1", "AMode1RB" S, "AMode2RB" S, 0, FLAG(A.Mode1)                                                      \
    }

// Built on the first call and then shared by reference. indexOutsideList relies on this: it takes
// begin() and end() from separate calls, which is valid only because both refer to the same
// vector.
const std::vector<FieldRow>& fields()
{
    // Row order is part of the test, as bindingTableOrder compares it with the window's table.
    // Values differ from the defaults, and the index values differ among neighbours so that a
    // mixed-up control shows. 300 and 511 do not fit into a byte: an index narrowed to eight bits
    // would come back as 44 or 255 and fail the round trip.
    static const std::vector<FieldRow> rows = {
        {"CTIndex", "CTCB", nullptr, 300, INDEX(CTIndex)},
        {"PTIndex", "PTCB", nullptr, 511, INDEX(PTIndex)},
        {"LineACIndex", "LineACCB", nullptr, 12, INDEX(LineACIndex)},
        {"Hz50", "Hz50RB", "Hz60RB", 1, FLAG(Hz50)},
        {"CurrentDmdIndex", "CurrentDmdCB", nullptr, 7, INDEX(CurrentDmdIndex)},
        {"PowerDmdIndex", "PowerDmdCB", nullptr, 6, INDEX(PowerDmdIndex)},
        {"FixedWindow", "FixedRB", "SlidingRB", 1, FLAG(FixedWindow)},
        {"ModeOM7K", "OM7KRB", "OMIIRB", 0, FLAG(ModeOM7K)},
        {"NetworkProgrammable", "ZPERB", "ZPDRB", 0, FLAG(NetworkProgrammable)},
        {"PhaseABC", "ABCRB", "CBARB", 0, FLAG(PhaseABC)},
        {"Wire3", "W3RB", "W4RB", 1, FLAG(Wire3)},
        {"ResetEnergyEnabled", "RERB", "RDRB", 0, FLAG(ResetEnergyEnabled)},
        {"VarSignNegative", "INegRB", "IPosRB", 0, FLAG(VarSignNegative)},
        ALARM_ROWS(Alarm1, "1"),
        ALARM_ROWS(Alarm2, ""),
        {"InputSync", "SyncRB", "ResetRB", 0, FLAG(InputSync)},
        {"OutputPulse", "PulseRB", "LoadRB", 0, FLAG(OutputPulse)},
        {"PulseParamIndex", "ParamCB", nullptr, 5, INDEX(PulseParamIndex)},
        {"PulseRateIndex", "RateCB", nullptr, 15, INDEX(PulseRateIndex)},
        {"LSParamIndex", "LSParamCB", nullptr, 11, INDEX(LSParamIndex)},
        {"LSShedIndex", "LSShedCB", nullptr, 63, INDEX(LSShedIndex)},
        {"LSRestoreIndex", "LSRestoreCB", nullptr, 40, INDEX(LSRestoreIndex)},
        {"Version104", "VerCB", nullptr, 1, FLAG(Version104)},
        {"KiloUnits", "VerKRB", nullptr, 0, FLAG(KiloUnits)},
        // Mega alone needs kilo off: the two buttons show one choice.
        {"MegaUnits", "VerMRB", nullptr, 1,
         [](Configuration& c, int v) {
             // The default record has kilo set. With both flags set the pages show mega and read
             // kilo back as 0, so an expected record that kept kilo at 1 could not survive the
             // round trip.
             c.MegaUnits = static_cast<std::uint8_t>(v);
             c.KiloUnits = 0;
         },
         [](const Configuration& c) { return int(c.MegaUnits); }},
        {"DemandSyncInput", "DmdInputRB", "DmdTimeRB", 0, FLAG(DemandSyncInput)},
    };
    return rows;
}

// The first field in which two records differ, or empty.
QString firstDifference(const Configuration& a, const Configuration& b)
{
    // Compares through the getters of the table, not byte by byte, so a difference in padding or
    // in a byte without a row goes unnoticed. Pass the record under test first and the expected
    // one second: the message then reads, for instance, "CTIndex: 0 instead of 5".
    for (const FieldRow& row : fields()) {
        if (row.get(a) != row.get(b))
            return QStringLiteral("%1: %2 instead of %3").arg(QLatin1String(row.field)).arg(row.get(a)).arg(row.get(b));
    }
    // A null string means equal, so callers test isEmpty() and use the same string as the failure
    // text.
    return {};
}

// The order is over, under, unbalance, the same in which expectedLabels returns its texts.
// labels() and expectedLabels() are compared element by element, so a change of order here needs
// the same change there.
const char* const kAlarm1Labels[] = {"OVDetectLbl1", "UVDetectLbl1", "PUDetectLbl1"};
const char* const kAlarm2Labels[] = {"OVDetectLbl", "UVDetectLbl", "PUDetectLbl"};

} // namespace

// QtTest runs each private slot as a test and takes its rows from the slot of the same name with
// _data appended. Every row gets a fresh window from init(), so no test may count on what an
// earlier one left. The inherited fixture supplies the window, the scripted desktop and the
// folder; seam() reaches the window's record, switches and page transfers. QObject has to stay the
// first base, as moc requires.
class TestMainWindow : public QObject, public WindowFixture {
    Q_OBJECT

private:
    QAction* action(const char* name) const { return controlNamed<QAction>(name); }
    // Only joins the names and checks nothing, so a name with a subfolder that was not created
    // gives a path that cannot be written. The failed-write tests depend on that.
    QString pathFor(const QString& name) const { return dir->filePath(name); }

    // QVERIFY returns from this helper alone. On a failed write the test is marked as failed but
    // its body still runs on.
    void writeConfig(const QString& path, const Configuration& c) const { QVERIFY(writeSettingsFile(path, c)); }
    // A failed read only warns, and the record is returned as it then stands, starting from the
    // defaults. Callers have to compare a field whose expected value is not the default, such as
    // CT index 5, or a failed read would look like a success.
    Configuration readConfig(const QString& path) const
    {
        Configuration c = defaultSettings();
        if (!readSettingsFile(path, c))
            qWarning("cannot read %s", qPrintable(path));
        return c;
    }

    void setLabels(const QString& text)
    {
        for (const char* n : kAlarm1Labels)
            controlNamed<QLabel>(n)->setText(text);
        for (const char* n : kAlarm2Labels)
            controlNamed<QLabel>(n)->setText(text);
    }
    // "alarm1", "alarm2", "both" or "none": which pages' labels were redone.
    QString refreshedLabels()
    {
        // Takes the array by reference with its size, so the loop runs over exactly three names.
        // Adding the comparison result to n counts the labels that no longer show the stale text.
        auto changed = [this](const char* const(&names)[3]) {
            int n = 0;
            for (const char* name : names)
                n += controlNamed<QLabel>(name)->text() != kStale;
            return n;
        };
        const int one = changed(kAlarm1Labels), two = changed(kAlarm2Labels);
        // A refresh is expected to rewrite the three labels of an alarm together or leave them
        // alone. One or two changed labels give "partly", a word no data row expects, so the
        // comparison in the test fails.
        if ((one != 0 && one != 3) || (two != 0 && two != 3))
            return QStringLiteral("partly");
        return one && two ? QStringLiteral("both")
               : one      ? QStringLiteral("alarm1")
               : two      ? QStringLiteral("alarm2")
                          : QStringLiteral("none");
    }
    // The label texts the model gives for what the controls show now.
    QStringList expectedLabels(bool alarm1)
    {
        // ObjToVar is the window's own way to read the pages, but it overwrites the record. The
        // record is therefore copied first and put back after the reading, so that asking for the
        // expected texts does not alter what later checks see.
        const Configuration saved = seam(*form).config();
        seam(*form).ObjToVar();
        const Configuration shown = seam(*form).config();
        seam(*form).config() = saved;
        // The alarm is selected by number: 0 for Alarm1, 1 for Alarm2. The texts come from the
        // model's functions applied to the shown settings, so the comparison covers which inputs
        // the window used and where it wrote the result.
        const TripResetLabels l = formatTripResetLabels(ComputeTripReset(tripResetInputsFor(shown, alarm1 ? 0 : 1)));
        return {QString::fromStdString(l.over), QString::fromStdString(l.under), QString::fromStdString(l.unbalance)};
    }
    // Texts in the order of the given name array, ready to be compared with expectedLabels().
    QStringList labels(const char* const (&names)[3])
    {
        return {controlNamed<QLabel>(names[0])->text(), controlNamed<QLabel>(names[1])->text(),
                controlNamed<QLabel>(names[2])->text()};
    }

private Q_SLOTS:
    // Runs once before the first test. The name is application-wide state, appears in the help log
    // lines and must still be set after the help commands, which helpCommands checks.
    void initTestCase() { setApplicationHelpFile(QStringLiteral("XROM7K.HLP")); }

    // QtTest calls this before each data row as well as before each plain test, so a command that
    // renames, edits or closes the window cannot affect the next row.
    void init() { QVERIFY(startWindow()); }
    void cleanup() { stopWindow(); }

    void startUpWindow()
    {
        // A new window has the bare name "UNTITLED.OM7" without a folder. This exact text is what
        // makes Save ask for a name.
        QCOMPARE(form->windowTitle(), kTitle + QStringLiteral("UNTITLED.OM7"));
        QCOMPARE(seam(*form).fileName(), QStringLiteral("UNTITLED.OM7"));
        auto* notebook = controlNamed<QTabWidget>("TabbedNotebook1");
        QCOMPARE(notebook->currentIndex(), 0);
        QStringList tabs;
        for (int i = 0; i < notebook->count(); ++i)
            tabs << notebook->tabText(i);
        QCOMPARE(tabs, (Rows{"Switches", "Metering", "Configuration", "Alarm1", "Alarm2", "I/O"}));

        // With CustomizeWindowHint, Qt takes the title bar buttons from the individual hints. The
        // maximise button must be missing and the others present, which fits the fixed size
        // checked below.
        const Qt::WindowFlags flags = form->windowFlags();
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(action("N1")->isSeparator() && action("N2")->isSeparator());
        // The size is that of the page area; the menu bar comes on top of it. Equal minimum and
        // maximum sizes mean that the user cannot resize the window.
        QCOMPARE(form->centralWidget()->size(), QSize(505, 373));
        QCOMPARE(form->minimumSize(), form->maximumSize());

        QVERIFY2(firstDifference(seam(*form).config(), defaultSettings()).isEmpty(),
                 qPrintable(firstDifference(seam(*form).config(), defaultSettings())));
        // switches() is the encoding of the current record and shownSwitches() the snapshot it is
        // compared with for display. At start both must match the defaults, so that no switch is
        // marked as changed.
        QCOMPARE(seam(*form).switches(), SetSwitches(defaultSettings()));
        QCOMPARE(seam(*form).shownSwitches(), seam(*form).switches());
        QCOMPARE(desktop->log, Rows{});
    }

    // Centred by the size it is shown with, menu bar included.
    void centredOnItsScreen()
    {
        // The available area leaves out task bars and panels, and its origin need not be 0, hence
        // the added x and y. The halves are integer divisions: in an area 1920 wide, a window 505
        // wide stands at (1920 - 505) / 2 = 707 from its left edge.
        const QRect area = form->screen()->availableGeometry();
        QCOMPARE(form->height(), form->menuBar()->height() + 373);
        QCOMPARE(form->pos(), QPoint(area.x() + (area.width() - form->width()) / 2,
                                     area.y() + (area.height() - form->height()) / 2));
    }

    // The expected state is a plain text, so that buttons, drop-downs and labels can share one
    // table. startUpControls builds the same text from the real control.
    void startUpControls_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("shows");
        // The next two lists mirror each other: at each position stands one button of a pair and
        // its partner. VerCB, the last unchecked name, is a check box and has no partner.
        const Rows checked = {"Hz60RB",     "SlidingRB", "OM7KRB",      "ZPERB",       "ABCRB",     "W4RB",
                              "RERB",       "INegRB",    "ADisableRB1", "AUnlatchRB1", "AMode1RB1", "ADisableRB",
                              "AUnlatchRB", "AMode1RB",  "SyncRB",      "PulseRB",     "DmdInputRB"};
        const Rows unchecked = {"Hz50RB",   "FixedRB",  "OMIIRB",     "ZPDRB",     "CBARB",     "W3RB",
                                "RDRB",     "IPosRB",   "AEnableRB1", "ALatchRB1", "AMode2RB1", "AEnableRB",
                                "ALatchRB", "AMode2RB", "ResetRB",    "LoadRB",    "DmdTimeRB", "VerCB"};
        // The bare word also means enabled, because startUpControls appends ", disabled" for a
        // greyed button. The two units buttons have rows of their own for that reason.
        for (const QString& n : checked)
            QTest::newRow(qPrintable(n + QStringLiteral(" checked"))) << n << QStringLiteral("checked");
        for (const QString& n : unchecked)
            QTest::newRow(qPrintable(n + QStringLiteral(" unchecked"))) << n << QStringLiteral("unchecked");
        // The suffix "1" gives the names on the Alarm1 page and the empty suffix those on the
        // Alarm2 page.
        for (const char* s : {"1", ""}) {
            for (const char* box : {"CurrentLossChB", "OvervoltageChB", "UndervoltageChB", "VoltageLossChB",
                                    "VoltageReversalChB", "VoltageUnbalanceChB"}) {
                const QString n = QString::fromLatin1(box) + QString::fromLatin1(s);
                QTest::newRow(qPrintable(n + QStringLiteral(" unchecked"))) << n << QStringLiteral("unchecked");
            }
        }
        QTest::newRow("VerKRB checked, greyed") << "VerKRB"
                                                << "checked, disabled";
        QTest::newRow("VerMRB unchecked, greyed") << "VerMRB"
                                                  << "unchecked, disabled";
        // The texts of the default items, not their indexes. These rows catch a list whose content
        // has shifted even though the selected index is still right.
        const QList<std::pair<const char*, const char*>> lists = {{"CTCB", "5"},
                                                                  {"PTCB", "1"},
                                                                  {"LineACCB", "120"},
                                                                  {"CurrentDmdCB", "5"},
                                                                  {"PowerDmdCB", "5"},
                                                                  {"ADelayCB1", "1"},
                                                                  {"ResetDelayCB1", "1"},
                                                                  {"ResetThresholdCB1", "0"},
                                                                  {"OverDetectCB1", "105"},
                                                                  {"UnderDetectCB1", "60"},
                                                                  {"PUCB1", "5"},
                                                                  {"ADelayCB", "1"},
                                                                  {"ResetDelayCB", "1"},
                                                                  {"ResetThresholdCB", "0"},
                                                                  {"OverDetectCB", "105"},
                                                                  {"UnderDetectCB", "60"},
                                                                  {"PUCB", "5"},
                                                                  {"ParamCB", "Invalid"},
                                                                  {"RateCB", "1"},
                                                                  {"LSParamCB", "Watts, metered"},
                                                                  {"LSShedCB", "10"},
                                                                  {"LSRestoreCB", "10"}};
        for (const auto& [n, text] : lists)
            QTest::newRow(qPrintable(QStringLiteral("%1 shows %2").arg(QLatin1String(n), QLatin1String(text))))
                << n << text;
        // The default texts follow from the drop-downs above: 120 V with a ratio of 1 gives 105 %
        // = 126.0 V for over, 60 % = 72.0 V for under and 5 % = 6.0 V for unbalance. With a reset
        // threshold of 0 the reset point equals the trip point. Numbers are padded to five
        // characters, which explains the extra blanks before 72.0 and 6.0.
        for (const char* s : {"1", ""}) {
            const QString suffix = QString::fromLatin1(s);
            QTest::newRow(qPrintable(QStringLiteral("OVDetectLbl%1 computed").arg(suffix)))
                << QStringLiteral("OVDetectLbl") + suffix << "Trip: 126.0V   Reset: 126.0V";
            QTest::newRow(qPrintable(QStringLiteral("UVDetectLbl%1 computed").arg(suffix)))
                << QStringLiteral("UVDetectLbl") + suffix << "Trip:  72.0V   Reset:  72.0V";
            QTest::newRow(qPrintable(QStringLiteral("PUDetectLbl%1 computed").arg(suffix)))
                << QStringLiteral("PUDetectLbl") + suffix << "Trip:   6.0V   Reset:   6.0V";
        }
    }

    void startUpControls()
    {
        QFETCH(QString, control);
        QFETCH(QString, shows);
        // Looked up as a plain QWidget because the row does not say what kind of control it names;
        // the casts below find out. A control of another kind leaves the state empty and the
        // comparison fails.
        QWidget* w = controlNamed<QWidget>(control);
        QString state;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            state = QString::fromLatin1(b->isChecked() ? "checked" : "unchecked") +
                    QString::fromLatin1(b->isEnabled() ? "" : ", disabled");
        else if (auto* c = qobject_cast<QComboBox*>(w))
            state = c->currentText();
        else if (auto* l = qobject_cast<QLabel*>(w))
            state = l->text();
        QCOMPARE(state, shows);
    }

    // Every drop-down holds exactly its list's texts, whichever model holds
    // them (the long lists have their own); picking and finding by text work
    // on all of them.
    void everyListHoldsItsTexts()
    {
        // Drop-downs are created with their page. The rows read below hold pointers to them, so
        // the pages have to be built before the table is walked.
        seam(*form).buildEveryPage();
        int lists = 0;
        for (const Binding& row : seam(*form).bindings().rows()) {
            if (row.kind != BindingKind::DropDown)
                continue;
            // Counted so that the test cannot pass on an empty table or on one whose rows no
            // longer match the kind asked for.
            ++lists;
            QComboBox* box = row.list;
            const std::vector<std::string>& texts = choiceItems(*row.setting->list);
            // The count is checked before the texts, so the loop below cannot index past the end
            // of the model's list.
            QCOMPARE(box->count(), static_cast<int>(texts.size()));
            for (int i = 0; i < box->count(); ++i)
                QCOMPARE(box->itemText(i).toStdString(), texts[static_cast<std::size_t>(i)]);
            const int last = box->count() - 1;
            // Some lists repeat a text ("Invalid"): the first one is found.
            const auto first = std::find(texts.begin(), texts.end(), texts.back()) - texts.begin();
            QCOMPARE(box->findText(box->itemText(last)), static_cast<int>(first));
            box->setCurrentIndex(last);
            QCOMPARE(box->currentText(), box->itemText(last));
            // One past the last item must give an empty text, as with a standard Qt list. A model
            // written for the long lists has to handle that row itself.
            QCOMPARE(box->itemText(box->count()), QString());
        }
        // Five lists on the Metering page, six on each alarm page and five for pulse output and
        // load shedding: 5 + 2 * 6 + 5 = 22.
        QCOMPARE(lists, 22);
    }

    void bindingTableOrder()
    {
        // Checks names and order of the window's binding table against the table above. The round
        // trip test goes through the fields listed there, so a binding added to the window without
        // a row here has to be noticed in this place.
        QStringList table, expected;
        for (const Binding& row : seam(*form).bindings().rows())
            table << QString::fromUtf8(row.setting->name);
        for (const FieldRow& row : fields())
            expected << QString::fromLatin1(row.field);
        // 13 rows before the alarms, 15 for each alarm and 11 after them: 13 + 30 + 11 = 54. The
        // plain number also catches a row that was removed from both tables at once.
        QCOMPARE(table.size(), 54);
        QCOMPARE(table, expected);
    }

    void bindingRoundTrip_data()
    {
        QTest::addColumn<int>("row");
        // Passes the index into fields() and not the row itself, as a test column needs a type
        // known to Qt's meta type system and FieldRow holds functions.
        for (int i = 0; i < int(fields().size()); ++i) {
            const FieldRow& f = fields()[i];
            QTest::newRow(qPrintable(
                QStringLiteral("%1 = %2 via %3").arg(QLatin1String(f.field)).arg(f.value).arg(QLatin1String(f.first))))
                << i;
        }
    }

    void bindingRoundTrip()
    {
        QFETCH(int, row);
        const FieldRow& f = fields()[row];
        Configuration expected = defaultSettings();
        f.set(expected, f.value);
        // Guards the table: with a value equal to the default, the rest of the test would pass
        // even if the field were not bound to a control at all.
        QVERIFY(f.get(expected) != f.get(defaultSettings()));

        // First half of the trip, record to pages. The control is checked on its own before the
        // way back, because two errors that cancel each other, such as a swapped pair of controls,
        // would leave the record correct.
        seam(*form).config() = expected;
        seam(*form).VarToObj();
        QWidget* first = controlNamed<QWidget>(f.first);
        if (auto* list = qobject_cast<QComboBox*>(first)) {
            QCOMPARE(list->currentIndex(), f.value);
        } else {
            // In a pair, the first button stands for a nonzero value and the second for zero. Rows
            // without a second button are the single check box and the two units buttons, which
            // have special rules.
            QCOMPARE(qobject_cast<QAbstractButton*>(first)->isChecked(), f.value != 0);
            if (f.second)
                QCOMPARE(controlNamed<QAbstractButton>(f.second)->isChecked(), f.value == 0);
        }

        // Read back into a record that holds the defaults: only this field moves.
        seam(*form).config() = defaultSettings();
        // Second half, pages to record. The record was reset just before, so the value can only
        // come from the control, and a control that disturbs another field shows up as that
        // field's difference.
        seam(*form).ObjToVar();
        const QString diff = firstDifference(seam(*form).config(), expected);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // Transfers between record and pages must not open any box; an entry here would mean that
        // a push set off a user's handler.
        QCOMPARE(desktop->log, Rows{});
    }

    void nonZeroByteShowsAsTrue()
    {
        // Flags are whole bytes and a file may hold any value in them. 2 and 0x80 both have bit 0
        // clear, so code that tested that bit alone would show them as off. Reading the pages back
        // normalises both to 1.
        seam(*form).config().Alarm2.VoltageReversal = 2;
        seam(*form).config().Wire3 = 0x80;
        seam(*form).VarToObj();
        QVERIFY(controlNamed<QCheckBox>("VoltageReversalChB")->isChecked());
        QVERIFY(controlNamed<QRadioButton>("W3RB")->isChecked());
        QVERIFY(!controlNamed<QRadioButton>("W4RB")->isChecked());
        seam(*form).ObjToVar();
        QCOMPARE(int(seam(*form).config().Alarm2.VoltageReversal), 1);
        QCOMPARE(int(seam(*form).config().Wire3), 1);
    }

    // The first two columns are pushed to the pages, the Shown columns are the resulting buttons,
    // and the Read columns are what the next read of the pages stores. In the third row the record
    // changes on the way: 1 and 1 go in, 0 and 1 come back.
    void unitsButtons_data()
    {
        QTest::addColumn<int>("kilo");
        QTest::addColumn<int>("mega");
        QTest::addColumn<bool>("kiloShown");
        QTest::addColumn<bool>("megaShown");
        QTest::addColumn<int>("kiloRead");
        QTest::addColumn<int>("megaRead");
        QTest::newRow("kilo only") << 1 << 0 << true << false << 1 << 0;
        QTest::newRow("mega only") << 0 << 1 << false << true << 0 << 1;
        QTest::newRow("both true shows mega") << 1 << 1 << false << true << 0 << 1;
        QTest::newRow("both false shows neither") << 0 << 0 << false << false << 0 << 0;
    }

    void unitsButtons()
    {
        QFETCH(int, kilo);
        QFETCH(int, mega);
        QFETCH(bool, kiloShown);
        QFETCH(bool, megaShown);
        QFETCH(int, kiloRead);
        QFETCH(int, megaRead);
        auto* k = controlNamed<QRadioButton>("VerKRB");
        auto* m = controlNamed<QRadioButton>("VerMRB");
        // From either button checked before, the push shows the same.
        for (const auto& [kiloBefore, megaBefore] : {std::pair{1, 0}, std::pair{0, 1}}) {
            seam(*form).config().KiloUnits = std::uint8_t(kiloBefore);
            seam(*form).config().MegaUnits = std::uint8_t(megaBefore);
            seam(*form).VarToObj();
            seam(*form).config().KiloUnits = std::uint8_t(kilo);
            seam(*form).config().MegaUnits = std::uint8_t(mega);
            seam(*form).VarToObj();
            QCOMPARE(k->isChecked(), kiloShown);
            QCOMPARE(m->isChecked(), megaShown);
            // The push may have to lift the exclusiveness to clear both buttons. It has to be on
            // again afterwards, or a user could check kilo and mega together.
            QVERIFY(k->autoExclusive() && m->autoExclusive());
        }
        // A page change stores both buttons, greyed out or not, and encodes
        // the units switch (select position 5, switch 2: ON means mega).
        controlNamed<QTabWidget>("TabbedNotebook1")->setCurrentIndex(2);
        QCOMPARE(int(seam(*form).config().KiloUnits), kiloRead);
        QCOMPARE(int(seam(*form).config().MegaUnits), megaRead);
        // The switch follows kilo being off, not mega being on. For the row with neither button,
        // kilo reads 0 and mega 0, and the switch is still expected ON.
        QCOMPARE(switchOn(seam(*form).switches(), 5, 2), kiloRead == 0);
    }

    void versionBoxEnablesUnits()
    {
        auto* ver = controlNamed<QCheckBox>("VerCB");
        auto* k = controlNamed<QRadioButton>("VerKRB");
        auto* m = controlNamed<QRadioButton>("VerMRB");
        // The page has to be the visible one, since the following steps use real mouse clicks on
        // its controls.
        controlNamed<QTabWidget>("TabbedNotebook1")->setCurrentIndex(2);

        QTest::mouseClick(ver, Qt::LeftButton);
        QVERIFY(ver->isChecked());
        QVERIFY(k->isEnabled() && m->isEnabled());
        // Picks mega on purpose: it is not the default, so the check after greying out can tell a
        // kept choice from one that was reset to kilo.
        QTest::mouseClick(m, Qt::LeftButton);
        QVERIFY(m->isChecked() && !k->isChecked());
        QTest::mouseClick(ver, Qt::LeftButton);
        QVERIFY(!k->isEnabled() && !m->isEnabled());
        QVERIFY(m->isChecked()); // greyed out, but keeps its state
        QVERIFY(!seam(*form).config().Version104);

        // A file read changes the box as a click would.
        Configuration on = defaultSettings();
        on.Version104 = 1;
        writeConfig(pathFor(QStringLiteral("v104.om7")), on);
        writeConfig(pathFor(QStringLiteral("v103.om7")), defaultSettings());
        // Two answers are queued because the test opens two files and each open asks first. The
        // file names are supplied one at a time, right before the command that uses them.
        desktop->buttons = {Button::No, Button::No};
        desktop->openNames = {pathFor(QStringLiteral("v104.om7"))};
        action("Open1")->trigger();
        QVERIFY(ver->isChecked());
        QVERIFY(k->isEnabled() && m->isEnabled());
        desktop->openNames = {pathFor(QStringLiteral("v103.om7"))};
        action("Open1")->trigger();
        // The second file holds Version104 as 0. Opening it after the first proves that a read
        // also clears the box and greys the buttons, not just the other way round.
        QVERIFY(!ver->isChecked());
        QVERIFY(!k->isEnabled() && !m->isEnabled());
    }

    // The refreshed column uses the words of refreshedLabels(). The ratio and the line voltage
    // enter the computation of both alarms, an alarm's own thresholds only that alarm's, and the
    // current ratio, the demand interval and the delays none.
    void userPickRefreshesLabels_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("refreshed");
        QTest::newRow("CTCB changes no label") << "CTCB"
                                               << "none";
        QTest::newRow("PTCB refreshes both alarms") << "PTCB"
                                                    << "both";
        QTest::newRow("LineACCB refreshes both alarms") << "LineACCB"
                                                        << "both";
        QTest::newRow("CurrentDmdCB changes no label") << "CurrentDmdCB"
                                                       << "none";
        for (const char* s : {"1", ""}) {
            const QString suffix = QString::fromLatin1(s);
            // The suffix decides the page: *s is '1' for the Alarm1 names and the terminating
            // zero, hence false, for the Alarm2 names.
            const QString page = *s ? QStringLiteral("alarm1") : QStringLiteral("alarm2");
            for (const char* list : {"OverDetectCB", "UnderDetectCB", "PUCB", "ResetThresholdCB"}) {
                const QString n = QString::fromLatin1(list) + suffix;
                QTest::newRow(qPrintable(n + QStringLiteral(" refreshes ") + page)) << n << page;
            }
            for (const char* list : {"ADelayCB", "ResetDelayCB"}) {
                const QString n = QString::fromLatin1(list) + suffix;
                QTest::newRow(qPrintable(n + QStringLiteral(" changes no label"))) << n << QStringLiteral("none");
            }
        }
    }

    void userPickRefreshesLabels()
    {
        QFETCH(QString, list);
        QFETCH(QString, refreshed);
        auto* box = controlNamed<QComboBox>(list);
        // Must come before the key press, or there would be nothing to tell a refreshed label from
        // an untouched one.
        setLabels(kStale);
        const int before = box->currentIndex();
        box->setFocus();
        // A key press counts as a pick by the user. setCurrentIndex would not do here:
        // programSelectionRefreshesNothing shows that a selection made by the program leaves the
        // labels alone.
        QTest::keyClick(box, Qt::Key_Down);
        // Makes sure the key really moved the selection. Without this the rows that expect "none"
        // would pass even if the key had gone nowhere.
        QCOMPARE(box->currentIndex(), before + 1);
        QCOMPARE(refreshedLabels(), refreshed);
        // Beyond being rewritten, the labels must show the values for the selection just made.
        // This fails if the handler computes from the record, which still holds the old index, and
        // not from the pages.
        if (refreshed == QStringLiteral("both") || refreshed == QStringLiteral("alarm1"))
            QCOMPARE(labels(kAlarm1Labels), expectedLabels(true));
        if (refreshed == QStringLiteral("both") || refreshed == QStringLiteral("alarm2"))
            QCOMPARE(labels(kAlarm2Labels), expectedLabels(false));
        QCOMPARE(desktop->log, Rows{});
    }

    void programSelectionRefreshesNothing()
    {
        setLabels(kStale);
        // These are the ten lists whose user pick refreshes labels, so a handler wired to mere
        // index changes would show up with any of them.
        for (const char* n : {"PTCB", "LineACCB", "OverDetectCB1", "UnderDetectCB1", "PUCB1", "ResetThresholdCB1",
                              "OverDetectCB", "UnderDetectCB", "PUCB", "ResetThresholdCB"})
            controlNamed<QComboBox>(n)->setCurrentIndex(3);
        // The same through the other route: a record pushed to the pages must not refresh either.
        // Commands that want new labels have to ask for them after the push.
        seam(*form).config().LineACIndex = 8;
        seam(*form).config().Alarm2.OverIndex = 2;
        seam(*form).VarToObj();
        QCOMPARE(refreshedLabels(), QStringLiteral("none"));
        // The next user pick sees the program's selections.
        QTest::keyClick(controlNamed<QComboBox>("PUCB"), Qt::Key_Down);
        QCOMPARE(labels(kAlarm2Labels), expectedLabels(false));
    }

    // Each command with each answer. Before the command the user has picked
    // CT item 5 on the Metering page ("edited"). Paths: {known} a file saved
    // before, {new} a fresh name, {bad} a name in a missing folder, {other}
    // a file holding other settings, {missing} a name that does not exist.
    void commandFlows_data()
    {
        // command is the menu action without its trailing 1, or "Close" for the window's close
        // box. start is "untitled", "known" (saved before) or "unwritable" (named by a failed
        // save). answers are used up in order. shows is "edited", "defaults" or "other". An empty
        // savedTo means that no file may have been written.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("start");
        QTest::addColumn<Rows>("answers");
        QTest::addColumn<Rows>("log");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("shows");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("savedTo");

        const QString u = QStringLiteral("UNTITLED.OM7");
        const QString savedNew = QStringLiteral("information [OK] Configuration saved to {new}");
        const QString savedKnown = QStringLiteral("information [OK] Configuration saved to {known}");
        const QString badWrite = QStringLiteral("error [Cancel] Error - could not write to {bad}");
        const QString readOther = QStringLiteral("information [OK] Configuration read from {other}");
        // Builds the log line of a question with its answer, in the format the scripted desktop
        // writes.
        auto p = [](const QString& prompt, const char* answer) {
            return prompt + QStringLiteral(" -> ") + QLatin1String(answer);
        };

        QTest::newRow("New, Cancel: nothing changes")
            << "New"
            << "untitled" << Rows{"Cancel"} << Rows{p(kPromptNew, "Cancel")} << u << "edited" << true << "";
        // Starts from a known name so that the return to "UNTITLED.OM7" can be seen. The empty
        // savedTo also demands that the known file still has its old bytes.
        QTest::newRow("New, No: defaults, untitled")
            << "New"
            << "known" << Rows{"No"} << Rows{p(kPromptNew, "No")} << u << "defaults" << true << "";
        QTest::newRow("New, Yes while untitled: save dialog, saved, defaults")
            << "New"
            << "untitled" << Rows{"Yes", "save:new"} << Rows{p(kPromptNew, "Yes"), "save dialog -> {new}", savedNew}
            << u << "defaults" << true << "{new}";
        QTest::newRow("New, Yes with a known name: saved without dialog, defaults")
            << "New"
            << "known" << Rows{"Yes"} << Rows{p(kPromptNew, "Yes"), savedKnown} << u << "defaults" << true << "{known}";
        QTest::newRow("New, Yes, save dialog cancelled: stops")
            << "New"
            << "untitled" << Rows{"Yes", "save:cancel"} << Rows{p(kPromptNew, "Yes"), "save dialog -> cancelled"} << u
            << "edited" << true << "";
        // The window already has the name {bad}, so Yes tries to write at once without a dialog.
        // The failure has to stop New, or the edits would be replaced by defaults without ever
        // having reached a file.
        QTest::newRow("New, Yes, write failed: stops")
            << "New"
            << "unwritable" << Rows{"Yes"} << Rows{p(kPromptNew, "Yes"), badWrite} << "{bad}"
            << "edited" << true << "";

        QTest::newRow("Open, Cancel: nothing changes")
            << "Open"
            << "untitled" << Rows{"Cancel"} << Rows{p(kPromptOpen, "Cancel")} << u << "edited" << true << "";
        QTest::newRow("Open, No, dialog cancelled: nothing changes")
            << "Open"
            << "untitled" << Rows{"No", "open:cancel"} << Rows{p(kPromptOpen, "No"), "open dialog -> cancelled"} << u
            << "edited" << true << "";
        QTest::newRow("Open, No: file read, title")
            << "Open"
            << "untitled" << Rows{"No", "open:other"} << Rows{p(kPromptOpen, "No"), "open dialog -> {other}", readOther}
            << "{other}"
            << "other" << true << "";
        // The order of the log matters: the old settings are saved and reported before the name of
        // the next file is asked for. Both are checked, the saved file and the content of the
        // opened one.
        QTest::newRow("Open, Yes while untitled: save dialog, then open dialog")
            << "Open"
            << "untitled" << Rows{"Yes", "save:new", "open:other"}
            << Rows{p(kPromptOpen, "Yes"), "save dialog -> {new}", savedNew, "open dialog -> {other}", readOther}
            << "{other}"
            << "other" << true << "{new}";
        QTest::newRow("Open, Yes, save dialog cancelled: no open dialog")
            << "Open"
            << "untitled" << Rows{"Yes", "save:cancel"} << Rows{p(kPromptOpen, "Yes"), "save dialog -> cancelled"} << u
            << "edited" << true << "";
        QTest::newRow("Open, Yes, write failed: no open dialog")
            << "Open"
            << "unwritable" << Rows{"Yes"} << Rows{p(kPromptOpen, "Yes"), badWrite} << "{bad}"
            << "edited" << true << "";
        // The chosen name is taken over even though the read failed, while the pages keep the
        // edited choice.
        QTest::newRow("Open a missing file: read error, title names it, settings kept")
            << "Open"
            << "untitled" << Rows{"No", "open:missing"}
            << Rows{p(kPromptOpen, "No"), "open dialog -> {missing}",
                    "error [Cancel] Error - could not read from {missing}"}
            << "{missing}"
            << "edited" << true << "";

        QTest::newRow("Save while untitled: dialog, saved, title")
            << "Save"
            << "untitled" << Rows{"save:new"} << Rows{"save dialog -> {new}", savedNew} << "{new}"
            << "edited" << true << "{new}";
        QTest::newRow("Save with a known name: no dialog") << "Save"
                                                           << "known" << Rows{} << Rows{savedKnown} << "{known}"
                                                           << "edited" << true << "{known}";
        QTest::newRow("Save, dialog cancelled: nothing written, title kept")
            << "Save"
            << "untitled" << Rows{"save:cancel"} << Rows{"save dialog -> cancelled"} << u << "edited" << true << "";
        // The name picked in the dialog stays although nothing was written. The "unwritable" start
        // in commandFlows makes use of this behaviour.
        QTest::newRow("Save, write failed: name and title kept")
            << "Save"
            << "untitled" << Rows{"save:bad"} << Rows{"save dialog -> {bad}", badWrite} << "{bad}"
            << "edited" << true << "";
        QTest::newRow("Save As with a known name: dialog, saved, title")
            << "SaveAs"
            << "known" << Rows{"save:new"} << Rows{"save dialog -> {new}", savedNew} << "{new}"
            << "edited" << true << "{new}";
        QTest::newRow("Save As cancelled: name, title and file untouched")
            << "SaveAs"
            << "known" << Rows{"save:cancel"} << Rows{"save dialog -> cancelled"} << "{known}"
            << "edited" << true << "";

        QTest::newRow("Exit, Cancel: stays")
            << "Exit"
            << "untitled" << Rows{"Cancel"} << Rows{p(kPromptNew, "Cancel")} << u << "edited" << true << "";
        QTest::newRow("Exit, No: closes")
            << "Exit"
            << "untitled" << Rows{"No"} << Rows{p(kPromptNew, "No")} << u << "edited" << false << "";
        // Closing comes last: the file is written and reported first. The window object still
        // exists after closing, so its name and its pages can be checked.
        QTest::newRow("Exit, Yes while untitled: save dialog, saved, closes")
            << "Exit"
            << "untitled" << Rows{"Yes", "save:new"} << Rows{p(kPromptNew, "Yes"), "save dialog -> {new}", savedNew}
            << "{new}"
            << "edited" << false << "{new}";
        QTest::newRow("Exit, Yes, save dialog cancelled: stays")
            << "Exit"
            << "untitled" << Rows{"Yes", "save:cancel"} << Rows{p(kPromptNew, "Yes"), "save dialog -> cancelled"} << u
            << "edited" << true << "";
        QTest::newRow("Exit, Yes, write failed: stays")
            << "Exit"
            << "unwritable" << Rows{"Yes"} << Rows{p(kPromptNew, "Yes"), badWrite} << "{bad}"
            << "edited" << true << "";

        // These rows repeat the Exit cases through the close box, with the same prompt. Both ways
        // out must be able to stay open when the user cancels or the save does not happen.
        QTest::newRow("Close box, Cancel: stays")
            << "Close"
            << "untitled" << Rows{"Cancel"} << Rows{p(kPromptNew, "Cancel")} << u << "edited" << true << "";
        QTest::newRow("Close box, No: closes")
            << "Close"
            << "untitled" << Rows{"No"} << Rows{p(kPromptNew, "No")} << u << "edited" << false << "";
        QTest::newRow("Close box, Yes with a known name: saved, closes")
            << "Close"
            << "known" << Rows{"Yes"} << Rows{p(kPromptNew, "Yes"), savedKnown} << "{known}"
            << "edited" << false << "{known}";
        QTest::newRow("Close box, Yes, save dialog cancelled: stays")
            << "Close"
            << "untitled" << Rows{"Yes", "save:cancel"} << Rows{p(kPromptNew, "Yes"), "save dialog -> cancelled"} << u
            << "edited" << true << "";
    }

    void commandFlows()
    {
        QFETCH(QString, command);
        QFETCH(QString, start);
        QFETCH(Rows, answers);
        QFETCH(Rows, log);
        QFETCH(QString, fileName);
        QFETCH(QString, shows);
        QFETCH(bool, open);
        QFETCH(QString, savedTo);

        // Placeholders stand in for paths because the folder exists only while a test runs,
        // whereas the data rows are made beforehand. The folder in {bad} is left uncreated, which
        // makes the write fail.
        const QMap<QString, QString> paths = {
            {QStringLiteral("{known}"), pathFor(QStringLiteral("known.om7"))},
            {QStringLiteral("{new}"), pathFor(QStringLiteral("new.om7"))},
            {QStringLiteral("{bad}"), pathFor(QStringLiteral("no-such-folder/bad.om7"))},
            {QStringLiteral("{other}"), pathFor(QStringLiteral("other.om7"))},
            {QStringLiteral("{missing}"), pathFor(QStringLiteral("missing.om7"))},
        };
        auto resolve = [&](QString s) {
            for (auto it = paths.begin(); it != paths.end(); ++it)
                s.replace(it.key(), it.value());
            return s;
        };
        // Both values differ from the defaults and from the edited CT index 5, so the three
        // outcomes "edited", "defaults" and "other" cannot be confused.
        Configuration other = defaultSettings();
        other.CTIndex = 7;
        other.Alarm1.OverIndex = 3;
        writeConfig(paths[QStringLiteral("{other}")], other);

        // Give the window its starting name through a save dialog.
        if (start != QStringLiteral("untitled")) {
            // For "unwritable" this save fails but leaves its name in the window, which is the
            // wanted starting state. The log is cleared afterwards so that the set-up does not
            // appear among the lines of the command under test.
            desktop->saveNames = {
                paths[start == QStringLiteral("known") ? QStringLiteral("{known}") : QStringLiteral("{bad}")]};
            action("SaveAs1")->trigger();
            desktop->log.clear();
        }
        // Read after the set-up and before the command. If the file does not exist the result is
        // empty, and the same reading at the end then gives empty again, so one comparison covers
        // both cases.
        const QByteArray knownBefore = [&] {
            QFile f(paths[QStringLiteral("{known}")]);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        // Changes the control only, not the record. If 5 later turns up in a saved file, the
        // command must have read the pages before writing.
        controlNamed<QComboBox>("CTCB")->setCurrentIndex(5);
        // Sorts the answers into the three queues of the desktop. "save:" and "open:" are both
        // five characters long, so mid(5) leaves the key: "save:new" becomes "new", then "{new}",
        // then its path. A cancelled dialog is an empty optional.
        for (const QString& a : answers) {
            if (a == QStringLiteral("Yes"))
                desktop->buttons << Button::Yes;
            else if (a == QStringLiteral("No"))
                desktop->buttons << Button::No;
            else if (a == QStringLiteral("Cancel"))
                desktop->buttons << Button::Cancel;
            else if (a.startsWith(QStringLiteral("save:")))
                desktop->saveNames << (a == QStringLiteral("save:cancel")
                                           ? std::nullopt
                                           : std::optional(paths[u'{' + a.mid(5) + u'}']));
            else if (a.startsWith(QStringLiteral("open:")))
                desktop->openNames << (a == QStringLiteral("open:cancel")
                                           ? std::nullopt
                                           : std::optional(paths[u'{' + a.mid(5) + u'}']));
        }

        // The close box has no menu action, so the window is closed directly. The other commands
        // go through their action.
        if (command == QStringLiteral("Close"))
            form->close();
        else
            action(qPrintable(command == QStringLiteral("SaveAs") ? QStringLiteral("SaveAs1") : command + u'1'))
                ->trigger();

        Rows expectedLog;
        for (const QString& line : log)
            expectedLog << resolve(line);
        QCOMPARE(desktop->log, expectedLog);
        // An answer left over means that a question the row counted on was not asked.
        QVERIFY(desktop->buttons.isEmpty() && desktop->saveNames.isEmpty() && desktop->openNames.isEmpty());

        const QString name = resolve(fileName);
        QCOMPARE(seam(*form).fileName(), name);
        QCOMPARE(form->windowTitle(), kTitle + QFileInfo(name).fileName());
        QCOMPARE(form->isVisible(), open);

        auto* ct = controlNamed<QComboBox>("CTCB");
        if (shows == QStringLiteral("edited")) {
            // Looks at the control and not at the record, because a command that was cancelled
            // need not have stored the edit.
            QCOMPARE(ct->currentIndex(), 5);
        } else if (shows == QStringLiteral("defaults")) {
            QCOMPARE(ct->currentIndex(), 0);
            // New has to reset three things together: the pages, the record and the snapshot for
            // the switches. Each of them is checked on its own.
            QVERIFY(firstDifference(seam(*form).config(), defaultSettings()).isEmpty());
            QCOMPARE(seam(*form).shownSwitches(), SetSwitches(defaultSettings()));
        } else {
            QCOMPARE(ct->currentIndex(), 7);
            QCOMPARE(controlNamed<QComboBox>("OverDetectCB1")->currentIndex(), 3);
            QVERIFY(firstDifference(seam(*form).config(), other).isEmpty());
            QCOMPARE(seam(*form).switches(), SetSwitches(other));
            QCOMPARE(seam(*form).shownSwitches(), seam(*form).switches());
        }

        if (!savedTo.isEmpty()) {
            const QString saved = resolve(savedTo);
            // A settings file is 76 bytes long. The CT index must be the edited 5 even in the rows
            // where the window itself already shows defaults or another file, which proves that
            // the save came before the replacement.
            QCOMPARE(QFileInfo(saved).size(), 76);
            QCOMPARE(int(readConfig(saved).CTIndex), 5);
        } else {
            // Nothing may have been written: the fresh name does not exist, and the known file has
            // the same bytes as before, or is still missing.
            QVERIFY(!QFileInfo::exists(paths[QStringLiteral("{new}")]));
            QFile f(paths[QStringLiteral("{known}")]);
            QCOMPARE(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), knownBefore);
        }
    }

    void failedWriteKeepsRecord()
    {
        // A write that stored nothing leaves the record as it was; the pages
        // keep the user's choice.
        desktop->saveNames = {pathFor(QStringLiteral("no-such-folder/x.om7"))};
        controlNamed<QComboBox>("PTCB")->setCurrentIndex(9);
        action("Save1")->trigger();
        // The record still holds the default 0 while the page shows 9. A later Save reads the page
        // again, so the choice is not lost.
        QCOMPARE(int(seam(*form).config().PTIndex), 0);
        QCOMPARE(controlNamed<QComboBox>("PTCB")->currentIndex(), 9);
    }

    // A file shorter than a settings file is read as far as it goes, and the
    // box says so: how much was there, and that the rest kept its values
    // (here a line voltage picked before the open, at bytes 4 and 5). A whole
    // file, or a longer one, is
    // reported as ever.
    void openShortFileSaysSo_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("lineVoltage");
        // The sentence is appended to the usual message after a blank line. %1 takes the number of
        // bytes found, so the 75-byte row expects "Only 75 of the 76 bytes".
        const QString past =
            QStringLiteral("\n\nOnly %1 of the 76 bytes of a settings file were in it: the settings past them kept "
                           "the values they had.");
        // Three bytes end before the line voltage, so the 5 set beforehand stays. With 75 bytes
        // the field is reached and the 2 from the file wins. An empty file has a sentence of its
        // own.
        QTest::newRow("three bytes") << 3 << past.arg(3) << 5;
        QTest::newRow("all but the last byte") << 75 << past.arg(75) << 2;
        QTest::newRow("empty") << 0 << QStringLiteral("\n\nThe file was empty: every setting kept the value it had.")
                               << 5;
        QTest::newRow("a whole file") << 76 << QString() << 2;
        QTest::newRow("longer") << 100 << QString() << 2;
    }

    void openShortFileSaysSo()
    {
        QFETCH(int, size);
        QFETCH(QString, note);
        QFETCH(int, lineVoltage);
        Configuration c = defaultSettings();
        c.LineACIndex = 2;
        const QString whole = pathFor(QStringLiteral("whole.om7"));
        writeConfig(whole, c);
        QFile file(whole);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // With the truncate flag set, leftJustified does both jobs: it cuts 76 bytes down to 3, 75
        // or 0 and pads them with zero bytes up to 100.
        QByteArray bytes = file.readAll().leftJustified(size, '\0', true);
        const QString path = pathFor(QStringLiteral("cut.om7"));
        QFile cut(path);
        QVERIFY(cut.open(QIODevice::WriteOnly) && cut.write(bytes) == size);
        cut.close();

        // The value is put into the record and onto the pages. With the record alone, any read of
        // the pages would replace the 5 by what the list showed before.
        seam(*form).config().LineACIndex = 5;
        seam(*form).VarToObj();
        desktop->buttons = {Button::No};
        desktop->openNames = {path};
        action("Open1")->trigger();
        // Entry 0 is the prompt, 1 the open dialog and 2 the result of the read. value() returns
        // an empty string for a missing entry, so a short log fails the comparison and does not
        // stop the program.
        QCOMPARE(desktop->log.value(2), QStringLiteral("information [OK] Configuration read from ") + path + note);
        QCOMPARE(seam(*form).config().LineACIndex, lineVoltage);
    }

    void openAfterEditEncodesTheFile()
    {
        // Editing, then opening, snapshots the file's switches: nothing red.
        controlNamed<QComboBox>("LineACCB")->setCurrentIndex(4);
        // Leaving the page stores the pick and encodes it, while the snapshot keeps the old state.
        // The check below makes sure that the two differ before the open, or their equality
        // afterwards would prove nothing.
        controlNamed<QTabWidget>("TabbedNotebook1")->setCurrentIndex(1);
        QVERIFY(seam(*form).switches() != seam(*form).shownSwitches());
        Configuration c = defaultSettings();
        c.LineACIndex = 9;
        writeConfig(pathFor(QStringLiteral("line.om7")), c);
        desktop->buttons = {Button::No};
        desktop->openNames = {pathFor(QStringLiteral("line.om7"))};
        action("Open1")->trigger();
        QCOMPARE(seam(*form).switches(), SetSwitches(c));
        QCOMPARE(seam(*form).shownSwitches(), seam(*form).switches());
        // Index 9 of the line voltage list reads "575", so the page follows the file and not the
        // earlier pick.
        QCOMPARE(controlNamed<QComboBox>("LineACCB")->currentText(), QStringLiteral("575"));
    }

    // A file dropped on the window is File/Open with that name; what cannot
    // be opened is refused while it is dragged.
    void dropFile_data()
    {
        // accepted says whether the window takes the drag and the drop, opened whether the file is
        // read in the end. They differ for Cancel: the drop is taken, then the user declines. An
        // empty answer means that no prompt may appear.
        QTest::addColumn<Rows>("dropped");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("opened");
        QTest::newRow("a settings file, No") << Rows{"{file}"} << "No" << true << true;
        QTest::newRow("a settings file, Cancel") << Rows{"{file}"} << "Cancel" << true << false;
        QTest::newRow("two files") << Rows{"{file}", "{file}"} << "" << false << false;
        QTest::newRow("a folder") << Rows{"{dir}"} << "" << false << false;
        QTest::newRow("a web address") << Rows{"https://example.org/site.om7"} << "" << false << false;
    }

    void dropFile()
    {
        QFETCH(Rows, dropped);
        QFETCH(QString, answer);
        QFETCH(bool, accepted);
        QFETCH(bool, opened);
        const QString file = pathFor(QStringLiteral("dropped.om7"));
        Configuration c = defaultSettings();
        c.PTIndex = 20;
        writeConfig(file, c);
        QList<QUrl> urls;
        for (const QString& d : dropped) {
            if (d == QStringLiteral("{file}"))
                urls << QUrl::fromLocalFile(file);
            else if (d == QStringLiteral("{dir}"))
                urls << QUrl::fromLocalFile(dir->path());
            else
                urls << QUrl(d);
        }
        QMimeData data;
        data.setUrls(urls);
        const QPoint at(100, 100);
        // The events are built and sent by hand, as a real drag would need the system's drag loop.
        // The mime data lives on the stack and has to outlast both events.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        QCOMPARE(enter.isAccepted(), accepted);
        // Sent even if the drag was refused, so the drop handler must judge the content for itself
        // and not rely on the earlier refusal.
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Queued before the drop is sent, because the question comes up later from the event loop,
        // inside processEvents() below.
        if (answer == QStringLiteral("No"))
            desktop->buttons << Button::No;
        else if (answer == QStringLiteral("Cancel"))
            desktop->buttons << Button::Cancel;
        QApplication::sendEvent(form.get(), &drop);
        QCOMPARE(drop.isAccepted(), accepted);
        // The prompt comes once the drop has finished.
        QCOMPARE(desktop->log, Rows{});
        QCoreApplication::processEvents();

        Rows log;
        // There is no open dialog line in between: the name comes from the drop, and only the
        // question about unsaved changes remains.
        if (accepted)
            log << QStringLiteral("warning [Yes No Cancel] Save changes to configuration? -> ") + answer;
        if (opened)
            log << QStringLiteral("information [OK] Configuration read from ") + file;
        QCOMPARE(desktop->log, log);
        QCOMPARE(seam(*form).fileName(), opened ? file : QStringLiteral("UNTITLED.OM7"));
        QCOMPARE(form->windowTitle(),
                 kTitle + (opened ? QStringLiteral("dropped.om7") : QStringLiteral("UNTITLED.OM7")));
        QCOMPARE(int(seam(*form).config().PTIndex), opened ? 20 : 0);
        QCOMPARE(seam(*form).shownSwitches(), seam(*form).switches());
    }

    void newKeepsThePage()
    {
        auto* notebook = controlNamed<QTabWidget>("TabbedNotebook1");
        notebook->setCurrentIndex(4);
        desktop->buttons = {Button::No};
        action("New1")->trigger();
        QCOMPARE(notebook->currentIndex(), 4);
        // Changing the flags of a window in Qt hides it until it is shown again. New must leave
        // the window visible and still without a maximise button.
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form->isVisible());
    }

    // An index outside its list, pushed to the pages from the record or
    // read from a file: its list shows no selection, and the label refresh
    // that reads that list stops with its error. Alarm2 goes first, so its
    // stop skips Alarm1. Through a file, the read is reported and the window
    // still names the file and shows its switches.
    void indexOutsideList_data()
    {
        // emptyList is the control that must end up without a selection. refreshed tells how far
        // the label refresh came: a bad Alarm1 field gives "alarm2", since that page was finished
        // first, and a field that Alarm2 or both alarms read gives "none". labelError is false
        // where no label uses the field.
        QTest::addColumn<bool>("fromFile");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("emptyList");
        QTest::addColumn<QString>("refreshed");
        QTest::addColumn<bool>("labelError");
        QTest::newRow("pushed: Alarm1 over index 9: Alarm2 done, Alarm1 stopped")
            << false << "Alarm1.OverIndex" << 9 << "OverDetectCB1"
            << "alarm2" << true;
        QTest::newRow("pushed: Alarm2 threshold index 8: stopped before Alarm1")
            << false << "Alarm2.ResetThresholdIndex" << 8 << "ResetThresholdCB"
            << "none" << true;
        QTest::newRow("pushed: line index 16: stopped in Alarm2") << false << "LineACIndex" << 16 << "LineACCB"
                                                                  << "none" << true;
        QTest::newRow("pushed: ratio index -1: stopped in Alarm2") << false << "PTIndex" << -1 << "PTCB"
                                                                   << "none" << true;
        QTest::newRow("read: Alarm1 over index 9") << true << "Alarm1.OverIndex" << 9 << "OverDetectCB1"
                                                   << "alarm2" << true;
        QTest::newRow("read: Alarm2 under index 300") << true << "Alarm2.UnderIndex" << 300 << "UnderDetectCB"
                                                      << "none" << true;
        // The current ratio does not enter the label computation, so both pages are refreshed and
        // no error appears although its list is empty.
        QTest::newRow("read: CT index 600, not read by the labels") << true << "CTIndex" << 600 << "CTCB"
                                                                    << "both" << false;
    }

    void indexOutsideList()
    {
        QFETCH(bool, fromFile);
        QFETCH(QString, field);
        QFETCH(int, value);
        QFETCH(QString, emptyList);
        QFETCH(QString, refreshed);
        QFETCH(bool, labelError);
        // The table's setter and getter let one test body handle all the fields. The check that
        // follows must stay before the first use of row, which would otherwise dereference end().
        const auto row = std::find_if(fields().begin(), fields().end(),
                                      [&](const FieldRow& f) { return QLatin1String(f.field) == field; });
        QVERIFY(row != fields().end());
        // The quotes are empty because a list without a selection has an empty text, and that text
        // is what the refresh tries to read as a number.
        const QString labelErrorRow = QStringLiteral("error [Cancel] '' is not a valid number");
        if (!fromFile) {
            row->set(seam(*form).config(), value);
            seam(*form).VarToObj();
            QCOMPARE(controlNamed<QComboBox>(emptyList)->currentIndex(), -1);
            // Set after the push and before the explicit refresh, so that what refreshedLabels()
            // reports comes from LineACCBChange() alone. Its false result signals that the refresh
            // stopped early.
            setLabels(kStale);
            QVERIFY(!seam(*form).LineACCBChange());
            QCOMPARE(refreshedLabels(), refreshed);
            QCOMPARE(desktop->log, Rows{labelErrorRow});
            return;
        }

        Configuration c = defaultSettings();
        row->set(c, value);
        // A good value in a field that comes after the alarms in the binding table. Its list must
        // show 4, which proves that the push went on past the bad index.
        c.LSShedIndex = 4;
        const QString path = pathFor(QStringLiteral("bad-index.om7"));
        writeConfig(path, c);

        setLabels(kStale);
        desktop->buttons = {Button::No};
        desktop->openNames = {path};
        action("Open1")->trigger();
        // The order matters: the successful read is reported first and the label error after it,
        // so the user does not take the error for a failed read.
        Rows log = {kPromptOpen + QStringLiteral(" -> No"), QStringLiteral("open dialog -> ") + path,
                    QStringLiteral("information [OK] Configuration read from ") + path};
        if (labelError)
            log << labelErrorRow;
        QCOMPARE(desktop->log, log);
        QCOMPARE(controlNamed<QComboBox>(emptyList)->currentIndex(), -1);
        QCOMPARE(controlNamed<QComboBox>("LSShedCB")->currentIndex(), 4);
        QCOMPARE(refreshedLabels(), refreshed);
        // The record keeps the value from the file as it is. It is not brought into range, and the
        // switches are encoded from it unchanged.
        QCOMPARE(row->get(seam(*form).config()), value);
        QCOMPARE(seam(*form).switches(), SetSwitches(c));
        QCOMPARE(seam(*form).shownSwitches(), seam(*form).switches());
        QCOMPARE(form->windowTitle(), kTitle + QStringLiteral("bad-index.om7"));
        QCOMPARE(seam(*form).fileName(), path);

        // The next page change reads the empty list back as -1.
        controlNamed<QTabWidget>("TabbedNotebook1")->setCurrentIndex(3);
        QCOMPARE(row->get(seam(*form).config()), -1);
    }

    void longPathKeptWhole()
    {
        QString folder = dir->path();
        // Each round adds 26 characters, so the folder ends up 280 to 305 long if it started
        // shorter than 280. The single names stay short and only the whole path is long.
        while (folder.size() < 280)
            folder += QStringLiteral("/a-rather-long-folder-name");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/SITE1.OM7");
        desktop->saveNames = {path};
        action("Save1")->trigger();
        QCOMPARE(seam(*form).fileName(), path);
        QCOMPARE(form->windowTitle(), kTitle + QStringLiteral("SITE1.OM7"));
        QCOMPARE(QFileInfo(path).size(), 76);
        // The box text is cut to 255 characters. "Configuration saved to " takes 23 of them,
        // leaving 232 for the path, so a path of more than 280 is certain to be cut here. The part
        // "information [OK] " belongs to the log and is not counted.
        const QString message =
            QStringLiteral("information [OK] ") + (QStringLiteral("Configuration saved to ") + path).left(255);
        QCOMPARE(desktop->log, (Rows{QStringLiteral("save dialog -> ") + path, message}));
        // A later Save goes to the whole path without a dialog.
        desktop->log.clear();
        // Proves that the cut concerns the message only. Had the stored name been shortened as
        // well, this save would fail or write to another place.
        action("Save1")->trigger();
        QCOMPARE(desktop->log, Rows{message});
    }

    // The window starts with only its first page built (no drop-down, no
    // popup list): a file opened and saved again without a look at the
    // pages keeps every setting, and each page shows its settings and alarm
    // labels, as a window with every page built does, when first shown.
    void pagesNotYetShownKeepTheFile()
    {
        // The four changed settings sit on three pages: Metering, Alarm1 and Alarm2. Losing the
        // values of any page that was not built would show in the copy.
        Configuration file = defaultSettings();
        file.CTIndex = 7;
        file.LineACIndex = 4;
        file.Alarm1.OverIndex = 3;
        file.Alarm2.UnderIndex = 2;
        const QString path = pathFor(QStringLiteral("A.OM7"));
        writeConfig(path, file);
        // Looks the labels up with findChild, which creates nothing and returns null for a page
        // that does not exist yet. It may therefore be called only when both alarm pages have been
        // built.
        auto labelTexts = [](const TMainForm& window) {
            Rows texts;
            for (const AlarmLabelNames& names : alarmLabelNames()) {
                for (std::string_view name : {names.over, names.under, names.unbalance})
                    texts << window.findChild<QLabel*>(QString::fromUtf8(name))->text();
            }
            return texts;
        };
        // The reference: a window with all its pages built reads the file, and its six label texts
        // are kept for comparison with the second window.
        seam(*form).buildEveryPage();
        form->openFile(path);
        const Rows filledLabels = labelTexts(*form);

        // A window as it starts.
        form.reset();
        form = std::make_unique<TMainForm>(*desktop);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Zero drop-downs at this point and again after the save: neither opening nor saving may
        // build a page as a side effect.
        QCOMPARE(form->findChildren<QComboBox*>().size(), 0);
        form->openFile(path);
        const QString copy = pathFor(QStringLiteral("B.OM7"));
        desktop->saveNames = {copy};
        // With no controls to read, the save has to take the values of the unbuilt pages from the
        // record. Treating a missing control as unselected or off would damage the file.
        action("SaveAs1")->trigger();
        QVERIFY(firstDifference(readConfig(copy), file).isEmpty());
        QCOMPARE(form->findChildren<QComboBox*>().size(), 0);

        // Opens the Alarm1 page alone. Its list shows the file's index at once, while CTCB on the
        // Metering page still does not exist, so a page is built when it is shown and not along
        // with others.
        clickTab(3);
        QCOMPARE(form->findChild<QComboBox*>(QStringLiteral("OverDetectCB1"))->currentIndex(), 3);
        QVERIFY(!form->findChild<QComboBox*>(QStringLiteral("CTCB")));
        clickTab(4);
        // Both alarm pages exist by now, so the six labels can be found. They must match the
        // reference although their pages were built after the file had been read.
        QCOMPARE(labelTexts(*form), filledLabels);
        clickTab(1);
        QCOMPARE(form->findChild<QComboBox*>(QStringLiteral("CTCB"))->currentIndex(), 7);
        QCOMPARE(form->findChild<QComboBox*>(QStringLiteral("LineACCB"))->currentIndex(), 4);
    }

    // Tab and Shift+Tab walk each page's controls in the form's order and
    // come back to the tab row, whichever order the pages were built in:
    // the same as in a window whose pages were all built at once.
    void keyboardOrderWhateverOrderPagesAreBuilt()
    {
        // Starts on the tab row and presses Tab, or Shift+Tab, until the focus returns there or is
        // lost. The result lists the object names in the order visited. The limit of 40 steps ends
        // the loop if the focus never comes back.
        auto walk = [](TMainForm& window, int page, Qt::KeyboardModifiers modifiers) {
            auto* notebook = window.findChild<QTabWidget*>(QStringLiteral("TabbedNotebook1"));
            notebook->setCurrentIndex(page);
            notebook->tabBar()->setFocus(Qt::TabFocusReason);
            QStringList visited;
            for (int i = 0; i < 40; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
                QWidget* focused = QApplication::focusWidget();
                if (!focused || focused == notebook->tabBar())
                    break;
                visited << focused->objectName();
            }
            return visited;
        };
        // Results are stored under the page number and not in visiting order, so lists from
        // differently ordered visits can be compared directly. "|" separates the forward walk from
        // the backward one. Keyboard focus needs an active window; if activation fails, six empty
        // lists are returned.
        auto orders = [&](TMainForm& window, const QList<int>& pages) {
            window.show();
            window.activateWindow();
            QList<QStringList> found(6);
            if (!QTest::qWaitForWindowActive(&window))
                return found;
            for (int page : pages)
                found[page] =
                    walk(window, page, {}) + QStringList{QStringLiteral("|")} + walk(window, page, Qt::ShiftModifier);
            return found;
        };
        // The desktop is declared before the window that uses it, so it is destroyed after that
        // window. The same holds for the pair inside the loop.
        ScriptedDesktop allDesktop;
        TMainForm all(allDesktop);
        seam(all).buildEveryPage();
        // The first order runs from left to right, the second jumps about and starts with the last
        // page, so that pages are built before their left neighbours.
        const QList<QList<int>> visits = {{0, 1, 2, 3, 4, 5}, {5, 3, 1, 4, 2, 0}};
        const QList<QStringList> expected = orders(all, visits[0]);
        // Pins the start of one known order. Without it, empty lists from a window that never
        // became active would match each other and the test would pass.
        QCOMPARE(expected[1].mid(0, 3),
                 (QStringList{QStringLiteral("CTCB"), QStringLiteral("PTCB"), QStringLiteral("LineACCB")}));
        for (const QList<int>& visit : visits) {
            ScriptedDesktop lateDesktop;
            TMainForm late(lateDesktop);
            const QList<QStringList> found = orders(late, visit);
            for (int page = 0; page < 6; ++page)
                QCOMPARE(found[page], expected[page]);
        }
    }

    void untitledNameInAFolderIsAName()
    {
        // Only the bare "UNTITLED.OM7" means "never saved".
        const QString path = pathFor(QStringLiteral("UNTITLED.OM7"));
        // The same file name as an unsaved window's, but with a folder in front. The second Save
        // must go straight to the file; a check on the bare file name would bring the dialog up
        // again.
        desktop->saveNames = {path};
        action("Save1")->trigger();
        desktop->log.clear();
        action("Save1")->trigger();
        QCOMPARE(desktop->log, Rows{QStringLiteral("information [OK] Configuration saved to ") + path});
    }

    void fileDialogsAsked()
    {
        // Both dialogs are cancelled, as only what they were asked to offer matters here. The
        // filters are cleared in between so that the second check cannot be met by the values of
        // the first.
        desktop->saveNames = {std::nullopt};
        action("SaveAs1")->trigger();
        QCOMPARE(desktop->lastFilters, (Rows{"XR OM7000 (*.OM7)", "XR OM II (*.OM2)", "All Files (*.*)"}));
        QCOMPARE(desktop->lastSuffix, QStringLiteral("om7"));
        desktop->lastFilters.clear();
        desktop->buttons = {Button::No};
        desktop->openNames = {std::nullopt};
        action("Open1")->trigger();
        QCOMPARE(desktop->lastFilters, (Rows{"XR OM7000 (*.OM7)", "XR OM II (*.OM2)", "All Files (*.*)"}));
        QCOMPARE(desktop->lastSuffix, QStringLiteral("om7"));
    }

    void helpCommands_data()
    {
        QTest::addColumn<Rows>("commands");
        QTest::addColumn<bool>("viewerAccepts");
        QTest::addColumn<Rows>("log");
        // Opening the contents and jumping to the topic are two separate requests to the viewer,
        // logged in this order. In the last row the first is refused and the second must not be
        // sent.
        const QString contents = QStringLiteral("help contents XROM7K.HLP -> shown");
        const QString jump = QStringLiteral("help JumpID XROM7K.HLP toc");
        const QString onHelp = QStringLiteral("help on help");
        QTest::newRow("Contents opens the help at toc") << Rows{"Contents1"} << true << Rows{contents, jump};
        QTest::newRow("Using Help, then Contents still opens the program's help")
            << Rows{"UsingHelp1", "Contents1"} << true << Rows{onHelp, contents, jump};
        QTest::newRow("Contents, then Using Help")
            << Rows{"Contents1", "UsingHelp1"} << true << Rows{contents, jump, onHelp};
        QTest::newRow("Contents refused by the viewer: no jump")
            << Rows{"Contents1"} << false << Rows{QStringLiteral("help contents XROM7K.HLP -> refused")};
    }

    void helpCommands()
    {
        QFETCH(Rows, commands);
        QFETCH(bool, viewerAccepts);
        QFETCH(Rows, log);
        // Has to be set before the first command, since the answer of the viewer decides whether
        // the jump follows.
        desktop->helpAccepts = viewerAccepts;
        for (const QString& c : commands)
            action(qPrintable(c))->trigger();
        QCOMPARE(desktop->log, log);
        // Using Help shows another help text, yet the program's own help file must stay
        // registered. Otherwise a later Contents would open the wrong one.
        QCOMPARE(applicationHelpFile(), QStringLiteral("XROM7K.HLP"));
    }

    void aboutBox()
    {
        TAboutBox about(form.get());
        form->setAboutBox(&about);
        QVERIFY(about.isHidden());
        QString seen;
        // The command shows the box modally and does not return until it is closed, so the check
        // is queued beforehand and runs inside the box's own event loop. The texts are collected
        // into seen and compared after the box has gone.
        QTimer::singleShot(0, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == &about && about.isVisible()) {
                seen = about.windowTitle() + QStringLiteral(" | ") +
                       about.findChild<QLabel*>(QStringLiteral("ProductName"))->text() + QStringLiteral(" | ") +
                       about.findChild<QLabel*>(QStringLiteral("Version"))->text() + QStringLiteral(" | focus ") +
                       (about.focusWidget() ? about.focusWidget()->objectName() : QString());
            }
            // Stands outside the condition: the button is pressed even if the box was not the
            // active one, because the command would otherwise not return and the test would hang.
            // In that case seen stays empty and the comparison fails.
            QTest::mouseClick(about.findChild<QAbstractButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
        });
        action("About1")->trigger();
        QCOMPARE(
            seen,
            QStringLiteral(
                "XR OM7000 Configuration Utility | XR OM7000 Configuration Utility | Version 1.03 | focus OKButton"));
        QVERIFY(about.isHidden());
        QCOMPARE(about.size(), QSize(271, 145));
        QVERIFY(!(about.windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint)));
    }

    void commandLine_data()
    {
        // opened uses the same placeholders as the arguments; empty means that the window stays
        // untitled. The row with "--" checks that the marker itself is not taken for the file.
        QTest::addColumn<Rows>("arguments");
        QTest::addColumn<QString>("opened");
        QTest::newRow("no argument") << Rows{} << "";
        QTest::newRow("a file") << Rows{"{file}"} << "{file}";
        QTest::newRow("a missing file is opened like File/Open would") << Rows{"{missing}"} << "{missing}";
        QTest::newRow("a file named like an option, after --") << Rows{"--", "{file}"} << "{file}";
    }

    void commandLine()
    {
        QFETCH(Rows, arguments);
        QFETCH(QString, opened);
        const QString file = pathFor(QStringLiteral("site.om7"));
        const QString missing = pathFor(QStringLiteral("gone.om7"));
        Configuration c = defaultSettings();
        c.PTIndex = 20;
        writeConfig(file, c);
        // Works on its own copy of the string, so the placeholders in the test data stay
        // untouched. Neither file name contains a placeholder, which makes the order of the two
        // replacements irrelevant.
        auto resolve = [&](QString s) {
            return s.replace(QStringLiteral("{file}"), file).replace(QStringLiteral("{missing}"), missing);
        };
        Rows args;
        for (const QString& a : arguments)
            args << resolve(a);

        // Parsing and applying are checked apart: this step only yields an action and a file name,
        // and the window is not touched until applyCommandLine().
        const CommandLine parsed = parseCommandLine(args);
        QCOMPARE(parsed.action, CommandLine::Action::Run);
        QCOMPARE(parsed.file, resolve(opened));

        applyCommandLine(*form, parsed);
        // A file from the command line is opened without the question about unsaved changes and
        // without a dialog, so the result of the read is the single entry. With no argument the
        // log stays empty.
        Rows log;
        if (opened == QStringLiteral("{file}"))
            log << QStringLiteral("information [OK] Configuration read from ") + file;
        else if (opened == QStringLiteral("{missing}"))
            log << QStringLiteral("error [Cancel] Error - could not read from ") + missing;
        QCOMPARE(desktop->log, log);
        const QString name = opened.isEmpty() ? QStringLiteral("UNTITLED.OM7") : resolve(opened);
        QCOMPARE(seam(*form).fileName(), name);
        QCOMPARE(form->windowTitle(), kTitle + QFileInfo(name).fileName());
        // 20 comes from the file just written. In the other rows the index stays at the default 0;
        // for the missing file the window takes over the name all the same.
        QCOMPARE(int(seam(*form).config().PTIndex), opened == QStringLiteral("{file}") ? 20 : 0);
        QCOMPARE(seam(*form).shownSwitches(), seam(*form).switches());
    }

    void relativeCommandLinePathBecomesWhole()
    {
        // The current directory belongs to the whole process, so it is restored before the
        // comparison. QCOMPARE returns on failure, and a restore placed after it would be skipped
        // and leave later tests in the wrong folder.
        const QString before = QDir::currentPath();
        QDir::setCurrent(dir->path());
        const CommandLine parsed = parseCommandLine({QStringLiteral("site.om7")});
        QDir::setCurrent(before);
        QCOMPARE(parsed.file, pathFor(QStringLiteral("site.om7")));
    }
};

// Supplies main() with the QApplication that the widgets need. The moc file included after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
