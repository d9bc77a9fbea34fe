/*
 * Checks the printed settings sheet line by line: a Configuration yields a switch bank and labels,
 * BuildSheet turns the three into a vector of lines, and writeSheet passes the lines to a
 * LineSink. The helpers run that path from the defaults plus a small change, and pagesOf cuts the
 * result at its form-feed lines so that tests can address a line by page and position. The
 * expected positions hang together: an alarm block takes 23 lines, page 2 has 54 lines or 55 with
 * the units line, and the default sheet has 158 in all.
 */
#include <QtTest>

#include <cstdint>
#include <functional>
#include <stdexcept>

#include "linesink.h"
#include "catalogue.h"
#include "sheet.h"

using Setup = std::function<void(Configuration&)>;
using Sheet = std::vector<std::string>;
using Page = std::vector<std::string>;

// QFETCH and addColumn carry values through QVariant, which needs each column type declared as a
// metatype. The macro has to stand at global scope, ahead of the first use of the type.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(SwitchBank)
// What the setting-value pages are printed from.
struct SheetSources {
    // Record and labels are separate members so that a row can pair a configuration with labels
    // that were not computed from it, as emptySources does.
    Configuration config;
    SheetLabels labels;
};
Q_DECLARE_METATYPE(SheetSources)

namespace {

// Defaults go in before setup runs, so a test states just the fields it changes and its changes
// are not overwritten.
Configuration defaultSettings(const Setup& setup = {})
{
    Configuration c;
    LoadDefaults(c);
    // A row may pass an empty Setup to mean plain defaults; calling an empty std::function would
    // throw std::bad_function_call.
    if (setup)
        setup(c);
    return c;
}

// Switches and labels are both derived from the same record here. Tests that need a bank or labels
// of their own call BuildSheet directly instead.
Sheet sheetFor(const Configuration& c)
{
    return BuildSheet(SetSwitches(c), c, sheetLabelsFor(c));
}

// The pages without their closing form-feed lines; fails the test unless
// there are exactly three, each closed by one.
std::vector<Page> pagesOf(const Sheet& sheet)
{
    // Starts with one open page, and each form-feed line opens the next, so a sheet closed by its
    // last form feed leaves an empty page at the end.
    std::vector<Page> pages(1);
    for (const std::string& line : sheet) {
        if (line == "\f")
            pages.emplace_back();
        else
            pages.back().push_back(line);
    }
    // Three pages closed by three form feeds give four entries, the last one empty. Text after the
    // last form feed, or another number of form feeds, gives an empty result, which is why callers
    // compare the page count with 3 before they index a page.
    if (pages.size() != 4 || !pages.back().empty())
        return {};
    pages.pop_back();
    return pages;
}

// Copies at most `count` lines starting at index `from`, counted from 0. A start past the end
// gives an empty list, which then fails the caller's comparison instead of reading outside the
// vector.
QStringList toList(const std::vector<std::string>& lines, std::size_t from = 0, std::size_t count = SIZE_MAX)
{
    QStringList list;
    // The test is `i - from < count` because `from + count` can wrap: with from 33 and the default
    // SIZE_MAX the sum would be 32, and nothing would be copied.
    for (std::size_t i = from; i < lines.size() && i - from < count; ++i)
        list << QString::fromStdString(lines[i]);
    return list;
}

// sheetLabelsFor throws std::runtime_error where an index it needs is outside its list, so this
// call can fail before any sheet is built. The failure tests below rely on that.
SheetSources sheetSourcesFor(const Configuration& c)
{
    return {c, sheetLabelsFor(c)};
}

// Every drop-down without a selection and every label blank, as the window
// would hand them over after a file with indexes outside their lists.
SheetSources emptySources()
{
    // The labels stay as constructed. They cannot come from sheetLabelsFor, which throws for
    // indexes such as a reset threshold of -1.
    SheetSources s;
    s.config = defaultSettings();
    for (const Setting& setting : settings()) {
        // Settings without a list are left at their defaults; indexIn gives access to the index
        // inside the record itself, so the assignment changes s.config.
        if (setting.list)
            setting.indexIn(s.config) = -1;
    }
    return s;
}

// The 22 lines that follow an alarm's heading with 480 V as line voltage. Trip levels are
// percentages of it: 105% is 504.0, 60% is 288.0 and 5% is 24.0. With a reset threshold of 0% each
// reset level equals its trip level.
const QStringList kDefaultAlarmTail = {
    "",
    "   Alarm Activation:",
    "      Current Phase Loss:     Disabled",
    "      Overvoltage:            Disabled",
    "      Undervoltage:           Disabled",
    "      Voltage Phase Loss:     Disabled",
    "      Voltage Phase Reversal: Disabled",
    "      Voltage Unbalance:      Disabled",
    "   Alarm Enabled:             Disabled",
    "   Alarm Latched:             Unlatched",
    "   Alarm Mode:                Mode 1",
    "   Alarm Delay/Reset:",
    "      Alarm Delay:            1 sec.",
    "      Reset Delay:            1 sec.",
    "      Reset Threshhold:       0%",
    "   Alarm Detection:",
    "      Overvoltage:            105%",
    "         Trip: 504.0V   Reset: 504.0V",
    "      Undervoltage:           60%",
    "         Trip: 288.0V   Reset: 288.0V",
    "      Phase Unbalance:        5%",
    "         Trip:  24.0V   Reset:  24.0V",
};

// The same 22 lines after makeBusy, again at 480 V. The 10% threshold moves each reset level back
// from the trip level by a tenth of the deviation: 110% trips at 528.0, which is 48.0 above
// nominal, so it resets 4.8 lower at 523.2. Undervoltage goes the other way, from 432.0 up to
// 436.8, and the unbalance level drops from 48.0 to 43.2.
const QStringList kBusyAlarmTail = {
    "",
    "   Alarm Activation:",
    "      Current Phase Loss:     Enabled",
    "      Overvoltage:            Enabled",
    "      Undervoltage:           Enabled",
    "      Voltage Phase Loss:     Enabled",
    "      Voltage Phase Reversal: Enabled",
    "      Voltage Unbalance:      Enabled",
    "   Alarm Enabled:             Enabled",
    "   Alarm Latched:             Latched",
    "   Alarm Mode:                Mode 2",
    "   Alarm Delay/Reset:",
    "      Alarm Delay:            20 sec.",
    "      Reset Delay:            120 sec.",
    "      Reset Threshhold:       10%",
    "   Alarm Detection:",
    "      Overvoltage:            110%",
    "         Trip: 528.0V   Reset: 523.2V",
    "      Undervoltage:           90%",
    "         Trip: 432.0V   Reset: 436.8V",
    "      Phase Unbalance:        10%",
    "         Trip:  48.0V   Reset:  43.2V",
};

// Every setting of one alarm away from its default; a Boolean byte other
// than 1 must still read as true.
void makeBusy(AlarmSettings& a)
{
    // The values here and the lines of kBusyAlarmTail belong together; a change to one needs the
    // matching change in the other. 0xFF and 2 below are the bytes that are true without being 1.
    a.CurrentLoss = 1;
    a.Overvoltage = 0xFF;
    a.Undervoltage = 1;
    a.VoltageLoss = 2;
    a.VoltageReversal = 1;
    a.VoltageUnbalance = 1;
    a.Enabled = 1;
    a.Latched = 1;
    // Clearing the flag is what makes the sheet print Mode 2.
    a.Mode1 = 0;
    a.DelayIndex = 7;          // 20
    a.ResetDelayIndex = 7;     // 120
    a.ResetThresholdIndex = 1; // 10
    a.OverIndex = 1;           // 110
    a.UnderIndex = 6;          // 90
    a.UnbalanceIndex = 1;      // 10
}

// Records what writeSheet does to a sink and fails at a chosen step, so a test can tell both how
// far the writing got and which calls came after the failure.
class CountingSink : public LineSink {
public:
    // Shaped like a device that fails after a number of bytes: open, the
    // line after `linesBeforeFailure` lines (never when negative), or close.
    CountingSink(bool failOpen, int linesBeforeFailure, bool failClose)
        : failOpen_(failOpen),
          linesBeforeFailure_(linesBeforeFailure),
          failClose_(failClose)
    {
    }

    bool open() override
    {
        ++opens;
        return !failOpen_;
    }
    bool writeLine(const std::string& line) override
    {
        // Counted before the failure check, so the line that fails is included. With a limit of 56
        // lines, 56 are stored and attempts ends at 57 if the writer stops there.
        ++attempts;
        // The limit is compared with the lines already accepted: 0 refuses the first line. A
        // refused line is not stored, so further lines would be refused as well.
        if (linesBeforeFailure_ >= 0 && static_cast<int>(written.size()) >= linesBeforeFailure_)
            return false;
        written.push_back(line);
        return true;
    }
    bool close() override
    {
        ++closes;
        return !failClose_;
    }

    // The counters are public and start at 0 for each sink, so one sink serves one run of
    // writeSheet.
    int opens = 0;
    int attempts = 0;
    int closes = 0;
    std::vector<std::string> written;

private:
    bool failOpen_;
    int linesBeforeFailure_;
    bool failClose_;
};

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot of the same name without the ending. Column names and types in the two must agree,
// since QFETCH looks them up by name.
class TestSheet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Compares the default sheet with a stored text, form-feed lines included. Lines are compared
    // before the totals so that a failure shows the first line that differs, not merely two
    // different counts.
    void defaultSheetMatchesFixture()
    {
        QFile file(QStringLiteral(OM7_FIXTURES "/default-sheet.txt"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QList<QByteArray> expected = file.readAll().split('\n');
        // Splitting text that ends in a line end leaves one empty last element. Taking it off
        // checks that ending and makes the list length equal the number of lines.
        QCOMPARE(expected.takeLast(), QByteArray()); // the file ends with a line end

        const Sheet sheet = sheetFor(defaultSettings());
        // Stops at the shorter of the two so that neither is read past its end; a missing or
        // surplus tail is left to the size check after the loop.
        for (qsizetype i = 0; i < std::min<qsizetype>(expected.size(), static_cast<qsizetype>(sheet.size())); ++i) {
            const QByteArray got = QByteArray::fromStdString(sheet[static_cast<std::size_t>(i)]);
            QVERIFY2(got == expected[i],
                     qPrintable(QStringLiteral("line %1: got '%2', want '%3'")
                                    .arg(i + 1)
                                    .arg(QString::fromLatin1(got), QString::fromLatin1(expected[i]))));
        }
        QCOMPARE(static_cast<qsizetype>(sheet.size()), expected.size());
    }

    // The leftmost cell shows bit 0 and the rightmost bit 7. So 0x81 turns on the outer two cells
    // and 0x04 the third, while 0x100 has no cell and prints as all off.
    void switchRow_data()
    {
        QTest::addColumn<SwitchBank>("bank");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("row");

        const SwitchBank off{};
        QTest::newRow("all off, position 1") << off << 1 << "Switch #1:     off  off  off  off  off  off  off  off  ";
        QTest::newRow("all off, position F") << off << 15 << "Switch #F:     off  off  off  off  off  off  off  off  ";
        // The bank is set back to all off before each new pattern; otherwise a row would carry
        // over the bits of the row before it.
        SwitchBank b = off;
        b[10] = 0x81;
        QTest::newRow("0x81 at position A") << b << 10 << "Switch #A:      ON  off  off  off  off  off  off   ON  ";
        b = off;
        b[5] = 0x04;
        QTest::newRow("switch 3 of position 5 in the third cell")
            << b << 5 << "Switch #5:     off  off   ON  off  off  off  off  off  ";
        b = off;
        b[3] = 0x100;
        QTest::newRow("bit 8 does not show") << b << 3 << "Switch #3:     off  off  off  off  off  off  off  off  ";
        b = off;
        b[15] = 0xFFFF;
        QTest::newRow("bits above 7 ignored beside eight ON")
            << b << 15 << "Switch #F:      ON   ON   ON   ON   ON   ON   ON   ON  ";
    }

    void switchRow()
    {
        QFETCH(SwitchBank, bank);
        QFETCH(int, position);
        QFETCH(QString, row);
        const Sheet sheet = BuildSheet(bank, defaultSettings(), sheetLabelsFor(defaultSettings()));
        // Lines 13 to 27 of page 1 hold positions 1 to F.
        QCOMPARE(QString::fromStdString(sheet.at(static_cast<std::size_t>(11 + position))), row);
    }

    // Position 0 exists in the bank but has no row. Its bits are all set here, so printing it, or
    // shifting the rows by one, would show an ON among rows that must all be off.
    void positionZeroNeverPrinted()
    {
        SwitchBank bank{};
        bank[0] = 0xFFFF;
        const std::vector<Page> pages = pagesOf(BuildSheet(bank, defaultSettings(), sheetLabelsFor(defaultSettings())));
        QCOMPARE(pages.size(), 3u);
        QStringList rows;
        for (const char* digit : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E", "F"})
            rows
                << QStringLiteral("Switch #%1:     off  off  off  off  off  off  off  off  ").arg(QLatin1String(digit));
        // Rows 1 to F take the indexes 12 to 26. The next four lines are checked too, so that a
        // sixteenth row after F would be noticed.
        QCOMPARE(toList(pages[0], 12, 15), rows);
        QCOMPARE(toList(pages[0], 27, 4), QStringList({"", "", "", "Section 2: Instructions to set switches"}));
    }

    // Version104 decides whether the units line exists, and with it whether page 2 has 54 or 55
    // lines. Where it exists, Kilo wins over Mega when both are set, and Mega is printed when
    // neither is.
    void pageShape_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<int>("page2Lines");
        QTest::addColumn<QString>("unitsLine"); // empty: no display-units line

        QTest::newRow("defaults: no display units") << Setup() << 54 << "";
        QTest::newRow("Kilo without Version104") << Setup([](Configuration& c) { c.KiloUnits = 1; }) << 54 << "";
        QTest::newRow("Version104 with Kilo")
            << Setup([](Configuration& c) { c.Version104 = 1; }) << 55 << "   Display Units:                Kilo";
        QTest::newRow("Version104 with Mega") << Setup([](Configuration& c) {
            c.Version104 = 1;
            c.KiloUnits = 0;
            c.MegaUnits = 1;
        }) << 55 << "   Display Units:                Mega";
        QTest::newRow("Version104, Kilo and Mega both set: Kilo") << Setup([](Configuration& c) {
            c.Version104 = 1;
            c.KiloUnits = 1;
            c.MegaUnits = 1;
        }) << 55 << "   Display Units:                Kilo";
        QTest::newRow("Version104, neither set: Mega") << Setup([](Configuration& c) {
            // 0x80 stands for any byte that is true without being 1.
            c.Version104 = 0x80;
            c.KiloUnits = 0;
            c.MegaUnits = 0;
        }) << 55 << "   Display Units:                Mega";
        // Picks long texts to test the line limit. The positive sign convention alone fills it: a
        // label of 33 characters and a value of 36 make 69.
        QTest::newRow("widest values everywhere") << Setup([](Configuration& c) {
            c.Version104 = 1;
            c.VarSignNegative = 0;
            c.ModeOM7K = 0;
            c.CTIndex = 511;
            c.PTIndex = 511;    // 4250
            c.LineACIndex = 15; // 600
            for (AlarmSettings* a : {&c.Alarm1, &c.Alarm2}) {
                a->OverIndex = 7;           // 140
                a->ResetThresholdIndex = 5; // 50
                a->ResetDelayIndex = 7;
                a->Latched = 0;
            }
            c.LSParamIndex = 11;   // Ave. Current, demand
            c.PulseParamIndex = 2; // Negative Watt-hours
        }) << 55 << "   Display Units:                Kilo";
    }

    // Checks the frame that the other tests count on: line width, page lengths, headings and the
    // place of the first alarm. If it fails together with tests that address lines by number,
    // start here.
    void pageShape()
    {
        QFETCH(Setup, setup);
        QFETCH(int, page2Lines);
        QFETCH(QString, unitsLine);

        const Sheet sheet = sheetFor(defaultSettings(setup));
        for (const std::string& line : sheet) {
            QVERIFY2(line.size() <= 69, line.c_str());
            QVERIFY2(line.find('\t') == std::string::npos, line.c_str());
            // A form feed has to be a line of its own, because pagesOf looks for whole lines and
            // would miss one inside a text.
            QVERIFY2(line == "\f" || line.find('\f') == std::string::npos, line.c_str());
        }
        const std::vector<Page> pages = pagesOf(sheet);
        QCOMPARE(pages.size(), 3u);
        QCOMPARE(pages[0].size(), 55u);
        QCOMPARE(static_cast<int>(pages[1].size()), page2Lines);
        QCOMPARE(pages[2].size(), 46u);

        // Seven title lines, the section heading and two empty lines make the ten lines at the top
        // of each page; page content starts at index 10.
        const QStringList top = {"", "", "", "XR OM7000 Configuration Utility", "", "", ""};
        const char* headings[] = {"Section 1: Switch Settings", "Section 3: Setting Values",
                                  "Section 3: Setting Values, cont."};
        for (std::size_t p = 0; p < 3; ++p) {
            QCOMPARE(toList(pages[p], 0, 10), top + QStringList({headings[p], "", ""}));
        }

        // The units line stands between the sign convention and the empty
        // line before the first alarm; without it everything moves up.
        const Page& page2 = pages[1];
        QVERIFY(QString::fromStdString(page2[29]).startsWith(QLatin1String("   VAR/P.F. Sign Convention:     ")));
        // Index 29 holds the sign convention. The empty line before the alarm is then at 30, or at
        // 31 when the units line has taken 30.
        const std::size_t next = unitsLine.isEmpty() ? 30 : 31;
        if (!unitsLine.isEmpty())
            QCOMPARE(QString::fromStdString(page2[30]), unitsLine);
        QCOMPARE(toList(page2, next, 2), QStringList({"", "Alarm 1 Settings:"}));
    }

    // One alarm is changed while the other keeps its defaults, so a block that reads the other
    // alarm's settings fails in one of the two rows.
    void alarmBlocks_data()
    {
        QTest::addColumn<int>("busyAlarm");
        QTest::newRow("alarm 1 set, alarm 2 default") << 1;
        QTest::newRow("alarm 2 set, alarm 1 default") << 2;
    }

    void alarmBlocks()
    {
        QFETCH(int, busyAlarm);
        const Configuration config = defaultSettings([&](Configuration& c) {
            // Both expected tails are worked out for 480 V, so the line voltage is set for the
            // default alarm as well as for the busy one.
            c.LineACIndex = 8; // 480
            makeBusy(busyAlarm == 1 ? c.Alarm1 : c.Alarm2);
        });
        const std::vector<Page> pages = pagesOf(sheetFor(config));
        QCOMPARE(pages.size(), 3u);

        // Alarm 1 closes page 2; Alarm 2 follows the heading lines of page 3.
        const QStringList alarm1 = toList(pages[1], pages[1].size() - 23, 23);
        const QStringList alarm2 = toList(pages[2], 10, 23);
        QCOMPARE(alarm1, QStringList("Alarm 1 Settings:") + (busyAlarm == 1 ? kBusyAlarmTail : kDefaultAlarmTail));
        QCOMPARE(alarm2, QStringList("Alarm 2 Settings:") + (busyAlarm == 2 ? kBusyAlarmTail : kDefaultAlarmTail));
    }

    // The ten lines after the I/O heading. The second row's percentages both fit 10 + 2 * index:
    // shed index 63 gives 136 and restore index 1 gives 12.
    void inputOutput_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("pulse output, defaults") << Setup()
                                                << QStringList{
                                                       "   Discrete Input:     Sync Pulse",
                                                       "   Discrete Output:    Pulse Initiator",
                                                       "   Demand Calculation: Sync Pulse Input",
                                                       "   Pulse Initiator:",
                                                       "      Parameter:       Invalid",
                                                       "      Rate:            1",
                                                       "   Load Shed:",
                                                       "      Parameter:       Watts, metered",
                                                       "      Shed Load:       10%",
                                                       "      Restore Load:    10%",
                                                   };
        QTest::newRow("load shed output still prints the pulse lines")
            << Setup([](Configuration& c) {
                   c.InputSync = 0;
                   c.OutputPulse = 0;
                   c.DemandSyncInput = 0;
                   c.PulseParamIndex = 5;
                   c.PulseRateIndex = 15;
                   c.LSParamIndex = 11;
                   c.LSShedIndex = 63;
                   c.LSRestoreIndex = 1;
               })
            << QStringList{
                   "   Discrete Input:     Alarm Reset",
                   "   Discrete Output:    Load Shed",
                   "   Demand Calculation: Time Interval",
                   "   Pulse Initiator:",
                   "      Parameter:       VA-hours",
                   "      Rate:            100",
                   "   Load Shed:",
                   "      Parameter:       Ave. Current, demand",
                   "      Shed Load:       136%",
                   "      Restore Load:    12%",
               };
    }

    // Alarm 2 ends at index 32 of page 3. Reading from 33 to the end of the page also proves that
    // nothing follows the Restore Load line.
    void inputOutput()
    {
        QFETCH(Setup, setup);
        QFETCH(QStringList, lines);
        const std::vector<Page> pages = pagesOf(sheetFor(defaultSettings(setup)));
        QCOMPARE(pages.size(), 3u);
        QCOMPARE(toList(pages[2], 33), QStringList({"", "I/O Settings:", ""}) + lines);
    }

    // One line of pages 2 and 3 (counted from 1, form feed not counted).
    void valueLine_data()
    {
        QTest::addColumn<SheetSources>("sources");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("text");

        // Works out the labels while the rows are being added. An index that sheetLabelsFor
        // rejects would therefore throw out of this method, before any row ran; such indexes
        // belong in the failure test below.
        auto from = [](const Setup& setup) { return sheetSourcesFor(defaultSettings(setup)); };
        QTest::newRow("CT item 300 prints 2250") << from([](Configuration& c) { c.CTIndex = 300; }) << 2 << 14
                                                 << "      Current Transformer Primary:  2250:5";
        QTest::newRow("CT last item prints 12800") << from([](Configuration& c) { c.CTIndex = 511; }) << 2 << 14
                                                   << "      Current Transformer Primary:  12800:5";
        QTest::newRow("PT item 1 prints 1.1")
            << from([](Configuration& c) { c.PTIndex = 1; }) << 2 << 15 << "      Voltage Transformer Ratio:    1.1:1";
        // The last six items of the list print the same voltage, and each of them is checked.
        for (int i = 10; i <= 15; ++i) {
            QTest::addRow("line voltage item %d prints 600", i)
                << from([i](Configuration& c) { c.LineACIndex = static_cast<std::int16_t>(i); }) << 2 << 16
                << "      Nominal AC Line Voltage:      600VAC (Line-Line)";
        }
        QTest::newRow("50 Hz") << from([](Configuration& c) { c.Hz50 = 1; }) << 2 << 17
                               << "      Frequency Selection:          50 Hertz";
        QTest::newRow("any non-zero byte counts as true") << from([](Configuration& c) { c.Hz50 = 0xFF; }) << 2 << 17
                                                          << "      Frequency Selection:          50 Hertz";
        QTest::newRow("current demand item 7") << from([](Configuration& c) { c.CurrentDmdIndex = 7; }) << 2 << 19
                                               << "      Current Demand Time Interval: 60 min.";
        QTest::newRow("power demand item 6") << from([](Configuration& c) { c.PowerDmdIndex = 6; }) << 2 << 20
                                             << "      Power Demand Time Interval:   45 min.";
        QTest::newRow("fixed window") << from([](Configuration& c) { c.FixedWindow = 1; }) << 2 << 21
                                      << "      Power Demand Window:          Fixed";
        QTest::newRow("Omnimet II mode") << from([](Configuration& c) { c.ModeOM7K = 0; }) << 2 << 25
                                         << "   Operating Mode:               XR Omnimet II";
        QTest::newRow("ZARNET disabled") << from([](Configuration& c) { c.NetworkProgrammable = 0; }) << 2 << 26
                                         << "   ZARNET Programmable:          Disabled";
        QTest::newRow("CBA sequence") << from([](Configuration& c) { c.PhaseABC = 0; }) << 2 << 27
                                      << "   Phase Sequence:               CBA";
        QTest::newRow("3-wire") << from([](Configuration& c) { c.Wire3 = 1; }) << 2 << 28
                                << "   System Wiring:                3-Wire";
        QTest::newRow("reset energy disabled") << from([](Configuration& c) { c.ResetEnergyEnabled = 0; }) << 2 << 29
                                               << "   Reset Energy from Faceplate:  Disabled";
        QTest::newRow("positive sign convention")
            << from([](Configuration& c) { c.VarSignNegative = 0; }) << 2 << 30
            << "   VAR/P.F. Sign Convention:     Positive (Inductive +, Capacitive -)";
        QTest::newRow("new line voltage refreshes the labels")
            << from([](Configuration& c) { c.LineACIndex = 8; }) << 2 << 50 << "         Trip: 504.0V   Reset: 504.0V";

        // Indexes outside their lists that the labels do not depend on.
        QTest::newRow("CT outside its list")
            << from([](Configuration& c) { c.CTIndex = 512; }) << 2 << 14 << "      Current Transformer Primary:  :5";
        QTest::newRow("current demand at -1") << from([](Configuration& c) { c.CurrentDmdIndex = -1; }) << 2 << 19
                                              << "      Current Demand Time Interval:  min.";
        QTest::newRow("alarm 2 delay outside its list") << from([](Configuration& c) { c.Alarm2.DelayIndex = 8; }) << 3
                                                        << 24 << "      Alarm Delay:             sec.";
        QTest::newRow("rate outside its list")
            << from([](Configuration& c) { c.PulseRateIndex = 16; }) << 3 << 42 << "      Rate:            ";
        QTest::newRow("shed level outside its list")
            << from([](Configuration& c) { c.LSShedIndex = 64; }) << 3 << 45 << "      Shed Load:       %";

        // No selection anywhere: each suffix stands alone after its label.
        const SheetSources empty = emptySources();
        QTest::newRow("empty CTCB") << empty << 2 << 14 << "      Current Transformer Primary:  :5";
        QTest::newRow("empty PTCB") << empty << 2 << 15 << "      Voltage Transformer Ratio:    :1";
        QTest::newRow("empty LineACCB") << empty << 2 << 16 << "      Nominal AC Line Voltage:      VAC (Line-Line)";
        QTest::newRow("empty PowerDmdCB") << empty << 2 << 20 << "      Power Demand Time Interval:    min.";
        QTest::newRow("empty ResetDelayCB1") << empty << 2 << 46 << "      Reset Delay:             sec.";
        QTest::newRow("empty OVDetectLbl1") << empty << 2 << 50 << "         ";
        QTest::newRow("empty PUCB") << empty << 3 << 32 << "      Phase Unbalance:        %";
        QTest::newRow("empty PUDetectLbl") << empty << 3 << 33 << "         ";
        QTest::newRow("empty ResetThresholdCB") << empty << 3 << 26 << "      Reset Threshhold:       %";
        QTest::newRow("empty LSParamCB") << empty << 3 << 44 << "      Parameter:       ";
        QTest::newRow("empty LSRestoreCB") << empty << 3 << 46 << "      Restore Load:    %";
    }

    // Page and line count from 1 in the rows, hence the two subtractions. Switches are computed
    // from the same record, so SetSwitches also has to cope with indexes of -1.
    void valueLine()
    {
        QFETCH(SheetSources, sources);
        QFETCH(int, page);
        QFETCH(int, line);
        QFETCH(QString, text);
        const std::vector<Page> pages =
            pagesOf(BuildSheet(SetSwitches(sources.config), sources.config, sources.labels));
        QCOMPARE(pages.size(), 3u);
        QCOMPARE(
            QString::fromStdString(pages[static_cast<std::size_t>(page - 1)].at(static_cast<std::size_t>(line - 1))),
            text);
    }

    // Line voltage and transformer ratio belong to neither alarm, yet they go into the voltages of
    // both; the error is expected to name Alarm1 for them.
    void sourcesFailWhereLabelsCannotBeComputed_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("alarm");

        QTest::newRow("Alarm1 overvoltage outside its list")
            << Setup([](Configuration& c) { c.Alarm1.OverIndex = 8; }) << "Alarm1";
        QTest::newRow("Alarm2 threshold at -1")
            << Setup([](Configuration& c) { c.Alarm2.ResetThresholdIndex = -1; }) << "Alarm2";
        QTest::newRow("line voltage outside its list names Alarm1")
            << Setup([](Configuration& c) { c.LineACIndex = 16; }) << "Alarm1";
        QTest::newRow("ratio outside its list names Alarm1")
            << Setup([](Configuration& c) { c.PTIndex = 512; }) << "Alarm1";
    }

    // The message must begin with the alarm's name and a colon, and must fit on one line. An
    // exception of another type is not caught here and fails the test as unexpected.
    void sourcesFailWhereLabelsCannotBeComputed()
    {
        QFETCH(Setup, setup);
        QFETCH(QString, alarm);
        try {
            sheetSourcesFor(defaultSettings(setup));
            QFAIL("no error");
        } catch (const std::runtime_error& e) {
            const QString message = QString::fromUtf8(e.what());
            QVERIFY2(message.startsWith(alarm + QLatin1Char(':')), e.what());
            QVERIFY2(!message.contains(QLatin1Char('\n')), e.what());
        }
    }

    // 158 attempts are the 55, 54 and 46 lines of the three pages plus three form feeds. Page 1
    // and its form feed make 56, so a limit of 56 fails on the first line of page 2, and 157 fails
    // on the last form feed.
    void writeStopsAtFirstFailure_data()
    {
        QTest::addColumn<bool>("failOpen");
        QTest::addColumn<int>("linesBeforeFailure");
        QTest::addColumn<bool>("failClose");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("closes");

        QTest::newRow("every step works") << false << -1 << false << true << 158 << 1;
        // A sink that did not open gets neither lines nor a close.
        QTest::newRow("open fails: nothing written") << true << -1 << false << false << 0 << 0;
        // A failed line ends the writing at once, without a close: the expected count of closes is
        // 0 in each row where a line fails.
        QTest::newRow("first line fails") << false << 0 << false << false << 1 << 0;
        QTest::newRow("first line after a form feed fails") << false << 56 << false << false << 57 << 0;
        QTest::newRow("last form feed fails") << false << 157 << false << false << 158 << 0;
        QTest::newRow("close fails") << false << -1 << true << false << 158 << 1;
    }

    void writeStopsAtFirstFailure()
    {
        QFETCH(bool, failOpen);
        QFETCH(int, linesBeforeFailure);
        QFETCH(bool, failClose);
        QFETCH(bool, ok);
        QFETCH(int, attempts);
        QFETCH(int, closes);

        const Sheet sheet = sheetFor(defaultSettings());
        // Pins the length that the numbers in the rows are based on, so a changed sheet is
        // reported here first and not as odd attempt counts.
        QCOMPARE(sheet.size(), 158u);
        CountingSink sink(failOpen, linesBeforeFailure, failClose);
        QCOMPARE(writeSheet(sink, sheet), ok);
        QCOMPARE(sink.opens, 1);
        QCOMPARE(sink.attempts, attempts);
        QCOMPARE(sink.closes, closes);
        // What got through is the start of the sheet, in order.
        QVERIFY(std::equal(sink.written.begin(), sink.written.end(), sheet.begin()));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSheet)
#include "test_sheet.moc"
