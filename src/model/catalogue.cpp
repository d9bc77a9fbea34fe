#include "catalogue.h"

#include <stdexcept>

namespace {

constexpr bool kDirect = true;    // ON stands for true
constexpr bool kInverted = false; // ON stands for false

SwitchRun Flag(int position, int switchNumber, bool onMeansTrue)
{
    return {.position = position, .firstSwitch = switchNumber, .width = 1, .onMeansTrue = onMeansTrue};
}

SwitchRun Bits(int position, int firstSwitch, int width, int lowBit = 0)
{
    return {.position = position, .firstSwitch = firstSwitch, .width = width, .lowBit = lowBit};
}

SwitchRun AtLeast(int position, int switchNumber, int lowBit)
{
    return {.position = position, .firstSwitch = switchNumber, .width = 1, .lowBit = lowBit, .atLeast = true};
}

struct Place {
    SettingPage page;
    std::string_view group;
    std::string_view caption;
};

Setting WithRuns(Setting s, std::initializer_list<SwitchRun> runs)
{
    for (const SwitchRun& run : runs)
        s.runs[static_cast<std::size_t>(s.runCount++)] = run;
    return s;
}

Setting Placed(std::string name, SettingKind kind, Place at, std::string control, std::string falseControl)
{
    Setting s;
    s.name = std::move(name);
    s.kind = kind;
    s.page = at.page;
    s.group = at.group;
    s.caption = at.caption;
    s.control = std::move(control);
    s.falseControl = std::move(falseControl);
    return s;
}

Setting Index(const char* name, std::int16_t Configuration::*member, ChoiceList list, Place at,
              const char* control, std::initializer_list<SwitchRun> runs)
{
    Setting s = Placed(name, SettingKind::Index, at, control, "");
    s.list = list;
    s.index = member;
    return WithRuns(std::move(s), runs);
}

Setting Boolean(const char* name, std::uint8_t Configuration::*member, Place at, const char* control,
                const char* falseControl, std::initializer_list<SwitchRun> runs)
{
    Setting s = Placed(name, SettingKind::Boolean, at, control, falseControl);
    s.flag = member;
    return WithRuns(std::move(s), runs);
}

Setting Unswitched(Setting s, Decoded decoded)
{
    s.decoded = decoded;
    return s;
}

Setting WrittenAfter(Setting s, const char* previous)
{
    s.writtenAfter = previous;
    return s;
}

Setting StoredAfter(Setting s, const char* previous)
{
    s.storedAfter = previous;
    return s;
}

constexpr std::string_view kLine = "Line Settings";
constexpr std::string_view kDemand = "Demand Settings";

// Alarm1 holds positions 6, 8 and 9 and its reset threshold on switches 1-3
// of position 12; Alarm2 positions 7, 10 and 11 and switches 4-6. Alarm1's
// controls end in 1, Alarm2's are their twins without it.
struct AlarmPlace {
    int flags, delays, levels, threshold;
    SettingPage page;
    const char* suffix;
};

void AppendAlarm(std::vector<Setting>& rows, const AlarmPageFacts& facts, const AlarmPlace& at)
{
    auto add = [&](const char* field, SettingKind kind, ChoiceList list, std::string_view group,
                   std::string_view caption, const char* control, const char* falseControl,
                   std::initializer_list<SwitchRun> runs) {
        Setting s = Placed(std::string(facts.name) + '.' + field, kind, {at.page, group, caption},
                           std::string(control) + at.suffix,
                           falseControl[0] ? std::string(falseControl) + at.suffix : std::string());
        s.list = list;
        s.alarm = facts.member;
        return WithRuns(std::move(s), runs);
    };
    auto flag = [&](const char* field, std::uint8_t AlarmSettings::*member, std::string_view group,
                    std::string_view caption, const char* control, const char* falseControl, SwitchRun run) {
        Setting s = add(field, SettingKind::Boolean, ChoiceList::CT, group, caption, control, falseControl, {run});
        s.alarmFlag = member;
        rows.push_back(std::move(s));
    };
    auto index = [&](const char* field, std::int16_t AlarmSettings::*member, ChoiceList list,
                     std::string_view group, std::string_view caption, const char* control,
                     std::initializer_list<SwitchRun> runs) {
        Setting s = add(field, SettingKind::Index, list, group, caption, control, "", runs);
        s.alarmIndex = member;
        rows.push_back(std::move(s));
    };

    constexpr std::string_view activation = "Alarm Activation";
    constexpr std::string_view delayReset = "Alarm Delay/Reset";
    constexpr std::string_view detection = "Alarm Detection";
    using A = AlarmSettings;
    flag("CurrentLoss", &A::CurrentLoss, activation, "Current Phase Loss", "CurrentLossChB", "",
         Flag(at.flags, 8, kDirect));
    flag("Overvoltage", &A::Overvoltage, activation, "Overvoltage", "OvervoltageChB", "",
         Flag(at.flags, 3, kDirect));
    flag("Undervoltage", &A::Undervoltage, activation, "Undervoltage", "UndervoltageChB", "",
         Flag(at.flags, 4, kDirect));
    flag("VoltageLoss", &A::VoltageLoss, activation, "Voltage Phase Loss", "VoltageLossChB", "",
         Flag(at.flags, 5, kDirect));
    flag("VoltageReversal", &A::VoltageReversal, activation, "Voltage Phase Reversal", "VoltageReversalChB", "",
         Flag(at.flags, 7, kDirect));
    rows.back().storedAfter = std::string(facts.name) + ".Undervoltage";
    flag("VoltageUnbalance", &A::VoltageUnbalance, activation, "Voltage Phase Unbalance", "VoltageUnbalanceChB",
         "", Flag(at.flags, 6, kDirect));
    index("DelayIndex", &A::DelayIndex, ChoiceList::AlarmDelay, delayReset, "Alarm Delay", "ADelayCB",
          {Bits(at.delays, 2, 3)});
    index("ResetDelayIndex", &A::ResetDelayIndex, ChoiceList::ResetDelay, delayReset, "Reset Delay",
          "ResetDelayCB", {Bits(at.delays, 5, 3)});
    index("ResetThresholdIndex", &A::ResetThresholdIndex, ChoiceList::ResetThreshold, delayReset,
          "Reset Threshold", "ResetThresholdCB", {Bits(12, at.threshold, 3)});
    // The overvoltage level is split: bit 0 on the delay word, bits 1-2 on
    // the level word.
    index("OverIndex", &A::OverIndex, ChoiceList::OverDetect, detection, "Overvoltage", "OverDetectCB",
          {Bits(at.delays, 8, 1), Bits(at.levels, 1, 2, 1)});
    index("UnderIndex", &A::UnderIndex, ChoiceList::UnderDetect, detection, "Undervoltage", "UnderDetectCB",
          {Bits(at.levels, 3, 3)});
    index("UnbalanceIndex", &A::UnbalanceIndex, ChoiceList::Unbalance, detection, "Phase Unbalance", "PUCB",
          {Bits(at.levels, 6, 3)});
    flag("Enabled", &A::Enabled, "Alarm Enable", "Alarm Enable", "AEnableRB", "ADisableRB",
         Flag(at.delays, 1, kDirect));
    flag("Latched", &A::Latched, "Alarm Latch", "Alarm Latch", "ALatchRB", "AUnlatchRB",
         Flag(at.flags, 2, kDirect));
    flag("Mode1", &A::Mode1, "Alarm Mode", "Alarm Mode", "AMode1RB", "AMode2RB", Flag(at.flags, 1, kInverted));
}

std::vector<Setting> MakeSettings()
{
    using C = Configuration;
    auto onMetering = [](std::string_view group, std::string_view caption) {
        return Place{SettingPage::Metering, group, caption};
    };
    auto onConfiguration = [](std::string_view group, std::string_view caption = {}) {
        return Place{SettingPage::Configuration, group, caption.empty() ? group : caption};
    };
    auto onIO = [](std::string_view group, std::string_view caption = {}) {
        return Place{SettingPage::InputOutput, group, caption.empty() ? group : caption};
    };

    std::vector<Setting> rows = {
        // The transformer indexes have their ninth bit on position 1.
        Index("CTIndex", &C::CTIndex, ChoiceList::CT, onMetering(kLine, "Current Transformer Primary"), "CTCB",
              {Bits(3, 1, 8), AtLeast(1, 8, 8)}),
        Index("PTIndex", &C::PTIndex, ChoiceList::PT, onMetering(kLine, "Voltage Transformer Ratio"), "PTCB",
              {Bits(2, 1, 8), AtLeast(1, 7, 8)}),
        Index("LineACIndex", &C::LineACIndex, ChoiceList::LineAC, onMetering(kLine, "Nominal AC Line Voltage"),
              "LineACCB", {Bits(1, 3, 4)}),
        Index("CurrentDmdIndex", &C::CurrentDmdIndex, ChoiceList::Demand,
              onMetering(kDemand, "Current Demand Time Interval"), "CurrentDmdCB", {Bits(4, 6, 3)}),
        Index("PowerDmdIndex", &C::PowerDmdIndex, ChoiceList::Demand,
              onMetering(kDemand, "Power Demand Time Interval"), "PowerDmdCB", {Bits(4, 3, 3)}),
        StoredAfter(WrittenAfter(Boolean("Hz50", &C::Hz50, onMetering(kLine, "Frequency Selection"), "Hz50RB",
                                         "Hz60RB", {Flag(1, 2, kInverted)}),
                                 "LineACIndex"),
                    "LineACIndex"),
        StoredAfter(WrittenAfter(Boolean("FixedWindow", &C::FixedWindow, onMetering(kDemand, "Power Demand Window"),
                                         "FixedRB", "SlidingRB", {Flag(4, 2, kDirect)}),
                                 "PowerDmdIndex"),
                    "PowerDmdIndex"),
        Boolean("ModeOM7K", &C::ModeOM7K, onConfiguration("Mode"), "OM7KRB", "OMIIRB", {Flag(12, 8, kDirect)}),
        WrittenAfter(Boolean("PhaseABC", &C::PhaseABC, onConfiguration("Phase Sequence"), "ABCRB", "CBARB",
                             {Flag(4, 1, kInverted)}),
                     "NetworkProgrammable"),
        Boolean("NetworkProgrammable", &C::NetworkProgrammable, onConfiguration("ZARNET Programmable"), "ZPERB",
                "ZPDRB", {Flag(12, 7, kDirect)}),
        Boolean("Wire3", &C::Wire3, onConfiguration("System Wiring"), "W3RB", "W4RB", {Flag(1, 1, kInverted)}),
        Boolean("ResetEnergyEnabled", &C::ResetEnergyEnabled, onConfiguration("Reset Energy from Faceplate"),
                "RERB", "RDRB", {Flag(5, 1, kDirect)}),
        Boolean("VarSignNegative", &C::VarSignNegative, onConfiguration("VAR/Power Factor Sign Convention"),
                "INegRB", "IPosRB", {Flag(5, 6, kInverted)}),
    };
    AppendAlarm(rows, AlarmPages()[0], {6, 8, 9, 1, SettingPage::Alarm1, "1"});
    AppendAlarm(rows, AlarmPages()[1], {7, 10, 11, 4, SettingPage::Alarm2, ""});
    constexpr std::string_view pulse = "Pulse Initiator";
    constexpr std::string_view loadShed = "Load Shed";
    constexpr std::string_view version = "XR OM7000 Version";
    rows.insert(rows.end(), {
        Boolean("InputSync", &C::InputSync, onIO("Discrete Input"), "SyncRB", "ResetRB", {Flag(5, 7, kInverted)}),
        Boolean("OutputPulse", &C::OutputPulse, onIO("Discrete Output"), "PulseRB", "LoadRB",
                {Flag(13, 1, kInverted)}),
        StoredAfter(WrittenAfter(Boolean("DemandSyncInput", &C::DemandSyncInput, onIO("Demand Calculation"),
                                         "DmdInputRB", "DmdTimeRB", {Flag(5, 8, kInverted)}),
                                 "MegaUnits"),
                    "MegaUnits"),
        Index("PulseParamIndex", &C::PulseParamIndex, ChoiceList::PulseParam, onIO(pulse, "Parameter"), "ParamCB",
              {Bits(13, 2, 3)}),
        Index("PulseRateIndex", &C::PulseRateIndex, ChoiceList::PulseRate, onIO(pulse, "Rate"), "RateCB",
              {Bits(15, 5, 4)}),
        Index("LSParamIndex", &C::LSParamIndex, ChoiceList::LSParam, onIO(loadShed, "Parameter"), "LSParamCB",
              {Bits(15, 1, 4)}),
        // Bits 0-3 of the load levels on position 14, bits 4-5 in place on
        // position 13.
        Index("LSShedIndex", &C::LSShedIndex, ChoiceList::LSLevel, onIO(loadShed, "Shed Load"), "LSShedCB",
              {Bits(14, 1, 4), Bits(13, 5, 2, 4)}),
        Index("LSRestoreIndex", &C::LSRestoreIndex, ChoiceList::LSLevel, onIO(loadShed, "Restore Load"),
              "LSRestoreCB", {Bits(14, 5, 4), Bits(13, 7, 2, 4)}),
        Unswitched(Boolean("Version104", &C::Version104, onConfiguration(version, "Version 1.04+"), "VerCB", "", {}),
                   Decoded::Kept),
        Boolean("KiloUnits", &C::KiloUnits, onConfiguration(version, "Kilo Units"), "VerKRB", "",
                {Flag(5, 2, kInverted)}),
        Unswitched(Boolean("MegaUnits", &C::MegaUnits, onConfiguration(version, "Mega Units"), "VerMRB", "", {}),
                   Decoded::NotKiloUnits),
    });
    return rows;
}

} // namespace

const std::vector<Setting>& Settings()
{
    static const std::vector<Setting> rows = MakeSettings();
    return rows;
}

namespace {

using After = std::string Setting::*;

void AppendWithFollowers(std::vector<const Setting*>& order, const Setting& s, After after)
{
    order.push_back(&s);
    for (const Setting& next : Settings()) {
        if (next.*after == s.name)
            AppendWithFollowers(order, next, after);
    }
}

std::vector<const Setting*> Reordered(After after)
{
    std::vector<const Setting*> order;
    for (const Setting& s : Settings()) {
        if ((s.*after).empty())
            AppendWithFollowers(order, s, after);
    }
    return order;
}

} // namespace

const std::vector<const Setting*>& SettingsInPageOrder()
{
    static const std::vector<const Setting*> order = Reordered(&Setting::writtenAfter);
    return order;
}

const std::vector<const Setting*>& SettingsInFileOrder()
{
    static const std::vector<const Setting*> order = Reordered(&Setting::storedAfter);
    return order;
}

const Setting* FindSetting(std::string_view name)
{
    for (const Setting& s : Settings()) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

const Setting* SwitchOwner(int position, int switchNumber)
{
    for (const Setting& s : Settings()) {
        for (const SwitchRun& run : s.switchRuns()) {
            if (run.holds(position, switchNumber))
                return &s;
        }
    }
    return nullptr;
}

bool IsSettinglessSwitch(int position, int switchNumber)
{
    return position == 5 && switchNumber >= 3 && switchNumber <= 5;
}

const std::array<AlarmPageFacts, 2>& AlarmPages()
{
    static const std::array<AlarmPageFacts, 2> pages = {{
        {"Alarm1", &Configuration::Alarm1, "OVDetectLbl1", "UVDetectLbl1", "PUDetectLbl1"},
        {"Alarm2", &Configuration::Alarm2, "OVDetectLbl", "UVDetectLbl", "PUDetectLbl"},
    }};
    return pages;
}

const Setting& AlarmSetting(int alarm, std::string_view field)
{
    const std::string name = std::string(AlarmPages().at(static_cast<std::size_t>(alarm)).name) + '.' +
                             std::string(field);
    if (const Setting* s = FindSetting(name))
        return *s;
    throw std::logic_error("no alarm setting " + name);
}
