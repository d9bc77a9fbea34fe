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

constexpr ValueLine fixed(std::string_view label)
{
    return {.label = label};
}

constexpr ValueLine choice(std::string_view label, std::string_view field, std::string_view suffix = {})
{
    return {.label = label, .field = field, .suffix = suffix};
}

constexpr ValueLine twoWay(std::string_view label, std::string_view field, std::string_view whenTrue,
                           std::string_view whenFalse, std::string_view onlyWhen = {})
{
    return {.label = label, .field = field, .whenTrue = whenTrue, .whenFalse = whenFalse, .onlyWhen = onlyWhen};
}

constexpr ValueLine tripLabel(std::string TripResetLabels::*label)
{
    return {.label = "         ", .tripLabel = label};
}

constexpr std::string_view kEnabled = "Enabled";
constexpr std::string_view kDisabled = "Disabled";

// Page 2 down to the first alarm block: Metering and Configuration.
constexpr ValueLine kMeteringAndConfiguration[] = {
    fixed("Metering Settings:"),
    fixed(""),
    fixed("   Line Settings:"),
    choice("      Current Transformer Primary:  ", "CTIndex", ":5"),
    choice("      Voltage Transformer Ratio:    ", "PTIndex", ":1"),
    choice("      Nominal AC Line Voltage:      ", "LineACIndex", "VAC (Line-Line)"),
    twoWay("      Frequency Selection:          ", "Hz50", "50 Hertz", "60 Hertz"),
    fixed("   Demand Settings:"),
    choice("      Current Demand Time Interval: ", "CurrentDmdIndex", " min."),
    choice("      Power Demand Time Interval:   ", "PowerDmdIndex", " min."),
    twoWay("      Power Demand Window:          ", "FixedWindow", "Fixed", "Sliding"),
    fixed(""),
    fixed("Configuration Settings:"),
    fixed(""),
    twoWay("   Operating Mode:               ", "ModeOM7K", "XR OM-7000", "XR Omnimet II"),
    twoWay("   ZARNET Programmable:          ", "NetworkProgrammable", kEnabled, kDisabled),
    twoWay("   Phase Sequence:               ", "PhaseABC", "ABC", "CBA"),
    twoWay("   System Wiring:                ", "Wire3", "3-Wire", "4-Wire"),
    twoWay("   Reset Energy from Faceplate:  ", "ResetEnergyEnabled", kEnabled, kDisabled),
    twoWay("   VAR/P.F. Sign Convention:     ", "VarSignNegative", "Negative (Inductive -, Capacitive +)",
           "Positive (Inductive +, Capacitive -)"),
    // MegaUnits is not read: the word follows KiloUnits alone.
    twoWay("   Display Units:                ", "KiloUnits", "Kilo", "Mega", "Version104"),
    fixed(""),
};

// An alarm block after its heading; both alarms print the same lines.
constexpr ValueLine kAlarmBlock[] = {
    fixed(""),
    fixed("   Alarm Activation:"),
    twoWay("      Current Phase Loss:     ", "CurrentLoss", kEnabled, kDisabled),
    twoWay("      Overvoltage:            ", "Overvoltage", kEnabled, kDisabled),
    twoWay("      Undervoltage:           ", "Undervoltage", kEnabled, kDisabled),
    twoWay("      Voltage Phase Loss:     ", "VoltageLoss", kEnabled, kDisabled),
    twoWay("      Voltage Phase Reversal: ", "VoltageReversal", kEnabled, kDisabled),
    twoWay("      Voltage Unbalance:      ", "VoltageUnbalance", kEnabled, kDisabled),
    twoWay("   Alarm Enabled:             ", "Enabled", kEnabled, kDisabled),
    twoWay("   Alarm Latched:             ", "Latched", "Latched", "Unlatched"),
    twoWay("   Alarm Mode:                ", "Mode1", "Mode 1", "Mode 2"),
    fixed("   Alarm Delay/Reset:"),
    choice("      Alarm Delay:            ", "DelayIndex", " sec."),
    choice("      Reset Delay:            ", "ResetDelayIndex", " sec."),
    choice("      Reset Threshhold:       ", "ResetThresholdIndex", "%"),
    fixed("   Alarm Detection:"),
    choice("      Overvoltage:            ", "OverIndex", "%"),
    tripLabel(&TripResetLabels::over),
    choice("      Undervoltage:           ", "UnderIndex", "%"),
    tripLabel(&TripResetLabels::under),
    choice("      Phase Unbalance:        ", "UnbalanceIndex", "%"),
    tripLabel(&TripResetLabels::unbalance),
};

// Page 3 after the second alarm block. Both the pulse and the load-shed lines
// print whichever output is chosen.
constexpr ValueLine kInputOutput[] = {
    fixed(""),
    fixed("I/O Settings:"),
    fixed(""),
    twoWay("   Discrete Input:     ", "InputSync", "Sync Pulse", "Alarm Reset"),
    twoWay("   Discrete Output:    ", "OutputPulse", "Pulse Initiator", "Load Shed"),
    twoWay("   Demand Calculation: ", "DemandSyncInput", "Sync Pulse Input", "Time Interval"),
    fixed("   Pulse Initiator:"),
    choice("      Parameter:       ", "PulseParamIndex"),
    choice("      Rate:            ", "PulseRateIndex"),
    fixed("   Load Shed:"),
    choice("      Parameter:       ", "LSParamIndex"),
    choice("      Shed Load:       ", "LSShedIndex", "%"),
    choice("      Restore Load:    ", "LSRestoreIndex", "%"),
};

// A line with its settings looked up in the catalogue, once per run.
struct BoundLine {
    const ValueLine* line;
    const Setting* setting;
    const Setting* onlyWhen;
};
using BoundLines = std::vector<BoundLine>;

// `alarm` is -1 for lines naming settings of the whole record.
BoundLines bind(std::span<const ValueLine> lines, int alarm)
{
    auto find = [alarm](std::string_view field) -> const Setting* {
        if (field.empty())
            return nullptr;
        return alarm < 0 ? findSetting(field) : &alarmSetting(alarm, field);
    };
    BoundLines bound;
    for (const ValueLine& line : lines)
        bound.push_back({&line, find(line.field), line.onlyWhen.empty() ? nullptr : findSetting(line.onlyWhen)});
    return bound;
}

const BoundLines& meteringAndConfiguration()
{
    static const BoundLines lines = bind(kMeteringAndConfiguration, -1);
    return lines;
}

const BoundLines& alarmBlock(int alarm)
{
    static const std::array<BoundLines, 2> blocks = {bind(kAlarmBlock, 0), bind(kAlarmBlock, 1)};
    return blocks.at(static_cast<std::size_t>(alarm));
}

const BoundLines& inputOutput()
{
    static const BoundLines lines = bind(kInputOutput, -1);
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

void appendValueLines(std::vector<std::string>& out, const BoundLines& lines, const Configuration& config,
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

void appendBlankLines(std::vector<std::string>& out, int count)
{
    out.insert(out.end(), static_cast<std::size_t>(count), std::string());
}

void appendPageTop(std::vector<std::string>& out, std::string_view heading)
{
    appendBlankLines(out, 3);
    out.emplace_back("XR OM7000 Configuration Utility");
    appendBlankLines(out, 3);
    out.emplace_back(heading);
    appendBlankLines(out, 2);
}

std::string switchRow(int position, std::uint16_t word)
{
    std::string row = "Switch #";
    row += "0123456789ABCDEF"[position];
    row += ":     ";
    for (int k = 0; k < 8; ++k)
        row += (word >> k) & 1u ? " ON  " : "off  ";
    return row;
}

void appendAlarm(std::vector<std::string>& out, std::string_view heading, int alarm, const Configuration& config,
                 const SheetLabels& labels)
{
    out.emplace_back(heading);
    appendValueLines(out, alarmBlock(alarm), config, &labels[static_cast<std::size_t>(alarm)]);
}

} // namespace

SheetLabels sheetLabelsFor(const Configuration& config)
{
    return {tripResetLabelsFor(config, 0), tripResetLabelsFor(config, 1)};
}

std::vector<std::string> BuildSheet(const SwitchBank& switches, const Configuration& config, const SheetLabels& labels)
{
    std::vector<std::string> out;
    out.reserve(160);

    appendPageTop(out, "Section 1: Switch Settings");
    out.emplace_back(" Switch #       1    2    3    4    5    6    7    8");
    out.emplace_back("----------     ---  ---  ---  ---  ---  ---  ---  ---");
    // Position 0 only ends the procedure on the device; it is never printed.
    for (int p = 1; p <= 15; ++p)
        out.push_back(switchRow(p, switches[static_cast<std::size_t>(p)]));
    appendBlankLines(out, 3);
    out.emplace_back("Section 2: Instructions to set switches");
    appendBlankLines(out, 2);
    out.insert(out.end(), std::begin(kInstructions), std::end(kInstructions));
    out.push_back(kFormFeedLine);

    appendPageTop(out, "Section 3: Setting Values");
    appendValueLines(out, meteringAndConfiguration(), config);
    appendAlarm(out, "Alarm 1 Settings:", 0, config, labels);
    out.push_back(kFormFeedLine);

    appendPageTop(out, "Section 3: Setting Values, cont.");
    appendAlarm(out, "Alarm 2 Settings:", 1, config, labels);
    appendValueLines(out, inputOutput(), config);
    out.push_back(kFormFeedLine);
    return out;
}
