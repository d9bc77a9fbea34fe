#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "catalogue.h"
#include "configuration.h"

// The settings file: 54 fields, 76 bytes, no header. Indexes are 16-bit
// little-endian two's complement, Booleans one byte each.
inline constexpr std::size_t kSettingsFileSize = kFileBytes;

using SettingsBytes = std::array<std::uint8_t, kSettingsFileSize>;

// The 76 bytes in file order. Booleans are written as 0 or 1.
SettingsBytes encodeSettingsFile(const Configuration& config);

// Lays `bytes` over `config` field by field in file order. A short string
// stops where it ends: later fields keep their values, and an index of which
// only the low byte is present takes that byte and keeps its high byte.
// Bytes beyond 76 are ignored. Nothing is range-checked.
void overlaySettingsFile(std::span<const std::uint8_t> bytes, Configuration& config);
