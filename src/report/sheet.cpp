#include "sheet.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

#include "catalogue.h"
#include "tripreset.h"

namespace {

// One line of the setting-value pages: a fixed label, then the selected text
// of an index setting with its suffix, one of two words for a Boolean, or a
// trip/reset label text. `field` names the setting; in an alarm block it is
// the alarm's field ("DelayIndex"). `onlyWhen` names the one Boolean that can
// leave a line out.
struct ValueLine {
    std::string_view label{};
    std::string_view field{};
    std::string_view suffix{};
    std::string_view whenTrue{};
    std::string_view whenFalse{};
    std::string_view onlyWhen{};
    std::string TripResetLabels::*tripLabel = nullptr;
};

constexpr ValueLine Fixed(std::string_view label)
{
    return {.label = label};
}

constexpr ValueLine Choice(std::string_view label, std::string_view field, std::string_view suffix = {})
{
    return {.label = label, .field = field, .suffix = suffix};
}

constexpr ValueLine TwoWay(std::string_view label, std::string_view field, std::string_view whenTrue,
                           std::string_view whenFalse, std::string_view onlyWhen = {})
{
    return {.label = label, .field = field, .whenTrue = whenTrue, .whenFalse = whenFalse, .onlyWhen = onlyWhen};
}

constexpr ValueLine TripLabel(std::string TripResetLabels::*label)
{
    return {.label = "         ", .tripLabel = label};
}

constexpr std::string_view kEnabled = "Enabled";
constexpr std::string_view kDisabled = "Disabled";

// Page 2 down to the first alarm block: Metering and Configuration.
constexpr ValueLine kMeteringAndConfiguration[] = {
    Fixed("Metering Settings:"),
    Fixed(""),
    Fixed("   Line Settings:"),
    Choice("      Current Transformer Primary:  ", "CTIndex", ":5"),
    Choice("      Voltage Transformer Ratio:    ", "PTIndex", ":1"),
    Choice("      Nominal AC Line Voltage:      ", "LineACIndex", "VAC (Line-Line)"),
    TwoWay("      Frequency Selection:          ", "Hz50", "50 Hertz", "60 Hertz"),
    Fixed("   Demand Settings:"),
    Choice("      Current Demand Time Interval: ", "CurrentDmdIndex", " min."),
    Choice("      Power Demand Time Interval:   ", "PowerDmdIndex", " min."),
    TwoWay("      Power Demand Window:          ", "FixedWindow", "Fixed", "Sliding"),
    Fixed(""),
    Fixed("Configuration Settings:"),
    Fixed(""),
    TwoWay("   Operating Mode:               ", "ModeOM7K", "XR OM-7000", "XR Omnimet II"),
    TwoWay("   ZARNET Programmable:          ", "NetworkProgrammable", kEnabled, kDisabled),
    TwoWay("   Phase Sequence:               ", "PhaseABC", "ABC", "CBA"),
    TwoWay("   System Wiring:                ", "Wire3", "3-Wire", "4-Wire"),
    TwoWay("   Reset Energy from Faceplate:  ", "ResetEnergyEnabled", kEnabled, kDisabled),
    TwoWay("   VAR/P.F. Sign Convention:     ", "VarSignNegative", "Negative (Inductive -, Capacitive +)",
           "Positive (Inductive +, Capacitive -)"),
    // MegaUnits is not read: the word follows KiloUnits alone.
    TwoWay("   Display Units:                ", "KiloUnits", "Kilo", "Mega", "Version104"),
    Fixed(""),
};

// An alarm block after its heading; both alarms print the same lines.
constexpr ValueLine kAlarmBlock[] = {
    Fixed(""),
    Fixed("   Alarm Activation:"),
    TwoWay("      Current Phase Loss:     ", "CurrentLoss", kEnabled, kDisabled),
    TwoWay("      Overvoltage:            ", "Overvoltage", kEnabled, kDisabled),
    TwoWay("      Undervoltage:           ", "Undervoltage", kEnabled, kDisabled),
    TwoWay("      Voltage Phase Loss:     ", "VoltageLoss", kEnabled, kDisabled),
    TwoWay("      Voltage Phase Reversal: ", "VoltageReversal", kEnabled, kDisabled),
    TwoWay("      Voltage Unbalance:      ", "VoltageUnbalance", kEnabled, kDisabled),
    TwoWay("   Alarm Enabled:             ", "Enabled", kEnabled, kDisabled),
    TwoWay("   Alarm Latched:             ", "Latched", "Latched", "Unlatched"),
    TwoWay("   Alarm Mode:                ", "Mode1", "Mode 1", "Mode 2"),
    Fixed("   Alarm Delay/Reset:"),
    Choice("      Alarm Delay:            ", "DelayIndex", " sec."),
    Choice("      Reset Delay:            ", "ResetDelayIndex", " sec."),
    Choice("      Reset Threshhold:       ", "ResetThresholdIndex", "%"),
    Fixed("   Alarm Detection:"),
    Choice("      Overvoltage:            ", "OverIndex", "%"),
    TripLabel(&TripResetLabels::over),
    Choice("      Undervoltage:           ", "UnderIndex", "%"),
    TripLabel(&TripResetLabels::under),
    Choice("      Phase Unbalance:        ", "UnbalanceIndex", "%"),
    TripLabel(&TripResetLabels::unbalance),
};

// Page 3 after the second alarm block. Both the pulse and the load-shed lines
// print whichever output is chosen.
constexpr ValueLine kInputOutput[] = {
    Fixed(""),
    Fixed("I/O Settings:"),
    Fixed(""),
    TwoWay("   Discrete Input:     ", "InputSync", "Sync Pulse", "Alarm Reset"),
    TwoWay("   Discrete Output:    ", "OutputPulse", "Pulse Initiator", "Load Shed"),
    TwoWay("   Demand Calculation: ", "DemandSyncInput", "Sync Pulse Input", "Time Interval"),
    Fixed("   Pulse Initiator:"),
    Choice("      Parameter:       ", "PulseParamIndex"),
    Choice("      Rate:            ", "PulseRateIndex"),
    Fixed("   Load Shed:"),
    Choice("      Parameter:       ", "LSParamIndex"),
    Choice("      Shed Load:       ", "LSShedIndex", "%"),
    Choice("      Restore Load:    ", "LSRestoreIndex", "%"),
};

// A line with its settings looked up in the catalogue, once per run.
struct BoundLine {
    const ValueLine* line;
    const Setting* setting;
    const Setting* onlyWhen;
};
using BoundLines = std::vector<BoundLine>;

// `alarm` is -1 for lines naming settings of the whole record.
BoundLines Bind(std::span<const ValueLine> lines, int alarm)
{
    auto find = [alarm](std::string_view field) -> const Setting* {
        if (field.empty())
            return nullptr;
        return alarm < 0 ? FindSetting(field) : &AlarmSetting(alarm, field);
    };
    BoundLines bound;
    for (const ValueLine& line : lines)
        bound.push_back({&line, find(line.field), line.onlyWhen.empty() ? nullptr : FindSetting(line.onlyWhen)});
    return bound;
}

const BoundLines& MeteringAndConfiguration()
{
    static const BoundLines lines = Bind(kMeteringAndConfiguration, -1);
    return lines;
}

const BoundLines& AlarmBlock(int alarm)
{
    static const std::array<BoundLines, 2> blocks = {Bind(kAlarmBlock, 0), Bind(kAlarmBlock, 1)};
    return blocks.at(static_cast<std::size_t>(alarm));
}

const BoundLines& InputOutput()
{
    static const BoundLines lines = Bind(kInputOutput, -1);
    return lines;
}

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

void AppendValueLines(std::vector<std::string>& out, const BoundLines& lines, const Configuration& config,
                      const TripResetLabels* labels = nullptr)
{
    for (const BoundLine& bound : lines) {
        if (bound.onlyWhen && !bound.onlyWhen->flagIn(config))
            continue;
        const ValueLine& line = *bound.line;
        std::string text(line.label);
        if (line.tripLabel) {
            text += labels->*line.tripLabel;
        } else if (bound.setting && bound.setting->kind == SettingKind::Index) {
            text += bound.setting->textIn(config);
            text += line.suffix;
        } else if (bound.setting) {
            text += bound.setting->flagIn(config) ? line.whenTrue : line.whenFalse;
        }
        out.push_back(std::move(text));
    }
}

void AppendBlankLines(std::vector<std::string>& out, int count)
{
    out.insert(out.end(), static_cast<std::size_t>(count), std::string());
}

void AppendPageTop(std::vector<std::string>& out, std::string_view heading)
{
    AppendBlankLines(out, 3);
    out.emplace_back("XR OM7000 Configuration Utility");
    AppendBlankLines(out, 3);
    out.emplace_back(heading);
    AppendBlankLines(out, 2);
}

std::string SwitchRow(int position, std::uint16_t word)
{
    std::string row = "Switch #";
    row += "0123456789ABCDEF"[position];
    row += ":     ";
    for (int k = 0; k < 8; ++k)
        row += (word >> k) & 1u ? " ON  " : "off  ";
    return row;
}

void AppendAlarm(std::vector<std::string>& out, std::string_view heading, int alarm, const Configuration& config,
                 const SheetLabels& labels)
{
    out.emplace_back(heading);
    AppendValueLines(out, AlarmBlock(alarm), config, &labels[static_cast<std::size_t>(alarm)]);
}

} // namespace

SheetLabels SheetLabelsFor(const Configuration& config)
{
    return {TripResetLabelsFor(config, 0), TripResetLabelsFor(config, 1)};
}

std::vector<std::string> BuildSheet(const SwitchBank& switches, const Configuration& config, const SheetLabels& labels)
{
    std::vector<std::string> out;
    out.reserve(160);

    AppendPageTop(out, "Section 1: Switch Settings");
    out.emplace_back(" Switch #       1    2    3    4    5    6    7    8");
    out.emplace_back("----------     ---  ---  ---  ---  ---  ---  ---  ---");
    // Position 0 only ends the procedure on the device; it is never printed.
    for (int p = 1; p <= 15; ++p)
        out.push_back(SwitchRow(p, switches[static_cast<std::size_t>(p)]));
    AppendBlankLines(out, 3);
    out.emplace_back("Section 2: Instructions to set switches");
    AppendBlankLines(out, 2);
    out.insert(out.end(), std::begin(kInstructions), std::end(kInstructions));
    out.push_back(kFormFeedLine);

    AppendPageTop(out, "Section 3: Setting Values");
    AppendValueLines(out, MeteringAndConfiguration(), config);
    AppendAlarm(out, "Alarm 1 Settings:", 0, config, labels);
    out.push_back(kFormFeedLine);

    AppendPageTop(out, "Section 3: Setting Values, cont.");
    AppendAlarm(out, "Alarm 2 Settings:", 1, config, labels);
    AppendValueLines(out, InputOutput(), config);
    out.push_back(kFormFeedLine);
    return out;
}
