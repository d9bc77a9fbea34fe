#pragma once

#include <array>
#include <cstdint>

#include "configuration.h"

// Sixteen words, one per select position 0..15. Bit n-1 is DIP switch n
// (1..8); a set bit is ON. Position 0 and bits 8..15 carry no setting.
using SwitchBank = std::array<std::uint16_t, 16>;

// Encodes the settings into the fifteen switch patterns; position 0 is 0.
SwitchBank SetSwitches(const Configuration& config);

// Decodes positions 1..15 into every encoded field of `config`. Version104 is
// left as it was; MegaUnits becomes the negation of KiloUnits.
void ReadSwitches(const SwitchBank& bank, Configuration& config);

inline bool switchOn(const SwitchBank& bank, int position, int switchNumber)
{
    return (bank[position] >> (switchNumber - 1)) & 1u;
}
