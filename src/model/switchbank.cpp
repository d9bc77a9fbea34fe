#include "switchbank.h"

namespace {

// Switch numbers are 1..8 as printed on the DIP bank; bit = switch - 1.
constexpr std::uint16_t Bit(int switchNumber)
{
    return static_cast<std::uint16_t>(1u << (switchNumber - 1));
}

// A Boolean on one switch. `onMeansTrue` is false for the settings the device
// stores inverted (ON stands for 4-wire, 60 Hz, CBA, ...).
void PutFlag(SwitchBank& bank, int position, int switchNumber, std::uint8_t value, bool onMeansTrue)
{
    const bool on = (value != 0) == onMeansTrue;
    if (on)
        bank[position] |= Bit(switchNumber);
    else
        bank[position] &= static_cast<std::uint16_t>(~Bit(switchNumber));
}

std::uint8_t GetFlag(const SwitchBank& bank, int position, int switchNumber, bool onMeansTrue)
{
    const bool on = (bank[position] & Bit(switchNumber)) != 0;
    return on == onMeansTrue ? 1 : 0;
}

// A number on a run of `width` switches starting at `firstSwitch`, least
// significant bit on the lowest switch.
//
// The value is masked to the run before it is merged. Every in-range index
// fits its run exactly, so this only matters for an index outside its list,
// which only a settings file can bring (or -1 from an empty drop-down):
// merging it unmasked would carry into the neighbouring settings' switches
// and above switch 8. Masked, such an index shows on its own switches only,
// as the index its low bits name.
void PutNumber(SwitchBank& bank, int position, int firstSwitch, int width, unsigned value)
{
    const unsigned mask = (1u << width) - 1u;
    const unsigned shift = static_cast<unsigned>(firstSwitch - 1);
    unsigned word = bank[position];
    word &= ~(mask << shift);
    word |= (value & mask) << shift;
    bank[position] = static_cast<std::uint16_t>(word);
}

unsigned GetNumber(const SwitchBank& bank, int position, int firstSwitch, int width)
{
    const unsigned mask = (1u << width) - 1u;
    return (static_cast<unsigned>(bank[position]) >> (firstSwitch - 1)) & mask;
}

unsigned Bits(std::int16_t index)
{
    return static_cast<unsigned>(static_cast<std::uint16_t>(index));
}

constexpr bool kDirect = true;    // ON stands for true
constexpr bool kInverted = false; // ON stands for false

// Positions 6/8/9 hold Alarm1, 7/10/11 Alarm2.
void PutAlarm(SwitchBank& bank, const AlarmSettings& a, int flags, int delays, int levels)
{
    PutFlag(bank, flags, 1, a.Mode1, kInverted);
    PutFlag(bank, flags, 2, a.Latched, kDirect);
    PutFlag(bank, flags, 3, a.Overvoltage, kDirect);
    PutFlag(bank, flags, 4, a.Undervoltage, kDirect);
    PutFlag(bank, flags, 5, a.VoltageLoss, kDirect);
    PutFlag(bank, flags, 6, a.VoltageUnbalance, kDirect);
    PutFlag(bank, flags, 7, a.VoltageReversal, kDirect);
    PutFlag(bank, flags, 8, a.CurrentLoss, kDirect);

    PutFlag(bank, delays, 1, a.Enabled, kDirect);
    PutNumber(bank, delays, 2, 3, Bits(a.DelayIndex));
    PutNumber(bank, delays, 5, 3, Bits(a.ResetDelayIndex));
    // The overvoltage level is split: bit 0 on the delay word, bits 1-2 on
    // the level word.
    PutNumber(bank, delays, 8, 1, Bits(a.OverIndex));
    PutNumber(bank, levels, 1, 2, Bits(a.OverIndex) >> 1);
    PutNumber(bank, levels, 3, 3, Bits(a.UnderIndex));
    PutNumber(bank, levels, 6, 3, Bits(a.UnbalanceIndex));
}

void GetAlarm(const SwitchBank& bank, AlarmSettings& a, int flags, int delays, int levels)
{
    a.Mode1 = GetFlag(bank, flags, 1, kInverted);
    a.Latched = GetFlag(bank, flags, 2, kDirect);
    a.Overvoltage = GetFlag(bank, flags, 3, kDirect);
    a.Undervoltage = GetFlag(bank, flags, 4, kDirect);
    a.VoltageLoss = GetFlag(bank, flags, 5, kDirect);
    a.VoltageUnbalance = GetFlag(bank, flags, 6, kDirect);
    a.VoltageReversal = GetFlag(bank, flags, 7, kDirect);
    a.CurrentLoss = GetFlag(bank, flags, 8, kDirect);

    a.Enabled = GetFlag(bank, delays, 1, kDirect);
    a.DelayIndex = static_cast<std::int16_t>(GetNumber(bank, delays, 2, 3));
    a.ResetDelayIndex = static_cast<std::int16_t>(GetNumber(bank, delays, 5, 3));
    a.OverIndex = static_cast<std::int16_t>(2 * GetNumber(bank, levels, 1, 2) + GetNumber(bank, delays, 8, 1));
    a.UnderIndex = static_cast<std::int16_t>(GetNumber(bank, levels, 3, 3));
    a.UnbalanceIndex = static_cast<std::int16_t>(GetNumber(bank, levels, 6, 3));
}

} // namespace

SwitchBank SetSwitches(const Configuration& c)
{
    SwitchBank bank{};

    PutFlag(bank, 1, 1, c.Wire3, kInverted);
    PutFlag(bank, 1, 2, c.Hz50, kInverted);
    PutNumber(bank, 1, 3, 4, Bits(c.LineACIndex));
    // The transformer indexes have their ninth bit on position 1. The
    // comparisons are signed, so -1 counts as below 256.
    PutFlag(bank, 1, 7, c.PTIndex >= 256, kDirect);
    PutFlag(bank, 1, 8, c.CTIndex >= 256, kDirect);
    PutNumber(bank, 2, 1, 8, Bits(c.PTIndex));
    PutNumber(bank, 3, 1, 8, c.CTIndex >= 256 ? Bits(static_cast<std::int16_t>(c.CTIndex - 256)) : Bits(c.CTIndex));

    PutFlag(bank, 4, 1, c.PhaseABC, kInverted);
    PutFlag(bank, 4, 2, c.FixedWindow, kDirect);
    PutNumber(bank, 4, 3, 3, Bits(c.PowerDmdIndex));
    PutNumber(bank, 4, 6, 3, Bits(c.CurrentDmdIndex));

    PutFlag(bank, 5, 1, c.ResetEnergyEnabled, kDirect);
    PutFlag(bank, 5, 2, c.KiloUnits, kInverted);
    // Switches 3-5 of position 5 carry nothing and stay OFF.
    PutFlag(bank, 5, 6, c.VarSignNegative, kInverted);
    PutFlag(bank, 5, 7, c.InputSync, kInverted);
    PutFlag(bank, 5, 8, c.DemandSyncInput, kInverted);

    PutAlarm(bank, c.Alarm1, 6, 8, 9);
    PutAlarm(bank, c.Alarm2, 7, 10, 11);

    PutNumber(bank, 12, 1, 3, Bits(c.Alarm1.ResetThresholdIndex));
    PutNumber(bank, 12, 4, 3, Bits(c.Alarm2.ResetThresholdIndex));
    PutFlag(bank, 12, 7, c.NetworkProgrammable, kDirect);
    PutFlag(bank, 12, 8, c.ModeOM7K, kDirect);

    PutFlag(bank, 13, 1, c.OutputPulse, kInverted);
    PutNumber(bank, 13, 2, 3, Bits(c.PulseParamIndex));
    // Bits 4-5 of the load levels sit in place on position 13 (switches 5-8),
    // bits 0-3 on position 14.
    PutNumber(bank, 13, 5, 2, Bits(c.LSShedIndex) >> 4);
    PutNumber(bank, 13, 7, 2, Bits(c.LSRestoreIndex) >> 4);
    PutNumber(bank, 14, 1, 4, Bits(c.LSShedIndex));
    PutNumber(bank, 14, 5, 4, Bits(c.LSRestoreIndex));

    PutNumber(bank, 15, 1, 4, Bits(c.LSParamIndex));
    PutNumber(bank, 15, 5, 4, Bits(c.PulseRateIndex));

    return bank;
}

void ReadSwitches(const SwitchBank& bank, Configuration& c)
{
    c.Wire3 = GetFlag(bank, 1, 1, kInverted);
    c.Hz50 = GetFlag(bank, 1, 2, kInverted);
    c.LineACIndex = static_cast<std::int16_t>(GetNumber(bank, 1, 3, 4));
    c.PTIndex = static_cast<std::int16_t>(GetNumber(bank, 2, 1, 8) + 256 * GetNumber(bank, 1, 7, 1));
    c.CTIndex = static_cast<std::int16_t>(GetNumber(bank, 3, 1, 8) + 256 * GetNumber(bank, 1, 8, 1));

    c.PhaseABC = GetFlag(bank, 4, 1, kInverted);
    c.FixedWindow = GetFlag(bank, 4, 2, kDirect);
    c.PowerDmdIndex = static_cast<std::int16_t>(GetNumber(bank, 4, 3, 3));
    c.CurrentDmdIndex = static_cast<std::int16_t>(GetNumber(bank, 4, 6, 3));

    c.ResetEnergyEnabled = GetFlag(bank, 5, 1, kDirect);
    c.KiloUnits = GetFlag(bank, 5, 2, kInverted);
    c.MegaUnits = c.KiloUnits ? 0 : 1;
    c.VarSignNegative = GetFlag(bank, 5, 6, kInverted);
    c.InputSync = GetFlag(bank, 5, 7, kInverted);
    c.DemandSyncInput = GetFlag(bank, 5, 8, kInverted);

    GetAlarm(bank, c.Alarm1, 6, 8, 9);
    GetAlarm(bank, c.Alarm2, 7, 10, 11);

    c.Alarm1.ResetThresholdIndex = static_cast<std::int16_t>(GetNumber(bank, 12, 1, 3));
    c.Alarm2.ResetThresholdIndex = static_cast<std::int16_t>(GetNumber(bank, 12, 4, 3));
    c.NetworkProgrammable = GetFlag(bank, 12, 7, kDirect);
    c.ModeOM7K = GetFlag(bank, 12, 8, kDirect);

    c.OutputPulse = GetFlag(bank, 13, 1, kInverted);
    c.PulseParamIndex = static_cast<std::int16_t>(GetNumber(bank, 13, 2, 3));
    c.LSShedIndex = static_cast<std::int16_t>(16 * GetNumber(bank, 13, 5, 2) + GetNumber(bank, 14, 1, 4));
    c.LSRestoreIndex = static_cast<std::int16_t>(16 * GetNumber(bank, 13, 7, 2) + GetNumber(bank, 14, 5, 4));

    c.LSParamIndex = static_cast<std::int16_t>(GetNumber(bank, 15, 1, 4));
    c.PulseRateIndex = static_cast<std::int16_t>(GetNumber(bank, 15, 5, 4));
    // Version104 has no switch and keeps its value.
}
