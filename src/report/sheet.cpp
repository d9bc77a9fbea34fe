#include "sheet.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

#include "choicelists.h"
#include "tripreset.h"

namespace {

// One line of the setting-value pages: a fixed label, then either a selected
// text with its suffix or one of two words for a Boolean of the record.
// `onlyWhen` names the one Boolean that can leave a line out.
template <class Texts, class Record>
struct ValueLine {
    std::string_view label{};
    std::string Texts::*text = nullptr;
    std::string_view suffix{};
    std::uint8_t Record::*flag = nullptr;
    std::string_view whenTrue{};
    std::string_view whenFalse{};
    std::uint8_t Record::*onlyWhen = nullptr;
};

template <class Texts, class Record>
struct Lines {
    using Line = ValueLine<Texts, Record>;
    static constexpr Line Fixed(std::string_view label) { return {.label = label}; }
    static constexpr Line Choice(std::string_view label, std::string Texts::*text, std::string_view suffix = {})
    {
        return {.label = label, .text = text, .suffix = suffix};
    }
    static constexpr Line TwoWay(std::string_view label, std::uint8_t Record::*flag, std::string_view whenTrue,
                                 std::string_view whenFalse, std::uint8_t Record::*onlyWhen = nullptr)
    {
        return {.label = label, .flag = flag, .whenTrue = whenTrue, .whenFalse = whenFalse, .onlyWhen = onlyWhen};
    }
};

using Main = Lines<SheetSources, Configuration>;
using Alarm = Lines<SheetAlarmTexts, AlarmSettings>;

constexpr std::string_view kEnabled = "Enabled";
constexpr std::string_view kDisabled = "Disabled";

// Page 2 down to the first alarm block: Metering and Configuration.
const Main::Line kMeteringAndConfiguration[] = {
    Main::Fixed("Metering Settings:"),
    Main::Fixed(""),
    Main::Fixed("   Line Settings:"),
    Main::Choice("      Current Transformer Primary:  ", &SheetSources::ct, ":5"),
    Main::Choice("      Voltage Transformer Ratio:    ", &SheetSources::pt, ":1"),
    Main::Choice("      Nominal AC Line Voltage:      ", &SheetSources::lineAC, "VAC (Line-Line)"),
    Main::TwoWay("      Frequency Selection:          ", &Configuration::Hz50, "50 Hertz", "60 Hertz"),
    Main::Fixed("   Demand Settings:"),
    Main::Choice("      Current Demand Time Interval: ", &SheetSources::currentDmd, " min."),
    Main::Choice("      Power Demand Time Interval:   ", &SheetSources::powerDmd, " min."),
    Main::TwoWay("      Power Demand Window:          ", &Configuration::FixedWindow, "Fixed", "Sliding"),
    Main::Fixed(""),
    Main::Fixed("Configuration Settings:"),
    Main::Fixed(""),
    Main::TwoWay("   Operating Mode:               ", &Configuration::ModeOM7K, "XR OM-7000", "XR Omnimet II"),
    Main::TwoWay("   ZARNET Programmable:          ", &Configuration::NetworkProgrammable, kEnabled, kDisabled),
    Main::TwoWay("   Phase Sequence:               ", &Configuration::PhaseABC, "ABC", "CBA"),
    Main::TwoWay("   System Wiring:                ", &Configuration::Wire3, "3-Wire", "4-Wire"),
    Main::TwoWay("   Reset Energy from Faceplate:  ", &Configuration::ResetEnergyEnabled, kEnabled, kDisabled),
    Main::TwoWay("   VAR/P.F. Sign Convention:     ", &Configuration::VarSignNegative,
                 "Negative (Inductive -, Capacitive +)", "Positive (Inductive +, Capacitive -)"),
    // MegaUnits is not read: the word follows KiloUnits alone.
    Main::TwoWay("   Display Units:                ", &Configuration::KiloUnits, "Kilo", "Mega",
                 &Configuration::Version104),
    Main::Fixed(""),
};

// An alarm block after its heading; both alarms print the same lines.
const Alarm::Line kAlarmBlock[] = {
    Alarm::Fixed(""),
    Alarm::Fixed("   Alarm Activation:"),
    Alarm::TwoWay("      Current Phase Loss:     ", &AlarmSettings::CurrentLoss, kEnabled, kDisabled),
    Alarm::TwoWay("      Overvoltage:            ", &AlarmSettings::Overvoltage, kEnabled, kDisabled),
    Alarm::TwoWay("      Undervoltage:           ", &AlarmSettings::Undervoltage, kEnabled, kDisabled),
    Alarm::TwoWay("      Voltage Phase Loss:     ", &AlarmSettings::VoltageLoss, kEnabled, kDisabled),
    Alarm::TwoWay("      Voltage Phase Reversal: ", &AlarmSettings::VoltageReversal, kEnabled, kDisabled),
    Alarm::TwoWay("      Voltage Unbalance:      ", &AlarmSettings::VoltageUnbalance, kEnabled, kDisabled),
    Alarm::TwoWay("   Alarm Enabled:             ", &AlarmSettings::Enabled, kEnabled, kDisabled),
    Alarm::TwoWay("   Alarm Latched:             ", &AlarmSettings::Latched, "Latched", "Unlatched"),
    Alarm::TwoWay("   Alarm Mode:                ", &AlarmSettings::Mode1, "Mode 1", "Mode 2"),
    Alarm::Fixed("   Alarm Delay/Reset:"),
    Alarm::Choice("      Alarm Delay:            ", &SheetAlarmTexts::delay, " sec."),
    Alarm::Choice("      Reset Delay:            ", &SheetAlarmTexts::resetDelay, " sec."),
    Alarm::Choice("      Reset Threshhold:       ", &SheetAlarmTexts::resetThreshold, "%"),
    Alarm::Fixed("   Alarm Detection:"),
    Alarm::Choice("      Overvoltage:            ", &SheetAlarmTexts::over, "%"),
    Alarm::Choice("         ", &SheetAlarmTexts::overLabel),
    Alarm::Choice("      Undervoltage:           ", &SheetAlarmTexts::under, "%"),
    Alarm::Choice("         ", &SheetAlarmTexts::underLabel),
    Alarm::Choice("      Phase Unbalance:        ", &SheetAlarmTexts::unbalance, "%"),
    Alarm::Choice("         ", &SheetAlarmTexts::unbalanceLabel),
};

// Page 3 after the second alarm block. Both the pulse and the load-shed lines
// print whichever output is chosen.
const Main::Line kInputOutput[] = {
    Main::Fixed(""),
    Main::Fixed("I/O Settings:"),
    Main::Fixed(""),
    Main::TwoWay("   Discrete Input:     ", &Configuration::InputSync, "Sync Pulse", "Alarm Reset"),
    Main::TwoWay("   Discrete Output:    ", &Configuration::OutputPulse, "Pulse Initiator", "Load Shed"),
    Main::TwoWay("   Demand Calculation: ", &Configuration::DemandSyncInput, "Sync Pulse Input", "Time Interval"),
    Main::Fixed("   Pulse Initiator:"),
    Main::Choice("      Parameter:       ", &SheetSources::pulseParam),
    Main::Choice("      Rate:            ", &SheetSources::pulseRate),
    Main::Fixed("   Load Shed:"),
    Main::Choice("      Parameter:       ", &SheetSources::lsParam),
    Main::Choice("      Shed Load:       ", &SheetSources::lsShed, "%"),
    Main::Choice("      Restore Load:    ", &SheetSources::lsRestore, "%"),
};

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

template <class Texts, class Record>
void AppendValueLines(std::vector<std::string>& out, std::span<const ValueLine<Texts, Record>> lines,
                      const Texts& texts, const Record& record)
{
    for (const auto& line : lines) {
        if (line.onlyWhen && !(record.*line.onlyWhen))
            continue;
        std::string text(line.label);
        if (line.text) {
            text += texts.*line.text;
            text += line.suffix;
        } else if (line.flag) {
            text += (record.*line.flag) ? line.whenTrue : line.whenFalse;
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

void AppendAlarm(std::vector<std::string>& out, std::string_view heading, const SheetAlarmTexts& texts,
                 const AlarmSettings& alarm)
{
    out.emplace_back(heading);
    AppendValueLines<SheetAlarmTexts, AlarmSettings>(out, kAlarmBlock, texts, alarm);
}

SheetAlarmTexts AlarmTextsFor(const Configuration& config, const AlarmSettings& alarm, const char* name)
{
    const TripResetLabels labels = TripResetLabelsFor(config, alarm, name);
    return {
        ChoiceText(ChoiceList::AlarmDelay, alarm.DelayIndex),
        ChoiceText(ChoiceList::ResetDelay, alarm.ResetDelayIndex),
        ChoiceText(ChoiceList::ResetThreshold, alarm.ResetThresholdIndex),
        ChoiceText(ChoiceList::OverDetect, alarm.OverIndex),
        ChoiceText(ChoiceList::UnderDetect, alarm.UnderIndex),
        ChoiceText(ChoiceList::Unbalance, alarm.UnbalanceIndex),
        labels.over,
        labels.under,
        labels.unbalance,
    };
}

} // namespace

SheetSources SheetSourcesFor(const Configuration& config)
{
    SheetSources s;
    s.ct = ChoiceText(ChoiceList::CT, config.CTIndex);
    s.pt = ChoiceText(ChoiceList::PT, config.PTIndex);
    s.lineAC = ChoiceText(ChoiceList::LineAC, config.LineACIndex);
    s.currentDmd = ChoiceText(ChoiceList::Demand, config.CurrentDmdIndex);
    s.powerDmd = ChoiceText(ChoiceList::Demand, config.PowerDmdIndex);
    s.alarm1 = AlarmTextsFor(config, config.Alarm1, "Alarm1");
    s.alarm2 = AlarmTextsFor(config, config.Alarm2, "Alarm2");
    s.pulseParam = ChoiceText(ChoiceList::PulseParam, config.PulseParamIndex);
    s.pulseRate = ChoiceText(ChoiceList::PulseRate, config.PulseRateIndex);
    s.lsParam = ChoiceText(ChoiceList::LSParam, config.LSParamIndex);
    s.lsShed = ChoiceText(ChoiceList::LSLevel, config.LSShedIndex);
    s.lsRestore = ChoiceText(ChoiceList::LSLevel, config.LSRestoreIndex);
    s.config = config;
    return s;
}

std::vector<std::string> BuildSheet(const SwitchBank& switches, const SheetSources& sources)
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
    AppendValueLines<SheetSources, Configuration>(out, kMeteringAndConfiguration, sources, sources.config);
    AppendAlarm(out, "Alarm 1 Settings:", sources.alarm1, sources.config.Alarm1);
    out.push_back(kFormFeedLine);

    AppendPageTop(out, "Section 3: Setting Values, cont.");
    AppendAlarm(out, "Alarm 2 Settings:", sources.alarm2, sources.config.Alarm2);
    AppendValueLines<SheetSources, Configuration>(out, kInputOutput, sources, sources.config);
    out.push_back(kFormFeedLine);
    return out;
}
