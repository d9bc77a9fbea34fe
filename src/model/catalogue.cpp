#include "catalogue.h"

#include <stdexcept>

namespace {

constexpr bool kDirect = true;    // ON stands for true
constexpr bool kInverted = false; // ON stands for false

SwitchRun flag(int position, int switchNumber, bool onMeansTrue)
{
    return {.position = position, .firstSwitch = switchNumber, .width = 1, .onMeansTrue = onMeansTrue};
}

SwitchRun bits(int position, int firstSwitch, int width, int lowBit = 0)
{
    return {.position = position, .firstSwitch = firstSwitch, .width = width, .lowBit = lowBit};
}

SwitchRun atLeast(int position, int switchNumber, int lowBit)
{
    return {.position = position, .firstSwitch = switchNumber, .width = 1, .lowBit = lowBit, .atLeast = true};
}

struct Place {
    SettingPage page;
    std::string_view group;
    std::string_view caption;
};

Setting withRuns(Setting s, std::initializer_list<SwitchRun> runs)
{
    for (const SwitchRun& run : runs)
        s.runs[static_cast<std::size_t>(s.runCount++)] = run;
    return s;
}

Setting placed(std::string name, SettingKind kind, Place at, std::string control, std::string falseControl)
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

Setting indexSetting(const char* name, std::int16_t Configuration::*member, ChoiceList list, Place at,
                     const char* control, std::initializer_list<SwitchRun> runs)
{
    Setting s = placed(name, SettingKind::Index, at, control, "");
    s.list = list;
    s.index = member;
    return withRuns(std::move(s), runs);
}

Setting booleanSetting(const char* name, std::uint8_t Configuration::*member, Place at, const char* control,
                       const char* falseControl, std::initializer_list<SwitchRun> runs)
{
    Setting s = placed(name, SettingKind::Boolean, at, control, falseControl);
    s.flag = member;
    return withRuns(std::move(s), runs);
}

Setting unswitched(Setting s, Decoded decoded)
{
    s.decoded = decoded;
    return s;
}

Setting writtenAfter(Setting s, const char* previous)
{
    s.writtenAfter = previous;
    return s;
}

Setting storedAfter(Setting s, const char* previous)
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

void appendAlarm(std::vector<Setting>& rows, const AlarmPageFacts& facts, const AlarmPlace& at)
{
    auto add = [&](const char* field, SettingKind kind, ChoiceList list, std::string_view group,
                   std::string_view caption, const char* control, const char* falseControl,
                   std::initializer_list<SwitchRun> runs) {
        Setting s = placed(std::string(facts.name) + '.' + field, kind, {at.page, group, caption},
                           std::string(control) + at.suffix,
                           falseControl[0] ? std::string(falseControl) + at.suffix : std::string());
        s.list = list;
        s.alarm = facts.member;
        return withRuns(std::move(s), runs);
    };
    auto addFlag = [&](const char* field, std::uint8_t AlarmSettings::*member, std::string_view group,
                       std::string_view caption, const char* control, const char* falseControl, SwitchRun run) {
        Setting s = add(field, SettingKind::Boolean, ChoiceList::CT, group, caption, control, falseControl, {run});
        s.alarmFlag = member;
        rows.push_back(std::move(s));
    };
    auto addIndex = [&](const char* field, std::int16_t AlarmSettings::*member, ChoiceList list, std::string_view group,
                        std::string_view caption, const char* control, std::initializer_list<SwitchRun> runs) {
        Setting s = add(field, SettingKind::Index, list, group, caption, control, "", runs);
        s.alarmIndex = member;
        rows.push_back(std::move(s));
    };

    constexpr std::string_view activation = "Alarm Activation";
    constexpr std::string_view delayReset = "Alarm Delay/Reset";
    constexpr std::string_view detection = "Alarm Detection";
    using A = AlarmSettings;
    addFlag("CurrentLoss", &A::CurrentLoss, activation, "Current Phase Loss", "CurrentLossChB", "",
            flag(at.flags, 8, kDirect));
    addFlag("Overvoltage", &A::Overvoltage, activation, "Overvoltage", "OvervoltageChB", "",
            flag(at.flags, 3, kDirect));
    addFlag("Undervoltage", &A::Undervoltage, activation, "Undervoltage", "UndervoltageChB", "",
            flag(at.flags, 4, kDirect));
    addFlag("VoltageLoss", &A::VoltageLoss, activation, "Voltage Phase Loss", "VoltageLossChB", "",
            flag(at.flags, 5, kDirect));
    addFlag("VoltageReversal", &A::VoltageReversal, activation, "Voltage Phase Reversal", "VoltageReversalChB", "",
            flag(at.flags, 7, kDirect));
    rows.back().storedAfter = std::string(facts.name) + ".Undervoltage";
    addFlag("VoltageUnbalance", &A::VoltageUnbalance, activation, "Voltage Phase Unbalance", "VoltageUnbalanceChB", "",
            flag(at.flags, 6, kDirect));
    addIndex("DelayIndex", &A::DelayIndex, ChoiceList::AlarmDelay, delayReset, "Alarm Delay", "ADelayCB",
             {bits(at.delays, 2, 3)});
    addIndex("ResetDelayIndex", &A::ResetDelayIndex, ChoiceList::ResetDelay, delayReset, "Reset Delay", "ResetDelayCB",
             {bits(at.delays, 5, 3)});
    addIndex("ResetThresholdIndex", &A::ResetThresholdIndex, ChoiceList::ResetThreshold, delayReset, "Reset Threshold",
             "ResetThresholdCB", {bits(12, at.threshold, 3)});
    // The overvoltage level is split: bit 0 on the delay word, bits 1-2 on
    // the level word.
    addIndex("OverIndex", &A::OverIndex, ChoiceList::OverDetect, detection, "Overvoltage", "OverDetectCB",
             {bits(at.delays, 8, 1), bits(at.levels, 1, 2, 1)});
    addIndex("UnderIndex", &A::UnderIndex, ChoiceList::UnderDetect, detection, "Undervoltage", "UnderDetectCB",
             {bits(at.levels, 3, 3)});
    addIndex("UnbalanceIndex", &A::UnbalanceIndex, ChoiceList::Unbalance, detection, "Phase Unbalance", "PUCB",
             {bits(at.levels, 6, 3)});
    addFlag("Enabled", &A::Enabled, "Alarm Enable", "Alarm Enable", "AEnableRB", "ADisableRB",
            flag(at.delays, 1, kDirect));
    addFlag("Latched", &A::Latched, "Alarm Latch", "Alarm Latch", "ALatchRB", "AUnlatchRB", flag(at.flags, 2, kDirect));
    addFlag("Mode1", &A::Mode1, "Alarm Mode", "Alarm Mode", "AMode1RB", "AMode2RB", flag(at.flags, 1, kInverted));
}

std::vector<Setting> makeSettings()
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
        indexSetting("CTIndex", &C::CTIndex, ChoiceList::CT, onMetering(kLine, "Current Transformer Primary"), "CTCB",
                     {bits(3, 1, 8), atLeast(1, 8, 8)}),
        indexSetting("PTIndex", &C::PTIndex, ChoiceList::PT, onMetering(kLine, "Voltage Transformer Ratio"), "PTCB",
                     {bits(2, 1, 8), atLeast(1, 7, 8)}),
        indexSetting("LineACIndex", &C::LineACIndex, ChoiceList::LineAC, onMetering(kLine, "Nominal AC Line Voltage"),
                     "LineACCB", {bits(1, 3, 4)}),
        indexSetting("CurrentDmdIndex", &C::CurrentDmdIndex, ChoiceList::Demand,
                     onMetering(kDemand, "Current Demand Time Interval"), "CurrentDmdCB", {bits(4, 6, 3)}),
        indexSetting("PowerDmdIndex", &C::PowerDmdIndex, ChoiceList::Demand,
                     onMetering(kDemand, "Power Demand Time Interval"), "PowerDmdCB", {bits(4, 3, 3)}),
        storedAfter(writtenAfter(booleanSetting("Hz50", &C::Hz50, onMetering(kLine, "Frequency Selection"), "Hz50RB",
                                                "Hz60RB", {flag(1, 2, kInverted)}),
                                 "LineACIndex"),
                    "LineACIndex"),
        storedAfter(
            writtenAfter(booleanSetting("FixedWindow", &C::FixedWindow, onMetering(kDemand, "Power Demand Window"),
                                        "FixedRB", "SlidingRB", {flag(4, 2, kDirect)}),
                         "PowerDmdIndex"),
            "PowerDmdIndex"),
        booleanSetting("ModeOM7K", &C::ModeOM7K, onConfiguration("Mode"), "OM7KRB", "OMIIRB", {flag(12, 8, kDirect)}),
        writtenAfter(booleanSetting("PhaseABC", &C::PhaseABC, onConfiguration("Phase Sequence"), "ABCRB", "CBARB",
                                    {flag(4, 1, kInverted)}),
                     "NetworkProgrammable"),
        booleanSetting("NetworkProgrammable", &C::NetworkProgrammable, onConfiguration("ZARNET Programmable"), "ZPERB",
                       "ZPDRB", {flag(12, 7, kDirect)}),
        booleanSetting("Wire3", &C::Wire3, onConfiguration("System Wiring"), "W3RB", "W4RB", {flag(1, 1, kInverted)}),
        booleanSetting("ResetEnergyEnabled", &C::ResetEnergyEnabled, onConfiguration("Reset Energy from Faceplate"),
                       "RERB", "RDRB", {flag(5, 1, kDirect)}),
        booleanSetting("VarSignNegative", &C::VarSignNegative, onConfiguration("VAR/Power Factor Sign Convention"),
                       "INegRB", "IPosRB", {flag(5, 6, kInverted)}),
    };
    appendAlarm(rows, alarmPages()[0], {6, 8, 9, 1, SettingPage::Alarm1, "1"});
    appendAlarm(rows, alarmPages()[1], {7, 10, 11, 4, SettingPage::Alarm2, ""});
    constexpr std::string_view pulse = "Pulse Initiator";
    constexpr std::string_view loadShed = "Load Shed";
    constexpr std::string_view version = "XR OM7000 Version";
    rows.insert(
        rows.end(),
        {
            booleanSetting("InputSync", &C::InputSync, onIO("Discrete Input"), "SyncRB", "ResetRB",
                           {flag(5, 7, kInverted)}),
            booleanSetting("OutputPulse", &C::OutputPulse, onIO("Discrete Output"), "PulseRB", "LoadRB",
                           {flag(13, 1, kInverted)}),
            storedAfter(writtenAfter(booleanSetting("DemandSyncInput", &C::DemandSyncInput, onIO("Demand Calculation"),
                                                    "DmdInputRB", "DmdTimeRB", {flag(5, 8, kInverted)}),
                                     "MegaUnits"),
                        "MegaUnits"),
            indexSetting("PulseParamIndex", &C::PulseParamIndex, ChoiceList::PulseParam, onIO(pulse, "Parameter"),
                         "ParamCB", {bits(13, 2, 3)}),
            indexSetting("PulseRateIndex", &C::PulseRateIndex, ChoiceList::PulseRate, onIO(pulse, "Rate"), "RateCB",
                         {bits(15, 5, 4)}),
            indexSetting("LSParamIndex", &C::LSParamIndex, ChoiceList::LSParam, onIO(loadShed, "Parameter"),
                         "LSParamCB", {bits(15, 1, 4)}),
            // Bits 0-3 of the load levels on position 14, bits 4-5 in place on
            // position 13.
            indexSetting("LSShedIndex", &C::LSShedIndex, ChoiceList::LSLevel, onIO(loadShed, "Shed Load"), "LSShedCB",
                         {bits(14, 1, 4), bits(13, 5, 2, 4)}),
            indexSetting("LSRestoreIndex", &C::LSRestoreIndex, ChoiceList::LSLevel, onIO(loadShed, "Restore Load"),
                         "LSRestoreCB", {bits(14, 5, 4), bits(13, 7, 2, 4)}),
            unswitched(booleanSetting("Version104", &C::Version104, onConfiguration(version, "Version 1.04+"), "VerCB",
                                      "", {}),
                       Decoded::Kept),
            booleanSetting("KiloUnits", &C::KiloUnits, onConfiguration(version, "Kilo Units"), "VerKRB", "",
                           {flag(5, 2, kInverted)}),
            unswitched(
                booleanSetting("MegaUnits", &C::MegaUnits, onConfiguration(version, "Mega Units"), "VerMRB", "", {}),
                Decoded::NotKiloUnits),
        });
    return rows;
}

} // namespace

const std::vector<Setting>& settings()
{
    static const std::vector<Setting> rows = makeSettings();
    return rows;
}

namespace {

using After = std::string Setting::*;

void appendWithFollowers(std::vector<const Setting*>& order, const Setting& s, After after)
{
    order.push_back(&s);
    for (const Setting& next : settings()) {
        if (next.*after == s.name)
            appendWithFollowers(order, next, after);
    }
}

std::vector<const Setting*> reordered(After after)
{
    std::vector<const Setting*> order;
    for (const Setting& s : settings()) {
        if ((s.*after).empty())
            appendWithFollowers(order, s, after);
    }
    return order;
}

} // namespace

const std::vector<const Setting*>& settingsInPageOrder()
{
    static const std::vector<const Setting*> order = reordered(&Setting::writtenAfter);
    return order;
}

const std::vector<const Setting*>& settingsInFileOrder()
{
    static const std::vector<const Setting*> order = reordered(&Setting::storedAfter);
    return order;
}

const Setting* findSetting(std::string_view name)
{
    for (const Setting& s : settings()) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

const Setting* switchOwner(int position, int switchNumber)
{
    for (const Setting& s : settings()) {
        for (const SwitchRun& run : s.switchRuns()) {
            if (run.holds(position, switchNumber))
                return &s;
        }
    }
    return nullptr;
}

bool isSettinglessSwitch(int position, int switchNumber)
{
    return position == 5 && switchNumber >= 3 && switchNumber <= 5;
}

const std::array<AlarmPageFacts, 2>& alarmPages()
{
    static const std::array<AlarmPageFacts, 2> pages = {{
        {"Alarm1", &Configuration::Alarm1, "OVDetectLbl1", "UVDetectLbl1", "PUDetectLbl1"},
        {"Alarm2", &Configuration::Alarm2, "OVDetectLbl", "UVDetectLbl", "PUDetectLbl"},
    }};
    return pages;
}

const Setting& alarmSetting(int alarm, std::string_view field)
{
    const std::string name =
        std::string(alarmPages().at(static_cast<std::size_t>(alarm)).name) + '.' + std::string(field);
    if (const Setting* s = findSetting(name))
        return *s;
    throw std::logic_error("no alarm setting " + name);
}
