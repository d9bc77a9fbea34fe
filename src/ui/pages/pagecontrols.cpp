/*
 * Holds the fixed table that ties each setting to the names of its controls, and has the compiler
 * check it. BindingTable walks it in row order to copy values between record and controls;
 * SwitchNames stores what it reads by setting, so the order doesn't matter there. The first
 * static_assert proves that no setting is missing or doubled. The inverse table kRowOf relies on
 * that and serves the second, which pins the order of the two units rows.
 */
#include "pagecontrols.h"

namespace {

using Id = SettingId;

// The pages' order: the record's, but for the frequency and the demand window
// (each beside its row on the Metering page), the phase sequence after the
// ZARNET box, and the demand calculation last.
constexpr std::array<PageControl, kSettingCount> kControls = {{
    {Id::CTIndex, "CTCB"},
    {Id::PTIndex, "PTCB"},
    {Id::LineACIndex, "LineACCB"},
    {Id::Hz50, "Hz50RB", "Hz60RB", "Label8"},
    {Id::CurrentDmdIndex, "CurrentDmdCB"},
    {Id::PowerDmdIndex, "PowerDmdCB"},
    {Id::FixedWindow, "FixedRB", "SlidingRB", "Label13"},
    {Id::ModeOM7K, "OM7KRB", "OMIIRB"},
    {Id::NetworkProgrammable, "ZPERB", "ZPDRB"},
    {Id::PhaseABC, "ABCRB", "CBARB"},
    {Id::Wire3, "W3RB", "W4RB"},
    {Id::ResetEnergyEnabled, "RERB", "RDRB"},
    {Id::VarSignNegative, "INegRB", "IPosRB"},
    // Alarm1's controls end in 1, Alarm2's are their twins without it.
    {Id::Alarm1CurrentLoss, "CurrentLossChB1"},
    {Id::Alarm1Overvoltage, "OvervoltageChB1"},
    {Id::Alarm1Undervoltage, "UndervoltageChB1"},
    {Id::Alarm1VoltageLoss, "VoltageLossChB1"},
    {Id::Alarm1VoltageReversal, "VoltageReversalChB1"},
    {Id::Alarm1VoltageUnbalance, "VoltageUnbalanceChB1"},
    {Id::Alarm1DelayIndex, "ADelayCB1"},
    {Id::Alarm1ResetDelayIndex, "ResetDelayCB1"},
    {Id::Alarm1ResetThresholdIndex, "ResetThresholdCB1"},
    {Id::Alarm1OverIndex, "OverDetectCB1"},
    {Id::Alarm1UnderIndex, "UnderDetectCB1"},
    {Id::Alarm1UnbalanceIndex, "PUCB1"},
    {Id::Alarm1Enabled, "AEnableRB1", "ADisableRB1"},
    {Id::Alarm1Latched, "ALatchRB1", "AUnlatchRB1"},
    {Id::Alarm1Mode1, "AMode1RB1", "AMode2RB1"},
    {Id::Alarm2CurrentLoss, "CurrentLossChB"},
    {Id::Alarm2Overvoltage, "OvervoltageChB"},
    {Id::Alarm2Undervoltage, "UndervoltageChB"},
    {Id::Alarm2VoltageLoss, "VoltageLossChB"},
    {Id::Alarm2VoltageReversal, "VoltageReversalChB"},
    {Id::Alarm2VoltageUnbalance, "VoltageUnbalanceChB"},
    {Id::Alarm2DelayIndex, "ADelayCB"},
    {Id::Alarm2ResetDelayIndex, "ResetDelayCB"},
    {Id::Alarm2ResetThresholdIndex, "ResetThresholdCB"},
    {Id::Alarm2OverIndex, "OverDetectCB"},
    {Id::Alarm2UnderIndex, "UnderDetectCB"},
    {Id::Alarm2UnbalanceIndex, "PUCB"},
    {Id::Alarm2Enabled, "AEnableRB", "ADisableRB"},
    {Id::Alarm2Latched, "ALatchRB", "AUnlatchRB"},
    {Id::Alarm2Mode1, "AMode1RB", "AMode2RB"},
    {Id::InputSync, "SyncRB", "ResetRB"},
    {Id::OutputPulse, "PulseRB", "LoadRB"},
    {Id::PulseParamIndex, "ParamCB"},
    {Id::PulseRateIndex, "RateCB"},
    {Id::LSParamIndex, "LSParamCB"},
    {Id::LSShedIndex, "LSShedCB"},
    {Id::LSRestoreIndex, "LSRestoreCB"},
    {Id::Version104, "VerCB"},
    {Id::KiloUnits, "VerKRB"},
    {Id::MegaUnits, "VerMRB"},
    {Id::DemandSyncInput, "DmdInputRB", "DmdTimeRB"},
}};

// The table has exactly kSettingCount places, so a setting entered twice leaves another one out:
// one count ends at 2, the other at 0, and either fails the check.
constexpr bool everySettingOnce()
{
    std::array<int, kSettingCount> seen{};
    for (const PageControl& row : kControls)
        ++seen[indexOf(row.setting)];
    for (int count : seen)
        if (count != 1)
            return false;
    return true;
}
static_assert(everySettingOnce(), "every setting has one row");

// The rows by setting.
constexpr std::array<std::size_t, kSettingCount> kRowOf = [] {
    std::array<std::size_t, kSettingCount> rows{};
    // Turns the table round: Hz50 stands in row 3, so its entry becomes 3. If a setting had two
    // rows the later would win, and one without a row would keep 0, the first row's number; the
    // assertion above rules out both.
    for (std::size_t i = 0; i < kControls.size(); ++i)
        rows[indexOf(kControls[i].setting)] = i;
    return rows;
}();
// BindingTable::VarToObj depends on this order twice: the button shown later stays checked, and
// its last loop must have met the Kilo row before the Mega row to clear Kilo's held value.
static_assert(kRowOf[indexOf(Id::KiloUnits)] < kRowOf[indexOf(Id::MegaUnits)],
              "with both units true the pages show Mega");

} // namespace

std::span<const PageControl, kSettingCount> pageControls()
{
    // Each Binding keeps the address of its row, so the span has to refer to this static array and
    // not to a copy made for the call.
    return kControls;
}

const std::array<AlarmLabelNames, 2>& alarmLabelNames()
{
    // Static, because the caller gets a reference that must outlast the call.
    static constexpr std::array<AlarmLabelNames, 2> labels = {{
        {"OVDetectLbl1", "UVDetectLbl1", "PUDetectLbl1"},
        {"OVDetectLbl", "UVDetectLbl", "PUDetectLbl"},
    }};
    return labels;
}
