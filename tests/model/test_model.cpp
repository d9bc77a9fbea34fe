/*
 * Checks the settings record in two directions: its way through the device's switches, and the
 * alarm trip and reset voltages worked out from it. Most switch tests encode a record with
 * SetSwitches, decode a bank with ReadSwitches, or do one after the other and compare what comes
 * back. The voltage tests take six texts or a record's indexes through the calculation to finished
 * label strings. A slow, simple writer of fixed notation serves as the reference for the labels.
 * Each test builds its own record, so the tests share no state and can run in any order.
 */
#include <QtTest>

#include <functional>
#include <limits>
#include <random>

#include "settingsfixture.h"
#include "choicelists.h"
#include "configuration.h"
#include "switchbank.h"
#include "tripreset.h"

// Lets the type travel in a QVariant, which is how Qt Test stores the cells of a data table. The
// macro specialises a Qt template, so it has to stand outside the unnamed namespace and ahead of
// the first addColumn that uses the type.
Q_DECLARE_METATYPE(ChoiceList)
Q_DECLARE_METATYPE(SwitchBank)

namespace {

// Every encoded field with the number of values its switches hold.
struct Field {
    // Comes from the source text of the member expression, so nested fields read like
    // "Alarm1.OverIndex" in a failure message.
    const char* name;
    int count; // 2 for a Boolean
    // Takes a plain int for Booleans and indexes alike, so that one loop can drive all the fields.
    // The values given to it run from 0 to count - 1.
    std::function<void(Configuration&, int)> set;
    // Reads the same member that set writes. It lets the round trip check the value itself and not
    // just that two records are equal.
    std::function<int(const Configuration&)> get;
};

// The expression is used twice: as text for the name, and as the argument of a macro that has to
// expand to both accessors, the setter first, because they fill the last two members of Field in
// order.
#define INDEX(expr, n)                                                                                                 \
    Field                                                                                                              \
    {                                                                                                                  \
#expr, n, OM7_INDEX_FIELD(expr)                                                                                \
    }
// Same pattern as INDEX with the count fixed at 2, so a flag is tried with 0 and 1 only; a byte of
// 2 has its own row in encodeExamples_data.
#define FLAG(expr)                                                                                                     \
    Field                                                                                                              \
    {                                                                                                                  \
#expr, 2, OM7_FLAG_FIELD(expr)                                                                                 \
    }

// The table behind the round-trip test; a field that gains a switch is not covered there until it
// is listed here. The widths can be checked by adding them up: nine bits for 512 values, three for
// 8, one for a flag, and so on, make 117. That is fifteen positions of eight switches less the
// three of position 5 that carry nothing. MegaUnits and Version104 are left out because they have
// no switch.
const std::vector<Field>& encodedFields()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for the caller's loop.
    static const std::vector<Field> fields = {
        INDEX(CTIndex, 512),
        INDEX(PTIndex, 512),
        INDEX(LineACIndex, 16),
        INDEX(CurrentDmdIndex, 8),
        INDEX(PowerDmdIndex, 8),
        FLAG(Hz50),
        FLAG(FixedWindow),
        FLAG(ModeOM7K),
        FLAG(PhaseABC),
        FLAG(NetworkProgrammable),
        FLAG(Wire3),
        FLAG(ResetEnergyEnabled),
        FLAG(VarSignNegative),
        FLAG(Alarm1.CurrentLoss),
        FLAG(Alarm1.Overvoltage),
        FLAG(Alarm1.Undervoltage),
        FLAG(Alarm1.VoltageLoss),
        FLAG(Alarm1.VoltageReversal),
        FLAG(Alarm1.VoltageUnbalance),
        INDEX(Alarm1.DelayIndex, 8),
        INDEX(Alarm1.ResetDelayIndex, 8),
        INDEX(Alarm1.ResetThresholdIndex, 8),
        INDEX(Alarm1.OverIndex, 8),
        INDEX(Alarm1.UnderIndex, 8),
        INDEX(Alarm1.UnbalanceIndex, 8),
        FLAG(Alarm1.Enabled),
        FLAG(Alarm1.Latched),
        FLAG(Alarm1.Mode1),
        FLAG(Alarm2.CurrentLoss),
        FLAG(Alarm2.Overvoltage),
        FLAG(Alarm2.Undervoltage),
        FLAG(Alarm2.VoltageLoss),
        FLAG(Alarm2.VoltageReversal),
        FLAG(Alarm2.VoltageUnbalance),
        INDEX(Alarm2.DelayIndex, 8),
        INDEX(Alarm2.ResetDelayIndex, 8),
        INDEX(Alarm2.ResetThresholdIndex, 8),
        INDEX(Alarm2.OverIndex, 8),
        INDEX(Alarm2.UnderIndex, 8),
        INDEX(Alarm2.UnbalanceIndex, 8),
        FLAG(Alarm2.Enabled),
        FLAG(Alarm2.Latched),
        FLAG(Alarm2.Mode1),
        FLAG(InputSync),
        FLAG(OutputPulse),
        FLAG(DemandSyncInput),
        INDEX(PulseParamIndex, 8),
        INDEX(PulseRateIndex, 16),
        INDEX(LSParamIndex, 16),
        INDEX(LSShedIndex, 64),
        INDEX(LSRestoreIndex, 64),
        FLAG(KiloUnits),
    };
    return fields;
}

// Positions and switches that are ON, as "p:s" pairs, for readable failures.
QStringList onSwitches(const SwitchBank& bank)
{
    // Switch s is bit s - 1, so a word of 0x07 at position 1 gives "1:1", "1:2", "1:3". All
    // sixteen bits of a word are looked at although a position has eight switches: a stray bit
    // higher up then shows as, say, "5:9" and is not lost. The list comes out ordered by position
    // and then by switch, and expected lists need the same order.
    QStringList on;
    for (int p = 0; p < 16; ++p)
        for (int s = 1; s <= 16; ++s)
            if ((bank[p] >> (s - 1)) & 1)
                on << QStringLiteral("%1:%2").arg(p).arg(s);
    return on;
}

// Fixed notation the plain way, through std::to_string and inserts: the
// reference for the labels' own digit writing.
std::string plainFixed(Decimal v, int decimals)
{
    // The value is mantissa / 10^scale. When more decimals are wanted than it has, the loop below
    // appends zeros: 123 with scale 0 becomes 123000 for three decimals. A mantissa near the
    // 64-bit limit must not be widened this way, since the product would overflow; the rows with
    // such mantissas ask for no more decimals than their scale.
    std::int64_t mantissa = v.mantissa();
    int scale = v.scale();
    for (; scale < decimals; ++scale)
        mantissa *= 10;
    const bool negative = mantissa < 0;
    // The smallest 64-bit value has no positive counterpart in the signed type. Subtracting from
    // zero in unsigned arithmetic is well defined and gives 9223372036854775808 for it.
    std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(mantissa) : static_cast<std::uint64_t>(mantissa);
    std::uint64_t divisor = 1;
    // One factor of ten for each digit to be dropped. With none to drop the divisor stays 1, the
    // remainder is 0, and the rounding below adds nothing.
    for (int i = decimals; i < scale; ++i)
        divisor *= 10;
    const std::uint64_t remainder = magnitude % divisor;
    // Rounds halves away from zero, because it works on the magnitude: -245 with scale 2 and one
    // decimal gives 24 remainder 5, and 5 * 2 >= 10 makes it 25, written "-2.5". With -244 the
    // remainder 4 leaves 24.
    magnitude = magnitude / divisor + (remainder * 2 >= divisor ? 1 : 0);
    std::string digits = std::to_string(magnitude);
    if (decimals > 0) {
        // Pads so that at least one digit is left in front of the point. For 7 with scale 4 and
        // three decimals the rounded magnitude is "1"; three zeros make it "0001", and the point
        // goes in after the first digit: "0.001".
        if (digits.size() <= static_cast<std::size_t>(decimals))
            digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
    }
    // The sign depends on the rounded magnitude, so -0.04 with one decimal is written "0.0" and
    // not "-0.0".
    return (negative && magnitude != 0 ? "-" : "") + digits;
}

// Builds the whole label from plainFixed alone, so that it shares no digit writing with the labels
// under test.
std::string plainLabel(Decimal trip, Decimal reset)
{
    // The unrounded trip decides, and it decides for the reset too. A trip of 999.95 keeps one
    // decimal and is written "1000.0", while beside a trip of 1000 a reset of 999.96 is written
    // "1000".
    const int decimals = trip >= Decimal::integer(1000) ? 0 : 1;
    // Right-aligns in five characters and lets longer numbers run over without cutting them. The
    // size is compared first because 5 - n.size() is unsigned and would wrap for a longer text.
    const auto field = [](std::string n) { return std::string(n.size() < 5 ? 5 - n.size() : 0, ' ') + n; };
    return "Trip: " + field(plainFixed(trip, decimals)) + "V   Reset: " + field(plainFixed(reset, decimals)) + "V";
}

} // namespace

// Qt Test finds the slots through the meta-object and pairs each test with the slot of the same
// name plus "_data". It runs the data slot first and then the test once for each row, so a test
// and its table have to be renamed together.
class TestModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void defaultsOverwriteEveryField();
    void listLengthsAndBoundaryItems_data();
    void listLengthsAndBoundaryItems();
    void encodeExamples_data();
    void encodeExamples();
    void allSwitchesOnDecode();
    void everyValueOfEveryFieldRoundTrips();
    void decodeLeavesVersionAndDerivesMega();
    void randomBanksSurviveDecodeAndEncode();
    void outOfRangeIndexStaysOnItsOwnSwitches_data();
    void outOfRangeIndexStaysOnItsOwnSwitches();
    void workedExamples_data();
    void workedExamples();
    void roundingAndThreshold_data();
    void roundingAndThreshold();
    void textThatDoesNotConvert_data();
    void textThatDoesNotConvert();
    void fixedNotationEdges_data();
    void fixedNotationEdges();
    void labelsFromTheRecordMatchEveryCombination();
    void labelsFromTheRecordNameTheFirstIndexOutside_data();
    void labelsFromTheRecordNameTheFirstIndexOutside();
};

void TestModel::defaultsOverwriteEveryField()
{
    Configuration c;
    // Fills the record with a recognisable nonzero pattern, so that a field LoadDefaults forgets
    // does not pass for a default of 0 or 1. The cast to void* tells the compiler that overwriting
    // the raw bytes is intended.
    std::memset(static_cast<void*>(&c), 0x5A, sizeof c);
    LoadDefaults(c);
    QCOMPARE(c.CTIndex, 0);
    QCOMPARE(c.PTIndex, 0);
    QCOMPARE(c.LineACIndex, 1);
    QCOMPARE(c.CurrentDmdIndex, 0);
    QCOMPARE(c.PowerDmdIndex, 0);
    QCOMPARE(c.Hz50, 0);
    QCOMPARE(c.FixedWindow, 0);
    QCOMPARE(c.ModeOM7K, 1);
    QCOMPARE(c.PhaseABC, 1);
    QCOMPARE(c.NetworkProgrammable, 1);
    QCOMPARE(c.Wire3, 0);
    QCOMPARE(c.ResetEnergyEnabled, 1);
    QCOMPARE(c.VarSignNegative, 1);
    for (const AlarmSettings* a : {&c.Alarm1, &c.Alarm2}) {
        // One sum stands for a check of each flag: a single byte left over from the fill would
        // contribute 0x5A, which is 90.
        QCOMPARE(a->CurrentLoss + a->Overvoltage + a->Undervoltage + a->VoltageLoss + a->VoltageReversal +
                     a->VoltageUnbalance,
                 0);
        QCOMPARE(a->DelayIndex + a->ResetDelayIndex + a->ResetThresholdIndex + a->OverIndex + a->UnderIndex +
                     a->UnbalanceIndex,
                 0);
        QCOMPARE(a->Enabled, 0);
        QCOMPARE(a->Latched, 0);
        QCOMPARE(a->Mode1, 1);
    }
    QCOMPARE(c.InputSync, 1);
    QCOMPARE(c.OutputPulse, 1);
    QCOMPARE(c.DemandSyncInput, 1);
    QCOMPARE(c.PulseParamIndex + c.PulseRateIndex + c.LSParamIndex + c.LSShedIndex + c.LSRestoreIndex, 0);
    QCOMPARE(c.Version104, 0);
    QCOMPARE(c.KiloUnits, 1);
    QCOMPARE(c.MegaUnits, 0);

    // What the drop-downs show for the defaults.
    QCOMPARE(choiceText(ChoiceList::LineAC, c.LineACIndex), "120");
    // Index 0 is a real entry of each list and not a mark for "nothing chosen", so the default
    // pulse parameter shows the word "Invalid".
    QCOMPARE(choiceText(ChoiceList::PulseParam, c.PulseParamIndex), "Invalid");
    QCOMPARE(choiceText(ChoiceList::LSParam, c.LSParamIndex), "Watts, metered");
    QCOMPARE(choiceText(ChoiceList::OverDetect, c.Alarm1.OverIndex), "105");
}

// Picks the items where a list changes its step, since that is where a computed list is most
// easily off by one.
void TestModel::listLengthsAndBoundaryItems_data()
{
    QTest::addColumn<ChoiceList>("list");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");

    QTest::newRow("CT first") << ChoiceList::CT << 512 << 0 << "5";
    // The first half runs in steps of 5 from index 0, so index i holds 5 * (i + 1): 255 gives
    // 1280. The second half starts again at ten times that, 50 * (i - 255): 256 gives 50, 300
    // gives 2250 and 511 gives 12800. Several values therefore occur twice, and a text alone does
    // not tell its index.
    QTest::newRow("CT 255 ends the 5 A steps") << ChoiceList::CT << 512 << 255 << "1280";
    QTest::newRow("CT 256 starts the tenfold half") << ChoiceList::CT << 512 << 256 << "50";
    QTest::newRow("CT 9 repeats 50") << ChoiceList::CT << 512 << 9 << "50";
    QTest::newRow("CT 300") << ChoiceList::CT << 512 << 300 << "2250";
    QTest::newRow("CT last") << ChoiceList::CT << 512 << 511 << "12800";
    // The expected ratios rise by 0.1 up to 6 at index 50, by 1 up to 20 at index 64, by 5 up to
    // 260 at index 112 and by 10 from there: 260 + 10 * (257 - 112) is 1710. Whole numbers are
    // written without ".0".
    QTest::newRow("PT first") << ChoiceList::PT << 512 << 0 << "1";
    QTest::newRow("PT 1") << ChoiceList::PT << 512 << 1 << "1.1";
    QTest::newRow("PT 10 has no .0") << ChoiceList::PT << 512 << 10 << "2";
    QTest::newRow("PT 11") << ChoiceList::PT << 512 << 11 << "2.1";
    QTest::newRow("PT 49") << ChoiceList::PT << 512 << 49 << "5.9";
    QTest::newRow("PT 50") << ChoiceList::PT << 512 << 50 << "6";
    QTest::newRow("PT 64") << ChoiceList::PT << 512 << 64 << "20";
    QTest::newRow("PT 65") << ChoiceList::PT << 512 << 65 << "25";
    QTest::newRow("PT 111") << ChoiceList::PT << 512 << 111 << "255";
    QTest::newRow("PT 112") << ChoiceList::PT << 512 << 112 << "260";
    QTest::newRow("PT 257") << ChoiceList::PT << 512 << 257 << "1710";
    QTest::newRow("PT last") << ChoiceList::PT << 512 << 511 << "4250";
    QTest::newRow("line 1") << ChoiceList::LineAC << 16 << 1 << "120";
    QTest::newRow("line 9") << ChoiceList::LineAC << 16 << 9 << "575";
    QTest::newRow("line 15 repeats 600") << ChoiceList::LineAC << 16 << 15 << "600";
    QTest::newRow("demand last") << ChoiceList::Demand << 8 << 7 << "60";
    QTest::newRow("alarm delay last") << ChoiceList::AlarmDelay << 8 << 7 << "20";
    QTest::newRow("reset delay last") << ChoiceList::ResetDelay << 8 << 7 << "120";
    QTest::newRow("threshold last") << ChoiceList::ResetThreshold << 8 << 7 << "100";
    QTest::newRow("over last") << ChoiceList::OverDetect << 8 << 7 << "140";
    QTest::newRow("under first") << ChoiceList::UnderDetect << 8 << 0 << "60";
    QTest::newRow("unbalance last") << ChoiceList::Unbalance << 8 << 7 << "40";
    QTest::newRow("pulse param 5") << ChoiceList::PulseParam << 8 << 5 << "VA-hours";
    QTest::newRow("pulse param last") << ChoiceList::PulseParam << 8 << 7 << "Invalid";
    QTest::newRow("pulse rate last") << ChoiceList::PulseRate << 16 << 15 << "100";
    QTest::newRow("load shed param 11") << ChoiceList::LSParam << 16 << 11 << "Ave. Current, demand";
    QTest::newRow("load shed param last") << ChoiceList::LSParam << 16 << 15 << "Invalid";
    QTest::newRow("load level 37") << ChoiceList::LSLevel << 64 << 37 << "84";
    QTest::newRow("load level last") << ChoiceList::LSLevel << 64 << 63 << "136";
    // An index outside the list gives an empty text and no error. The voltage calculation relies
    // on this further down, where the empty text is what it rejects.
    QTest::newRow("outside: -1") << ChoiceList::Demand << 8 << -1 << "";
    QTest::newRow("outside: past the end") << ChoiceList::CT << 512 << 512 << "";
}

void TestModel::listLengthsAndBoundaryItems()
{
    QFETCH(ChoiceList, list);
    QFETCH(int, count);
    QFETCH(int, index);
    QFETCH(QString, text);
    // The length is checked again on every row, so each row also states the size of its list.
    QCOMPARE(choiceCount(list), count);
    QCOMPARE(QString::fromStdString(choiceText(list, index)), text);
}

void TestModel::encodeExamples_data()
{
    // The rows wrap their lambdas in std::function by hand, because Qt Test compares the type of
    // each cell with the type of its column and a bare lambda has a type of its own.
    QTest::addColumn<std::function<void(Configuration&)>>("change");
    QTest::addColumn<QStringList>("on");

    // The switches that are ON for the default record. 1:1 and 1:2 are ON because Wire3 and Hz50
    // are 0 and are stored inverted.
    const QStringList defaults = {"1:1", "1:2", "1:3", "5:1", "12:7", "12:8"};
    // Derives an expected list from the defaults: takes out the switches in without, adds those in
    // extra and sorts. A switch that is already ON by default must not be given in extra, as it
    // would then stand in the list twice and match nothing.
    auto with = [&](QStringList extra, QStringList without = {}) {
        QStringList on = defaults;
        for (const QString& s : without)
            on.removeAll(s);
        on += extra;
        // Compares positions and switches as numbers, to match the order of onSwitches. As plain
        // text "12:7" would come before "1:1", because the character 2 sorts before the colon.
        std::sort(on.begin(), on.end(), [](const QString& a, const QString& b) {
            const auto pa = a.split(u':'), pb = b.split(u':');
            return std::pair(pa[0].toInt(), pa[1].toInt()) < std::pair(pb[0].toInt(), pb[1].toInt());
        });
        return on;
    };

    // The rows for CT and PT show how nine bits are split between two positions. 300 is 256 + 44:
    // the 256 is switch 8 of position 1, and 44 = 4 + 8 + 32 is switches 3, 4 and 6 of position 3.
    // In the same way 257 is switch 7 of position 1 and switch 1 of position 2.
    QTest::newRow("defaults") << std::function<void(Configuration&)>([](Configuration&) {}) << defaults;
    QTest::newRow("CT 300 sets position 1 switch 8 and 44 on position 3")
        << std::function<void(Configuration&)>([](Configuration& c) { c.CTIndex = 300; })
        << with({"1:8", "3:3", "3:4", "3:6"});
    QTest::newRow("PT 257 sets position 1 switch 7 and position 2 switch 1")
        << std::function<void(Configuration&)>([](Configuration& c) { c.PTIndex = 257; }) << with({"1:7", "2:1"});
    QTest::newRow("Alarm1 over 5 is split over positions 8 and 9")
        << std::function<void(Configuration&)>([](Configuration& c) { c.Alarm1.OverIndex = 5; })
        << with({"8:8", "9:2"});
    // Two six-bit indexes that share positions 13 and 14. 37 = 32 + 4 + 1 and 50 = 32 + 16 + 2
    // have three bits set each, which accounts for the six switches.
    QTest::newRow("shed 37 and restore 50") << std::function<void(Configuration&)>([](Configuration& c) {
        c.LSShedIndex = 37;
        c.LSRestoreIndex = 50;
    }) << with({"13:6", "13:7", "13:8", "14:1", "14:3", "14:6"});
    // Seven switches: two for the 6 (4 + 2), two for the 5 (4 + 1), and one each for the latch,
    // the reversal and the mode. Mode1 is stored inverted, so setting it to 0 turns its switch ON.
    QTest::newRow("Alarm2 latched mode 2 reversal only, over 6, threshold 5")
        << std::function<void(Configuration&)>([](Configuration& c) {
               c.Alarm2.OverIndex = 6;
               c.Alarm2.ResetThresholdIndex = 5;
               c.Alarm2.Latched = 1;
               c.Alarm2.Mode1 = 0;
               c.Alarm2.VoltageReversal = 1;
           })
        << with({"7:1", "7:2", "7:7", "11:1", "11:2", "12:4", "12:6"});
    QTest::newRow("inverted flags turn their switches off")
        << std::function<void(Configuration&)>([](Configuration& c) {
               c.Wire3 = 1;
               c.Hz50 = 1;
           })
        << with({}, {"1:1", "1:2"});
    // Seven fields and seven switches. All but FixedWindow are stored inverted, which is why their
    // default of 1 does not appear in the default list and a 0 turns them ON.
    QTest::newRow("mega units, fixed window, CBA, alarm reset input, time interval, load shed")
        << std::function<void(Configuration&)>([](Configuration& c) {
               c.KiloUnits = 0;
               c.FixedWindow = 1;
               c.PhaseABC = 0;
               c.InputSync = 0;
               c.DemandSyncInput = 0;
               c.OutputPulse = 0;
               c.VarSignNegative = 0;
           })
        << with({"4:1", "4:2", "5:2", "5:6", "5:7", "5:8", "13:1"});
    // Any nonzero byte has to count as one ON switch. If the raw 2 were shifted into place it
    // would land on the neighbour, 8:2 in place of 8:1; for the inverted Wire3 it has to turn 1:1
    // OFF just as a 1 does.
    QTest::newRow("a Boolean byte of 2 counts as true") << std::function<void(Configuration&)>([](Configuration& c) {
        c.Alarm1.Enabled = 2;
        c.Wire3 = 2;
    }) << with({"8:1"}, {"1:1"});
    QTest::newRow("MegaUnits and Version104 have no switch")
        << std::function<void(Configuration&)>([](Configuration& c) {
               c.MegaUnits = 1;
               c.Version104 = 1;
           })
        << defaults;
}

void TestModel::encodeExamples()
{
    QFETCH(std::function<void(Configuration&)>, change);
    QFETCH(QStringList, on);
    Configuration c = defaultSettings();
    change(c);
    // Compared as lists of switches and not as banks, so that a failure names a position and a
    // switch.
    QCOMPARE(onSwitches(SetSwitches(c)), on);
}

void TestModel::allSwitchesOnDecode()
{
    SwitchBank bank;
    // Sets the eight switches of each position, including position 0 and the three of position 5
    // that carry nothing.
    bank.fill(0xFF);
    Configuration c = defaultSettings();
    ReadSwitches(bank, c);

    QCOMPARE(choiceText(ChoiceList::CT, c.CTIndex), "12800");
    QCOMPARE(choiceText(ChoiceList::PT, c.PTIndex), "4250");
    QCOMPARE(c.LineACIndex, 15);
    // The flags that come back as 0 here are the inverted ones: ON means 0 for them.
    QCOMPARE(c.Hz50, 0);
    QCOMPARE(c.Wire3, 0);
    QCOMPARE(c.PhaseABC, 0);
    QCOMPARE(c.FixedWindow, 1);
    QCOMPARE(choiceText(ChoiceList::Demand, c.CurrentDmdIndex), "60");
    QCOMPARE(choiceText(ChoiceList::Demand, c.PowerDmdIndex), "60");
    QCOMPARE(c.ResetEnergyEnabled, 1);
    // The one units switch sets both fields: ON gives mega and clears kilo.
    QCOMPARE(c.KiloUnits, 0);
    QCOMPARE(c.MegaUnits, 1);
    QCOMPARE(c.VarSignNegative, 0);
    QCOMPARE(c.InputSync, 0);
    QCOMPARE(c.DemandSyncInput, 0);
    for (const AlarmSettings* a : {&c.Alarm1, &c.Alarm2}) {
        QCOMPARE(a->Enabled, 1);
        QCOMPARE(a->Latched, 1);
        QCOMPARE(a->Mode1, 0);
        // The bitwise AND is 1 only if each of the flags has its lowest bit set, so one flag left
        // at 0 is enough to fail.
        QCOMPARE(a->CurrentLoss & a->Overvoltage & a->Undervoltage & a->VoltageLoss & a->VoltageReversal &
                     a->VoltageUnbalance,
                 1);
        for (int index : {a->DelayIndex, a->ResetDelayIndex, a->ResetThresholdIndex, a->OverIndex, a->UnderIndex,
                          a->UnbalanceIndex})
            QCOMPARE(index, 7);
    }
    QCOMPARE(c.NetworkProgrammable, 1);
    QCOMPARE(c.ModeOM7K, 1);
    QCOMPARE(c.OutputPulse, 0);
    QCOMPARE(choiceText(ChoiceList::PulseParam, c.PulseParamIndex), "Invalid");
    QCOMPARE(choiceText(ChoiceList::PulseRate, c.PulseRateIndex), "100");
    QCOMPARE(c.LSParamIndex, 15);
    QCOMPARE(choiceText(ChoiceList::LSLevel, c.LSShedIndex), "136");
    QCOMPARE(choiceText(ChoiceList::LSLevel, c.LSRestoreIndex), "136");

    // Encoding the decoded record does not give back the bank that went in. What no field holds is
    // lost: all of position 0 and, in position 5, the bits 4 + 8 + 16 = 0x1C, which leaves 0xE3.
    SwitchBank expected;
    expected.fill(0xFF);
    expected[0] = 0;
    expected[5] = 0xFF & ~0x1C; // switches 3-5 of position 5 carry nothing
    QCOMPARE(SetSwitches(c), expected);
}

void TestModel::everyValueOfEveryFieldRoundTrips()
{
    // Every value of every field, on top of both the defaults and the
    // all-ON settings, so that neighbouring fields are zeros and ones.
    SwitchBank allOn;
    allOn.fill(0xFF);
    Configuration full = defaultSettings();
    ReadSwitches(allOn, full);

    for (const Configuration& base : {defaultSettings(), full}) {
        for (const Field& f : encodedFields()) {
            for (int v = 0; v < f.count; ++v) {
                Configuration c = base;
                f.set(c, v);
                // Decoding derives MegaUnits from KiloUnits, so the two must be opposites before
                // encoding. Without this line the record comparison would fail whenever KiloUnits
                // is the field that changes.
                c.MegaUnits = c.KiloUnits ? 0 : 1;
                // Starts from the base and not from c: a field that the decoder skips then keeps
                // its old value and the comparison catches it. Comparing whole records also
                // catches a field that spills onto a neighbour's switches.
                Configuration back = base;
                ReadSwitches(SetSwitches(c), back);
                if (!(back == c))
                    QFAIL(qPrintable(
                        QStringLiteral("%1 = %2 did not survive encode and decode").arg(QLatin1String(f.name)).arg(v)));
                // Guards the table itself. If set did nothing, the two records would still be
                // equal, but get would return the base's value and not v.
                QCOMPARE(f.get(back), v);
            }
        }
    }
}

void TestModel::decodeLeavesVersionAndDerivesMega()
{
    Configuration c = defaultSettings();
    c.Version104 = 1;
    c.KiloUnits = 1;
    // Kilo and mega both set is a contradiction that the encoder accepts: the units switch follows
    // KiloUnits alone. The decoder then has to replace both fields from the switch.
    c.MegaUnits = 1;
    c.Hz50 = 2;
    SwitchBank bank = SetSwitches(c);
    // Turns switch 2 of position 5 ON by hand, since encoding with KiloUnits at 1 left it OFF.
    bank[5] |= 0x02; // mega
    ReadSwitches(bank, c);
    QCOMPARE(c.Version104, 1);
    QCOMPARE(c.KiloUnits, 0);
    QCOMPARE(c.MegaUnits, 1);
    QCOMPARE(c.Hz50, 1); // a byte of 2 comes back as 1

    // The second pass uses the other value of Version104, so the test shows that decoding keeps a
    // 0 as well as a 1 and does not write a constant.
    c.Version104 = 0;
    bank[0] = 0xFF; // position 0 is never read
    Configuration before = c;
    ReadSwitches(bank, c);
    QCOMPARE(c, before);
}

void TestModel::randomBanksSurviveDecodeAndEncode()
{
    // The fixed seed makes each run with the same standard library use the same banks, so the
    // round number in a failure message is enough to find the bank again.
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 20000; ++round) {
        SwitchBank bank;
        // Fills the low eight bits only, one for each switch. The encoder does not write higher
        // bits, so a random bit there would make the comparison fail.
        for (auto& word : bank)
            word = static_cast<std::uint16_t>(byte(random));
        Configuration c = defaultSettings();
        ReadSwitches(bank, c);
        // Starting from any bank and not from a record shows that each switch that carries
        // something belongs to a field. Position 0 and switches 3 to 5 of position 5 are cleared
        // first because no field holds them.
        SwitchBank expected = bank;
        expected[0] = 0;
        expected[5] &= static_cast<std::uint16_t>(~0x1C);
        const SwitchBank again = SetSwitches(c);
        if (again != expected)
            QFAIL(qPrintable(QStringLiteral("round %1 changed the bank").arg(round)));
    }
}

void TestModel::outOfRangeIndexStaysOnItsOwnSwitches_data()
{
    // Both columns change a default record. The row passes if the bad index in the first gives the
    // same switches as the valid index in the second.
    QTest::addColumn<std::function<void(Configuration&)>>("change");
    QTest::addColumn<std::function<void(Configuration&)>>("sameAs");

    using F = std::function<void(Configuration&)>;
    // Narrow indexes keep their low bits: -1 has all bits set and gives 15 in four bits, and 17 =
    // 16 + 1 gives 1. The nearest valid value is not used.
    QTest::newRow("line -1 shows as 15") << F([](Configuration& c) { c.LineACIndex = -1; })
                                         << F([](Configuration& c) { c.LineACIndex = 15; });
    QTest::newRow("line 17 shows as 1") << F([](Configuration& c) { c.LineACIndex = 17; })
                                        << F([](Configuration& c) { c.LineACIndex = 1; });
    QTest::newRow("power demand 9 shows as 1")
        << F([](Configuration& c) { c.PowerDmdIndex = 9; }) << F([](Configuration& c) { c.PowerDmdIndex = 1; });
    // The wide indexes do not follow a plain nine-bit mask. The expected values are the low byte,
    // plus 256 if the index is above 255: -1 gives 255 and not 511, and 600, with a low byte of
    // 88, gives 344 and not 88.
    QTest::newRow("CT -1 shows as 255") << F([](Configuration& c) { c.CTIndex = -1; })
                                        << F([](Configuration& c) { c.CTIndex = 255; });
    QTest::newRow("CT 600 shows as 344") << F([](Configuration& c) { c.CTIndex = 600; })
                                         << F([](Configuration& c) { c.CTIndex = 344; });
    QTest::newRow("PT 1000 shows as 488")
        << F([](Configuration& c) { c.PTIndex = 1000; }) << F([](Configuration& c) { c.PTIndex = 488; });
    QTest::newRow("Alarm1 over -1 shows as 7")
        << F([](Configuration& c) { c.Alarm1.OverIndex = -1; }) << F([](Configuration& c) { c.Alarm1.OverIndex = 7; });
    QTest::newRow("Alarm2 threshold 8 shows as 0") << F([](Configuration& c) { c.Alarm2.ResetThresholdIndex = 8; })
                                                   << F([](Configuration& c) { c.Alarm2.ResetThresholdIndex = 0; });
    QTest::newRow("shed -1 shows as 63") << F([](Configuration& c) { c.LSShedIndex = -1; })
                                         << F([](Configuration& c) { c.LSShedIndex = 63; });
    QTest::newRow("pulse rate 16 shows as 0")
        << F([](Configuration& c) { c.PulseRateIndex = 16; }) << F([](Configuration& c) { c.PulseRateIndex = 0; });
}

void TestModel::outOfRangeIndexStaysOnItsOwnSwitches()
{
    QFETCH(std::function<void(Configuration&)>, change);
    QFETCH(std::function<void(Configuration&)>, sameAs);
    Configuration bad = defaultSettings(), good = defaultSettings();
    change(bad);
    sameAs(good);
    const SwitchBank bank = SetSwitches(bad);
    QCOMPARE(onSwitches(bank), onSwitches(SetSwitches(good)));
    // No bit may appear above the eighth switch. This is what a negative index would cause if it
    // were shifted into place without a mask.
    for (std::uint16_t word : bank)
        QVERIFY(word <= 0xFF);
}

void TestModel::workedExamples_data()
{
    // The six texts are, in order, line voltage, ratio, over, under and unbalance percentages, and
    // the reset threshold in percent. The three labels are for over, under and unbalance.
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("labels");

    auto row = [](const char* name, QStringList in, QStringList out) { QTest::newRow(name) << in << out; };
    row("defaults", {"120", "1", "105", "60", "5", "0"},
        {"Trip: 126.0V   Reset: 126.0V", "Trip:  72.0V   Reset:  72.0V", "Trip:   6.0V   Reset:   6.0V"});
    // The threshold is a share of the distance between the trip and the nominal voltage. 480 V at
    // 110 % trips at 528; 10 % of the 48 V above nominal is 4.8, so it resets at 523.2. The under
    // side moves up in the same way, from 432 to 436.8, and unbalance moves towards zero, from 48
    // to 43.2.
    row("480 threshold 10", {"480", "1", "110", "90", "10", "10"},
        {"Trip: 528.0V   Reset: 523.2V", "Trip: 432.0V   Reset: 436.8V", "Trip:  48.0V   Reset:  43.2V"});
    row("480 threshold 100", {"480", "1", "110", "90", "10", "100"},
        {"Trip: 528.0V   Reset: 480.0V", "Trip: 432.0V   Reset: 480.0V", "Trip:  48.0V   Reset:   0.0V"});
    row("240 ratio 2", {"240", "2", "105", "70", "25", "30"},
        {"Trip: 504.0V   Reset: 496.8V", "Trip: 336.0V   Reset: 379.2V", "Trip: 120.0V   Reset:  84.0V"});
    row("208 ratio 5", {"208", "5", "115", "85", "15", "20"},
        {"Trip:  1196V   Reset:  1165V", "Trip: 884.0V   Reset: 915.2V", "Trip: 156.0V   Reset: 124.8V"});
    // Each label chooses its decimals from its own trip. The over trip of 1248 has none, while the
    // under trip of 988.0 keeps one, and its reset of 1027 is therefore written "1027.0", one
    // character wider than the field.
    row("416 ratio 2.5", {"416", "2.5", "120", "95", "20", "75"},
        {"Trip:  1248V   Reset:  1092V", "Trip: 988.0V   Reset: 1027.0V", "Trip: 208.0V   Reset:  52.0V"});
    // 110 * 1.1 is 121, and 105 % of it is 127.05, an exact half that has to round up to 127.1.
    // The reset is 127.05 less a tenth of 6.05, which is 126.445 and rounds down to 126.4.
    row("110 ratio 1.1 halves", {"110", "1.1", "105", "60", "5", "10"},
        {"Trip: 127.1V   Reset: 126.4V", "Trip:  72.6V   Reset:  77.4V", "Trip:   6.1V   Reset:   5.4V"});
    row("110 ratio 7", {"110", "7", "130", "60", "5", "50"},
        {"Trip:  1001V   Reset:   886V", "Trip: 462.0V   Reset: 616.0V", "Trip:  38.5V   Reset:  19.3V"});
    // 769.6 V at 130 % is 1000.48, just enough to lose the decimals, although the text then reads
    // as a round 1000.
    row("208 ratio 3.7 just over 1000", {"208", "3.7", "130", "60", "5", "10"},
        {"Trip:  1000V   Reset:   977V", "Trip: 461.8V   Reset: 492.5V", "Trip:  38.5V   Reset:  34.6V"});
    row("240 ratio 4.9 just under 1000", {"240", "4.9", "105", "85", "5", "10"},
        {"Trip:  1235V   Reset:  1229V", "Trip: 999.6V   Reset: 1017.2V", "Trip:  58.8V   Reset:  52.9V"});
    row("600 ratio 20", {"600", "20", "140", "95", "40", "75"},
        {"Trip: 16800V   Reset: 13200V", "Trip: 11400V   Reset: 11850V", "Trip:  4800V   Reset:  1200V"});
    row("largest product written in full", {"600", "4250", "140", "60", "40", "50"},
        {"Trip: 3570000V   Reset: 3060000V", "Trip: 1530000V   Reset: 2040000V", "Trip: 1020000V   Reset: 510000V"});
}

void TestModel::workedExamples()
{
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, labels);
    // The braces fill the members by position, so the order of the texts in a row has to be the
    // order of the members in TripResetInputs.
    const TripResetInputs in{inputs[0].toStdString(), inputs[1].toStdString(), inputs[2].toStdString(),
                             inputs[3].toStdString(), inputs[4].toStdString(), inputs[5].toStdString()};
    const TripResetLabels out = formatTripResetLabels(ComputeTripReset(in));
    QCOMPARE(QString::fromStdString(out.over), labels[0]);
    QCOMPARE(QString::fromStdString(out.under), labels[1]);
    QCOMPARE(QString::fromStdString(out.unbalance), labels[2]);
}

// Gives the formatter ready values, to reach edges that the calculation rarely lands on. Halves
// like 127.05 have no exact binary form, so these rows hold only as long as the value stays
// decimal up to the rounding.
void TestModel::roundingAndThreshold_data()
{
    QTest::addColumn<QString>("trip");
    QTest::addColumn<QString>("reset");
    QTest::addColumn<QString>("label");

    QTest::newRow("127.05 rounds up") << "127.05"
                                      << "126.445"
                                      << "Trip: 127.1V   Reset: 126.4V";
    QTest::newRow("19.25 rounds up") << "38.5"
                                     << "19.25"
                                     << "Trip:  38.5V   Reset:  19.3V";
    QTest::newRow("1000.5 rounds up, no decimals") << "1000.5"
                                                   << "885.5"
                                                   << "Trip:  1001V   Reset:   886V";
    QTest::newRow("1039.5 rounds up") << "1039.5"
                                      << "1039.5"
                                      << "Trip:  1040V   Reset:  1040V";
    QTest::newRow("999.95 keeps one decimal") << "999.95"
                                              << "999.94"
                                              << "Trip: 1000.0V   Reset: 999.9V";
    QTest::newRow("exactly 1000 has no decimals") << "1000"
                                                  << "999.96"
                                                  << "Trip:  1000V   Reset:  1000V";
    QTest::newRow("0.04 rounds down") << "0.04"
                                      << "0"
                                      << "Trip:   0.0V   Reset:   0.0V";
}

void TestModel::roundingAndThreshold()
{
    QFETCH(QString, trip);
    QFETCH(QString, reset);
    QFETCH(QString, label);
    QCOMPARE(QString::fromStdString(
                 FormatTripReset(Decimal::fromText(trip.toStdString()), Decimal::fromText(reset.toStdString()))),
             label);
}

void TestModel::textThatDoesNotConvert_data()
{
    // The place of the bad text among the six inputs. The rows put one in each place once.
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty line voltage") << 0 << "";
    QTest::newRow("empty ratio") << 1 << "";
    QTest::newRow("empty threshold") << 5 << "";
    QTest::newRow("a word") << 2 << "Invalid";
    QTest::newRow("two points") << 3 << "1.2.3";
    QTest::newRow("a lone point") << 4 << ".";
}

void TestModel::textThatDoesNotConvert()
{
    QFETCH(int, which);
    QFETCH(QString, text);
    // The other five texts stay valid, so the error can only come from the one that is replaced.
    std::array<std::string, 6> texts = {"120", "1", "105", "60", "5", "0"};
    texts[static_cast<std::size_t>(which)] = text.toStdString();
    try {
        ComputeTripReset({texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]});
        QFAIL("no error");
    } catch (const NumberFormatError& e) {
        // The exception carries the offending text unchanged, also when it is empty; the message
        // then shows a pair of quotes with nothing between them.
        QCOMPARE(QString::fromStdString(e.text()), text);
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("'%1' is not a valid number").arg(text));
    }
}

void TestModel::fixedNotationEdges_data()
{
    // The mantissa and scale are given directly, since a row such as the smallest 64-bit value
    // with scale 1 tests the digit writing and not the parsing of text.
    QTest::addColumn<qint64>("mantissa");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero, no decimals") << qint64(0) << 0 << 0 << "0";
    QTest::newRow("zero, one decimal") << qint64(0) << 5 << 1 << "0.0";
    QTest::newRow("a fraction keeps its leading zero") << qint64(5) << 3 << 2 << "0.01";
    QTest::newRow("zeros after the point") << qint64(7) << 4 << 3 << "0.001";
    QTest::newRow("whole number widened") << qint64(123) << 0 << 3 << "123.000";
    QTest::newRow("half rounds away from zero") << qint64(-245) << 2 << 1 << "-2.5";
    QTest::newRow("just under half rounds down") << qint64(-244) << 2 << 1 << "-2.4";
    QTest::newRow("negative rounding to zero has no sign") << qint64(-4) << 2 << 1 << "0.0";
    // 999.95 without decimals rounds up to a number with one digit more than its whole part had,
    // so the length of the text cannot be fixed before rounding.
    QTest::newRow("rounding carries into a new digit") << qint64(99995) << 2 << 0 << "1000";
    QTest::newRow("largest mantissa") << std::numeric_limits<qint64>::max() << 0 << 0 << "9223372036854775807";
    QTest::newRow("smallest mantissa") << std::numeric_limits<qint64>::min() << 1 << 1 << "-922337203685477580.8";
    // The last digit dropped is a 7, so the magnitude has to grow by one after the division;
    // adding half the divisor before it would overflow a signed 64-bit mantissa.
    QTest::newRow("largest mantissa rounded up")
        << std::numeric_limits<qint64>::max() << 1 << 0 << "922337203685477581";
    QTest::newRow("eighteen decimals") << qint64(1) << 18 << 18 << "0.000000000000000001";
}

void TestModel::fixedNotationEdges()
{
    QFETCH(qint64, mantissa);
    QFETCH(int, scale);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    const Decimal value(mantissa, scale);
    QCOMPARE(QString::fromStdString(value.toFixed(decimals)), text);
    // Also proves the reference: plainFixed has to give these known texts too before the test of
    // all combinations can lean on it.
    QCOMPARE(value.toFixed(decimals), plainFixed(value, decimals));
}

void TestModel::labelsFromTheRecordMatchEveryCombination()
{
    // Every line voltage, ratio and threshold with every level of the three
    // detectors: the labels made from the record's indexes are the texts'
    // labels written the plain way, and the 1000 V rule holds on every trip.
    Configuration c = defaultSettings();
    // One level index serves the three detectors at once, which works only while their lists have
    // the same length. As each label depends on its own detector, a shared loop still reaches
    // every level of each and saves two nested loops. That leaves 16 * 512 * 8 * 8 = 524288
    // combinations.
    const int levels = choiceCount(ChoiceList::OverDetect);
    QCOMPARE(choiceCount(ChoiceList::UnderDetect), levels);
    QCOMPARE(choiceCount(ChoiceList::Unbalance), levels);
    for (int line = 0; line < choiceCount(ChoiceList::LineAC); ++line)
        for (int ratio = 0; ratio < choiceCount(ChoiceList::PT); ++ratio)
            for (int threshold = 0; threshold < choiceCount(ChoiceList::ResetThreshold); ++threshold)
                for (int level = 0; level < levels; ++level) {
                    c.LineACIndex = static_cast<std::int16_t>(line);
                    c.PTIndex = static_cast<std::int16_t>(ratio);
                    c.Alarm1.ResetThresholdIndex = static_cast<std::int16_t>(threshold);
                    c.Alarm1.OverIndex = c.Alarm1.UnderIndex = c.Alarm1.UnbalanceIndex =
                        static_cast<std::int16_t>(level);
                    // Two routes from the same record: the labels made directly from the indexes,
                    // and the calculation on the texts that those indexes stand for. They have to
                    // agree to the character.
                    const TripResetLabels labels = tripResetLabelsFor(c, 0);
                    const TripReset r = ComputeTripReset(tripResetInputsFor(c, 0));
                    const std::array<std::string, 3> expected = {plainLabel(r.OverTrip, r.OverReset),
                                                                 plainLabel(r.UnderTrip, r.UnderReset),
                                                                 plainLabel(r.UnbalanceTrip, r.UnbalanceReset)};
                    if (labels.over != expected[0] || labels.under != expected[1] || labels.unbalance != expected[2]) {
                        QFAIL(qPrintable(QStringLiteral("line %1 ratio %2 threshold %3 level %4: %5 | %6 | %7")
                                             .arg(line)
                                             .arg(ratio)
                                             .arg(threshold)
                                             .arg(level)
                                             .arg(QString::fromStdString(labels.over),
                                                  QString::fromStdString(labels.under),
                                                  QString::fromStdString(labels.unbalance))));
                    }
                    // Checks the 1000 V rule apart from plainLabel, which applies the same rule
                    // itself: the over label has no point exactly when the unrounded trip is 1000
                    // or more.
                    const bool wide = r.OverTrip >= Decimal::integer(1000);
                    if ((labels.over.find('.') == std::string::npos) != wide)
                        QFAIL(qPrintable(QString::fromStdString(labels.over)));
                }
    // Alarm2 reads its own levels and threshold.
    c = defaultSettings();
    // Only Alarm2 changes: 140 % of 120 V trips at 168, while Alarm1 stays at its default 126.
    // Code that read the wrong alarm's levels would make the last two labels equal.
    c.Alarm2.OverIndex = 7;
    c.Alarm2.ResetThresholdIndex = 7;
    QCOMPARE(tripResetLabelsFor(c, 1).over, formatTripResetLabels(ComputeTripReset(tripResetInputsFor(c, 1))).over);
    QVERIFY(tripResetLabelsFor(c, 1).over != tripResetLabelsFor(c, 0).over);
}

void TestModel::labelsFromTheRecordNameTheFirstIndexOutside_data()
{
    QTest::addColumn<int>("alarm");
    QTest::addColumn<QList<int>>("outside"); // positions in tripResetSettings
    QTest::addColumn<QString>("message");
    // The empty quotes are the text that choiceText gives for an index outside its list; the part
    // before the colon names the alarm, counted from 0 in the column and from 1 in the message.
    const QString outside = QStringLiteral(": an index lies outside its list ('' is not a valid number)");
    QTest::newRow("line voltage") << 0 << QList<int>{0} << "Alarm1" + outside;
    QTest::newRow("ratio and threshold: the ratio is read first") << 1 << QList<int>{5, 1} << "Alarm2" + outside;
    QTest::newRow("the threshold alone") << 0 << QList<int>{5} << "Alarm1" + outside;
}

void TestModel::labelsFromTheRecordNameTheFirstIndexOutside()
{
    QFETCH(int, alarm);
    QFETCH(QList<int>, outside);
    QFETCH(QString, message);
    Configuration c = defaultSettings();
    // The ratio gets 512, the first index past its list, and the other settings get -1, so both
    // ends of the range are tried. The record is changed in place through the reference that
    // indexIn returns.
    const std::array<SettingId, 6> inputs = tripResetSettings(alarm);
    for (const int at : outside)
        setting(inputs[static_cast<std::size_t>(at)]).indexIn(c) = at == 1 ? 512 : -1;
    // The labels made from the record report a runtime_error that names the alarm, where the
    // calculation on texts throws a bare NumberFormatError.
    try {
        tripResetLabelsFor(c, alarm);
        QFAIL("no error");
    } catch (const std::runtime_error& e) {
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
    // The texts' way fails on the same input.
    QVERIFY_THROWS_EXCEPTION(NumberFormatError, ComputeTripReset(tripResetInputsFor(c, alarm)));
}

// Creates a QCoreApplication, so the tests run without a display. The include after it brings in
// the meta-object code for the class defined in this source file, without which the slots could
// not be found.
QTEST_GUILESS_MAIN(TestModel)
#include "test_model.moc"
