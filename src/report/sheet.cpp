/*
 * Lays out the three-page switch-setting sheet from the switch words, the configuration and the
 * trip/reset label texts. Constant tables of ValueLine hold the wording and order of the value
 * lines, and one template, buildSheet, walks them for both kinds of output: LineList collects a
 * string per line, LineText writes straight into a SheetText. The settings are read once into an
 * array, and the lines look their values up there. The two "after opening" functions first pass
 * the record through throughThePages and take switches, values and labels from that one result.
 */
#include "sheet.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>

#include "catalogue.h"
#include "pageroundtrip.h"
#include "tripreset.h"

namespace {

// One line of the setting-value pages: a fixed label, then the selected text
// of an index setting with its suffix, one of two words for a Boolean, or a
// trip/reset label text. `onlyWhen` is the one Boolean that can leave a line
// out.
struct ValueLine {
    std::string_view label{};
    // Empty for headings and trip-label lines. The setting's own entry in the catalogue, not the
    // helper that made the line, decides how it prints: with a list, the item and `suffix`;
    // without one, `whenTrue` or `whenFalse`. A choice() on a Boolean would therefore print its
    // label alone, and a twoWay() on an index would ignore both words.
    std::optional<SettingId> setting{};
    std::string_view suffix{};
    std::string_view whenTrue{};
    std::string_view whenFalse{};
    std::optional<SettingId> onlyWhen{};
    // A trip/reset label's place in LabelTexts: over, under, unbalance.
    int tripLabel = -1;
};

// The label texts of the two alarms, however they are kept.
using AlarmLabelTexts = std::array<std::string_view, 3>;
using LabelTexts = std::array<AlarmLabelTexts, 2>;

constexpr ValueLine fixed(std::string_view label)
{
    return {.label = label};
}

constexpr ValueLine choice(std::string_view label, SettingId setting, std::string_view suffix = {})
{
    return {.label = label, .setting = setting, .suffix = suffix};
}

constexpr ValueLine twoWay(std::string_view label, SettingId setting, std::string_view whenTrue,
                           std::string_view whenFalse, std::optional<SettingId> onlyWhen = {})
{
    return {.label = label, .setting = setting, .whenTrue = whenTrue, .whenFalse = whenFalse, .onlyWhen = onlyWhen};
}

// `label` is 0 to 2, the index into AlarmLabelTexts. The line has no setting, so the compile-time
// count below passes over it.
constexpr ValueLine tripLabel(int label)
{
    return {.label = "         ", .tripLabel = label};
}

constexpr std::string_view kEnabled = "Enabled";
constexpr std::string_view kDisabled = "Disabled";

using Id = SettingId;

// Page 2 down to the first alarm block: Metering and Configuration.
constexpr ValueLine kMeteringAndConfiguration[] = {
    fixed("Metering Settings:"),
    fixed(""),
    fixed("   Line Settings:"),
    choice("      Current Transformer Primary:  ", Id::CTIndex, ":5"),
    choice("      Voltage Transformer Ratio:    ", Id::PTIndex, ":1"),
    choice("      Nominal AC Line Voltage:      ", Id::LineACIndex, "VAC (Line-Line)"),
    twoWay("      Frequency Selection:          ", Id::Hz50, "50 Hertz", "60 Hertz"),
    fixed("   Demand Settings:"),
    choice("      Current Demand Time Interval: ", Id::CurrentDmdIndex, " min."),
    choice("      Power Demand Time Interval:   ", Id::PowerDmdIndex, " min."),
    twoWay("      Power Demand Window:          ", Id::FixedWindow, "Fixed", "Sliding"),
    fixed(""),
    fixed("Configuration Settings:"),
    fixed(""),
    twoWay("   Operating Mode:               ", Id::ModeOM7K, "XR OM-7000", "XR Omnimet II"),
    twoWay("   ZARNET Programmable:          ", Id::NetworkProgrammable, kEnabled, kDisabled),
    twoWay("   Phase Sequence:               ", Id::PhaseABC, "ABC", "CBA"),
    twoWay("   System Wiring:                ", Id::Wire3, "3-Wire", "4-Wire"),
    twoWay("   Reset Energy from Faceplate:  ", Id::ResetEnergyEnabled, kEnabled, kDisabled),
    twoWay("   VAR/P.F. Sign Convention:     ", Id::VarSignNegative, "Negative (Inductive -, Capacitive +)",
           "Positive (Inductive +, Capacitive -)"),
    // MegaUnits is not read: the word follows KiloUnits alone.
    twoWay("   Display Units:                ", Id::KiloUnits, "Kilo", "Mega", Id::Version104),
    fixed(""),
};

// An alarm block after its heading; both alarms print the same lines.
constexpr std::array<ValueLine, 22> alarmBlock(int alarm)
{
    // Resolves a field to this alarm's own setting, so one body serves both blocks; `alarm` is 0
    // for Alarm 1 and 1 for Alarm 2.
    auto field = [alarm](AlarmField f) { return alarmSetting(alarm, f); };
    using F = AlarmField;
    // The 22 in the return type must follow the number of lines here. One line too many does not
    // compile, but one too few leaves a default ValueLine at the end, which prints as an empty
    // line.
    return {
        fixed(""),
        fixed("   Alarm Activation:"),
        twoWay("      Current Phase Loss:     ", field(F::CurrentLoss), kEnabled, kDisabled),
        twoWay("      Overvoltage:            ", field(F::Overvoltage), kEnabled, kDisabled),
        twoWay("      Undervoltage:           ", field(F::Undervoltage), kEnabled, kDisabled),
        twoWay("      Voltage Phase Loss:     ", field(F::VoltageLoss), kEnabled, kDisabled),
        twoWay("      Voltage Phase Reversal: ", field(F::VoltageReversal), kEnabled, kDisabled),
        twoWay("      Voltage Unbalance:      ", field(F::VoltageUnbalance), kEnabled, kDisabled),
        twoWay("   Alarm Enabled:             ", field(F::Enabled), kEnabled, kDisabled),
        twoWay("   Alarm Latched:             ", field(F::Latched), "Latched", "Unlatched"),
        twoWay("   Alarm Mode:                ", field(F::Mode1), "Mode 1", "Mode 2"),
        fixed("   Alarm Delay/Reset:"),
        choice("      Alarm Delay:            ", field(F::DelayIndex), " sec."),
        choice("      Reset Delay:            ", field(F::ResetDelayIndex), " sec."),
        choice("      Reset Threshhold:       ", field(F::ResetThresholdIndex), "%"),
        fixed("   Alarm Detection:"),
        choice("      Overvoltage:            ", field(F::OverIndex), "%"),
        tripLabel(0),
        choice("      Undervoltage:           ", field(F::UnderIndex), "%"),
        tripLabel(1),
        choice("      Phase Unbalance:        ", field(F::UnbalanceIndex), "%"),
        tripLabel(2),
    };
}

constexpr std::array<std::array<ValueLine, 22>, 2> kAlarmBlocks = {alarmBlock(0), alarmBlock(1)};

// Page 3 after the second alarm block. Both the pulse and the load-shed lines
// print whichever output is chosen.
constexpr ValueLine kInputOutput[] = {
    fixed(""),
    fixed("I/O Settings:"),
    fixed(""),
    twoWay("   Discrete Input:     ", Id::InputSync, "Sync Pulse", "Alarm Reset"),
    twoWay("   Discrete Output:    ", Id::OutputPulse, "Pulse Initiator", "Load Shed"),
    twoWay("   Demand Calculation: ", Id::DemandSyncInput, "Sync Pulse Input", "Time Interval"),
    fixed("   Pulse Initiator:"),
    choice("      Parameter:       ", Id::PulseParamIndex),
    choice("      Rate:            ", Id::PulseRateIndex),
    fixed("   Load Shed:"),
    choice("      Parameter:       ", Id::LSParamIndex),
    choice("      Shed Load:       ", Id::LSShedIndex, "%"),
    choice("      Restore Load:    ", Id::LSRestoreIndex, "%"),
};

// Every setting has its line, but Version104, which only decides whether the
// units line is printed, and MegaUnits, which the sheet never reads.
constexpr bool everySettingPrintedOnce()
{
    std::array<int, kSettingCount> lines{};
    // Counts only the setting whose value a line shows. A setting used as `onlyWhen` is not
    // counted, which is why Version104 stays at 0 although the units line depends on it.
    auto count = [&lines](std::span<const ValueLine> block) {
        for (const ValueLine& line : block)
            if (line.setting)
                ++lines[indexOf(*line.setting)];
    };
    count(kMeteringAndConfiguration);
    count(kAlarmBlocks[0]);
    count(kAlarmBlocks[1]);
    count(kInputOutput);
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        const bool unprinted = i == indexOf(Id::Version104) || i == indexOf(Id::MegaUnits);
        if (lines[i] != (unprinted ? 0 : 1))
            return false;
    }
    return true;
}
// A setting added to the catalogue without a line here, or given two lines, stops the build. One
// left out on purpose has to be named in `unprinted` above.
static_assert(everySettingPrintedOnce(), "every setting the sheet shows has one line");

const std::string_view kInstructions[] = {
    "  1:  Turn Select Switch to Position 1.",
    "",
    "  2:  Set the appropriate Switches to the ON/off positions according",
    "      to the table of Section 1 above.",
    "",
    "  3:  Briefly press the Save Button to confirm the settings.",
    "",
    "  4:  Do the LEDs correspond to the ON switches?",
    "         NO  - Return to Step 2.",
    "         YES - Continue with Step 5.",
    "",
    "  5:  Press and hold the Save Button until the tenth LED lights.",
    "",
    "  6:  Are there more switches to set?",
    "         NO  - Jump forward to Step 9.",
    "         YES - Continue with Step 7.",
    "",
    "  7:  Turn Select Switch to next Position.",
    "",
    "  8:  Return to Step 2.",
    "",
    "  9:  Turn Select Switch to Position 0.",
};

// Where the sheet's lines go: a line each (BuildSheet), or one text with a
// line end after each line (sheetText), made without a string a line.
struct LineList {
    // The caller's vector, which must outlive this object; lines are added after what it already
    // holds.
    std::vector<std::string>& lines;

    void line(std::string_view a, std::string_view b = {}, std::string_view c = {})
    {
        std::string& text = lines.emplace_back();
        text.reserve(a.size() + b.size() + c.size());
        text.append(a).append(b).append(c);
    }
    void blank(int count) { lines.insert(lines.end(), static_cast<std::size_t>(count), std::string()); }
};

// Lines into a SheetText, each with a line end.
class LineText {
public:
    // room() has to run before left(), because it may enlarge the buffer that left() measures.
    // Members are initialised in the order they are declared, so `at_` must stay declared before
    // `end_`.
    explicit LineText(SheetText& text) : text_(text), at_(text.room(8192)), end_(at_ + text.left()) {}
    // The SheetText learns its new size only here and in grow(). Until then its text() lacks the
    // latest lines, so let the LineText go before reading the text, and keep the SheetText alive
    // longer than it.
    ~LineText() { text_.end(at_); }
    LineText(const LineText&) = delete;
    LineText& operator=(const LineText&) = delete;

    void line(std::string_view a, std::string_view b = {}, std::string_view c = {})
    {
        // The extra byte is for the line end, so the space is checked once and the copies below
        // need no checks of their own.
        const std::size_t size = a.size() + b.size() + c.size() + 1;
        if (static_cast<std::size_t>(end_ - at_) < size)
            grow(size);
        at_ = put(put(put(at_, a), b), c);
        *at_++ = '\n';
    }
    void blank(int count)
    {
        const auto size = static_cast<std::size_t>(count);
        if (static_cast<std::size_t>(end_ - at_) < size)
            grow(size);
        std::memset(at_, '\n', size);
        at_ += size;
    }

private:
    static char* put(char* at, std::string_view text)
    {
        // A part left at its default is a string_view with a null pointer, which memcpy must not
        // be given even for zero bytes.
        if (!text.empty())
            std::memcpy(at, text.data(), text.size());
        return at + text.size();
    }
    void grow(std::size_t size)
    {
        // Must come before room(): when the buffer is replaced, only the bytes counted in the
        // text's size are copied over, and the lines written since the last end() would be lost.
        text_.end(at_);
        at_ = text_.room(std::max<std::size_t>(size, 8192));
        // Both pointers are renewed, since room() may have moved the text to another buffer.
        // Asking for at least 8192 bytes keeps such moves rare.
        end_ = at_ + text_.left();
    }

    SheetText& text_;
    char* at_;
    char* end_;
};

// The record's fields by setting, read once a sheet: the value lines take
// them from here rather than each through its field's accessor.
using SettingValues = std::array<int, kSettingCount>;

SettingValues valuesOf(const Configuration& config)
{
    SettingValues values{};
    // The index arrives as a template argument, so each setting is a compile-time constant and `if
    // constexpr` compiles only the accessor that suits it, indexIn for a list and flagIn for a
    // Boolean.
    forEachSetting([&]<std::size_t I>() {
        constexpr const Setting& s = settings()[I];
        if constexpr (s.list.has_value())
            values[I] = s.indexIn(config);
        else
            values[I] = s.flagIn(config);
    });
    return values;
}

// `labels` may stay null only for a table without trip-label lines, as the metering and the
// input/output tables are; a trip-label line reads through the pointer unchecked. `values` must
// come from the same record as the labels, or the sheet would mix two configurations.
template <typename Out>
void appendValueLines(Out& out, std::span<const ValueLine> lines, const SettingValues& values,
                      const AlarmLabelTexts* labels = nullptr)
{
    for (const ValueLine& line : lines) {
        // A line whose condition is 0 is dropped whole, with no blank line in its place: page 2 is
        // one line shorter when Version104 is off.
        if (line.onlyWhen && values[indexOf(*line.onlyWhen)] == 0)
            continue;
        if (line.tripLabel >= 0) {
            out.line(line.label, (*labels)[static_cast<std::size_t>(line.tripLabel)]);
        } else if (line.setting) {
            const Setting& s = setting(*line.setting);
            const int value = values[indexOf(*line.setting)];
            if (s.list) {
                const auto& items = choiceItems(*s.list);
                // Outside its list: the empty text, as choiceText has it.
                const std::string_view text = value >= 0 && static_cast<std::size_t>(value) < items.size()
                                                  ? std::string_view(items[static_cast<std::size_t>(value)])
                                                  : std::string_view();
                // The suffix is printed even when the index is outside its list: an Alarm Delay of
                // -1 gives the label followed by " sec." with no number.
                out.line(line.label, text, line.suffix);
            } else {
                out.line(line.label, value != 0 ? line.whenTrue : line.whenFalse);
            }
        } else {
            out.line(line.label);
        }
    }
}

// Ten lines that open each page: three blank, the title, three blank, the heading, two blank.
template <typename Out> void appendPageTop(Out& out, std::string_view heading)
{
    out.blank(3);
    out.line("XR OM7000 Configuration Utility");
    out.blank(3);
    out.line(heading);
    out.blank(2);
}

template <typename Out> void appendSwitchRow(Out& out, int position, std::uint16_t word)
{
    // 55 characters: "Switch #" and one digit make 9, the colon with its spaces 6, and eight cells
    // of 5 the rest. No ending zero is stored, so the row is passed on with its length.
    char row[9 + 6 + 8 * 5];
    std::memcpy(row, "Switch #", 8);
    // One character for each position, so the columns stay aligned: position 10 prints as "Switch
    // #A". `position` must be 0 to 15.
    row[8] = "0123456789ABCDEF"[position];
    std::memcpy(row + 9, ":     ", 6);
    // Bit 0 is switch 1, the leftmost cell: a word of 5 (binary 101) shows switches 1 and 3 ON and
    // the other six off. Bits 8 to 15 are not looked at. Both words must stay five characters wide
    // to keep under the column heads.
    for (int k = 0; k < 8; ++k)
        std::memcpy(row + 15 + 5 * k, (word >> k) & 1u ? " ON  " : "off  ", 5);
    out.line(std::string_view(row, sizeof row));
}

template <typename Out>
void appendAlarm(Out& out, std::string_view heading, int alarm, const SettingValues& values, const LabelTexts& labels)
{
    out.line(heading);
    // One index picks both the block and the label texts, so an alarm's lines cannot be paired
    // with the other alarm's labels.
    const auto a = static_cast<std::size_t>(alarm);
    appendValueLines(out, kAlarmBlocks[a], values, &labels[a]);
}

// `Out` needs only line(), taking up to three parts, and blank(). Both outputs run through this
// one function, so a change to the layout reaches the list and the text alike.
template <typename Out>
void buildSheet(Out& out, const SwitchBank& switches, const Configuration& config, const LabelTexts& labels)
{
    appendPageTop(out, "Section 1: Switch Settings");
    out.line(" Switch #       1    2    3    4    5    6    7    8");
    out.line("----------     ---  ---  ---  ---  ---  ---  ---  ---");
    // Position 0 only ends the procedure on the device; it is never printed.
    for (int p = 1; p <= 15; ++p)
        appendSwitchRow(out, p, switches[static_cast<std::size_t>(p)]);
    out.blank(3);
    out.line("Section 2: Instructions to set switches");
    out.blank(2);
    for (const std::string_view line : kInstructions)
        out.line(line);
    out.line(kFormFeedLine);

    appendPageTop(out, "Section 3: Setting Values");
    // Read once and used for pages 2 and 3.
    const SettingValues values = valuesOf(config);
    appendValueLines(out, kMeteringAndConfiguration, values);
    appendAlarm(out, "Alarm 1 Settings:", 0, values, labels);
    out.line(kFormFeedLine);

    appendPageTop(out, "Section 3: Setting Values, cont.");
    appendAlarm(out, "Alarm 2 Settings:", 1, values, labels);
    appendValueLines(out, kInputOutput, values);
    out.line(kFormFeedLine);
}

} // namespace

SheetLabels sheetLabelsFor(const Configuration& config)
{
    return {tripResetLabelsFor(config, 0), tripResetLabelsFor(config, 1)};
}

std::vector<std::string> BuildSheet(const SwitchBank& switches, const Configuration& config, const SheetLabels& labels)
{
    std::vector<std::string> lines;
    // Enough for the whole sheet: 56 lines on page 1, 56 on page 2 with the units line and 47 on
    // page 3 make 159. A longer sheet still works, at the cost of moving the strings.
    lines.reserve(160);
    LineList out{lines};
    // The views point into the strings of `labels`, so the lambda takes its argument by reference;
    // a copy would be gone before buildSheet reads them.
    const auto texts = [](const TripResetLabels& l) { return AlarmLabelTexts{l.over, l.under, l.unbalance}; };
    buildSheet(out, switches, config, {texts(labels[0]), texts(labels[1])});
    return lines;
}

std::vector<std::string> sheetAfterOpening(const Configuration& config)
{
    // Everything below uses `shown`, not `config`, so that switches, values and labels agree with
    // each other.
    const Configuration shown = throughThePages(config);
    return BuildSheet(SetSwitches(shown), shown, sheetLabelsFor(shown));
}

// Pointers from an earlier call are invalid once the buffer is replaced. The size does not change
// here; only end() moves it.
char* SheetText::room(std::size_t size)
{
    if (capacity_ - size_ < size) {
        // Doubling keeps repeated appends cheap, and the second term covers a large request. A new
        // text asked for 8192 gets 8192; with 8000 of those used, asking for 8192 more gives
        // 16384.
        const std::size_t capacity = std::max(2 * capacity_, size_ + size);
        // new[] leaves the room uninitialised, as make_unique_for_overwrite
        // would; emscripten 3.1.6's libc++ has no make_unique_for_overwrite.
        std::unique_ptr<char[]> data(new char[capacity]);
        // On the first call there is no old buffer, and memcpy must not be given its null pointer.
        if (size_ > 0)
            std::memcpy(data.get(), data_.get(), size_);
        data_ = std::move(data);
        capacity_ = capacity;
    }
    return data_.get() + size_;
}

void appendSheetTextAfterOpening(SheetText& text, const Configuration& config)
{
    const Configuration shown = throughThePages(config);
    // The labels kept in place: six strings a sheet were a good part of a
    // fleet's cost.
    const std::array<TripResetTexts, 2> labels = {tripResetTextsFor(shown, 0), tripResetTextsFor(shown, 1)};
    // The views point into `labels`, which therefore has to stay in scope until buildSheet
    // returns.
    const auto texts = [](const TripResetTexts& t) { return AlarmLabelTexts{t[0].view(), t[1].view(), t[2].view()}; };
    // Writes after whatever `text` already holds, so sheets can follow one another in it. Its
    // destructor, at the end of this function, sets the final size.
    LineText out(text);
    buildSheet(out, SetSwitches(shown), shown, {texts(labels[0]), texts(labels[1])});
}
