#pragma once

#include <cstdint>

// One alarm's settings. Booleans are bytes: any non-zero byte read from a
// settings file counts as true and is kept as it is until it is encoded.
struct AlarmSettings {
    std::uint8_t CurrentLoss = 0;
    std::uint8_t Overvoltage = 0;
    std::uint8_t Undervoltage = 0;
    std::uint8_t VoltageLoss = 0;
    std::uint8_t VoltageReversal = 0;
    std::uint8_t VoltageUnbalance = 0;
    std::int16_t DelayIndex = 0;
    std::int16_t ResetDelayIndex = 0;
    std::int16_t ResetThresholdIndex = 0;
    std::int16_t OverIndex = 0;
    std::int16_t UnderIndex = 0;
    std::int16_t UnbalanceIndex = 0;
    std::uint8_t Enabled = 0;
    std::uint8_t Latched = 0;
    std::uint8_t Mode1 = 1;

    bool operator==(const AlarmSettings&) const = default;
};

// Every device setting. Index fields are positions in the choice lists of
// choicelists.h; -1 is what a drop-down without a selection reads back as.
struct Configuration {
    std::int16_t CTIndex = 0;
    std::int16_t PTIndex = 0;
    std::int16_t LineACIndex = 1;
    std::int16_t CurrentDmdIndex = 0;
    std::int16_t PowerDmdIndex = 0;
    std::uint8_t Hz50 = 0;
    std::uint8_t FixedWindow = 0;
    std::uint8_t ModeOM7K = 1;
    std::uint8_t PhaseABC = 1;
    std::uint8_t NetworkProgrammable = 1;
    std::uint8_t Wire3 = 0;
    std::uint8_t ResetEnergyEnabled = 1;
    std::uint8_t VarSignNegative = 1;
    AlarmSettings Alarm1;
    AlarmSettings Alarm2;
    std::uint8_t InputSync = 1;
    std::uint8_t OutputPulse = 1;
    std::uint8_t DemandSyncInput = 1;
    std::int16_t PulseParamIndex = 0;
    std::int16_t PulseRateIndex = 0;
    std::int16_t LSParamIndex = 0;
    std::int16_t LSShedIndex = 0;
    std::int16_t LSRestoreIndex = 0;
    std::uint8_t Version104 = 0;
    std::uint8_t KiloUnits = 1;
    std::uint8_t MegaUnits = 0;

    bool operator==(const Configuration&) const = default;
};

// Sets every field, both alarms included, to the start-up defaults.
void LoadDefaults(Configuration& config);
