#include "filelayout.h"

#include "catalogue.h"

SettingsBytes encodeSettingsFile(const Configuration& config)
{
    // Indexes as two bytes, low byte first; Booleans as one, 0 or 1.
    SettingsBytes bytes{};
    std::size_t at = 0;
    for (const Setting* s : settingsInFileOrder()) {
        if (s->kind == SettingKind::Index) {
            const auto raw = static_cast<std::uint16_t>(s->indexIn(config));
            bytes[at++] = static_cast<std::uint8_t>(raw & 0xFF);
            bytes[at++] = static_cast<std::uint8_t>(raw >> 8);
        } else {
            bytes[at++] = s->flagIn(config) != 0 ? 1 : 0;
        }
    }
    return bytes;
}

void overlaySettingsFile(std::span<const std::uint8_t> bytes, Configuration& config)
{
    std::size_t at = 0;
    const auto take = [&]() -> int { return at < bytes.size() ? bytes[at++] : -1; };
    for (const Setting* s : settingsInFileOrder()) {
        if (s->kind == SettingKind::Index) {
            std::int16_t& field = s->indexIn(config);
            auto raw = static_cast<std::uint16_t>(field);
            if (const int low = take(); low >= 0)
                raw = static_cast<std::uint16_t>((raw & 0xFF00) | low);
            if (const int high = take(); high >= 0)
                raw = static_cast<std::uint16_t>((raw & 0x00FF) | (high << 8));
            field = static_cast<std::int16_t>(raw);
        } else if (const int value = take(); value >= 0) {
            s->flagIn(config) = static_cast<std::uint8_t>(value);
        }
    }
}
