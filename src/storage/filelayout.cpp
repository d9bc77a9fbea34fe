/*
 * Converts between the configuration record and the fixed byte layout of the settings file. Both
 * directions walk the same catalogue of settings, which gives each one's offset and, by its having
 * a list or not, its width, so that reading and writing agree on the layout.
 */
#include "filelayout.h"

#include "catalogue.h"

SettingsBytes encodeSettingsFile(const Configuration& config)
{
    // Indexes as two bytes, low byte first; Booleans as one, 0 or 1.
    SettingsBytes bytes{};
    forEachSetting([&]<std::size_t I>() {
        constexpr const Setting& s = settings()[I];
        const auto at = static_cast<std::size_t>(s.fileOffset);
        if (s.list) {
            // The cast keeps the bits of a negative index: -2 becomes 0xFFFE, stored as FE FF.
            const auto raw = static_cast<std::uint16_t>(s.indexIn(config));
            bytes[at] = static_cast<std::uint8_t>(raw & 0xFF);
            bytes[at + 1] = static_cast<std::uint8_t>(raw >> 8);
        } else {
            bytes[at] = s.flagIn(config) != 0 ? 1 : 0;
        }
    });
    return bytes;
}

void overlaySettingsFile(std::span<const std::uint8_t> bytes, Configuration& config)
{
    // A byte beyond the end of a short file leaves its part of the field alone.
    const auto byteAt = [&](std::size_t at) -> int { return at < bytes.size() ? bytes[at] : -1; };
    forEachSetting([&]<std::size_t I>() {
        constexpr const Setting& s = settings()[I];
        const auto at = static_cast<std::size_t>(s.fileOffset);
        if (s.list) {
            std::int16_t& field = s.indexIn(config);
            // Starting from the present value lets each byte be replaced alone: 0x0102 with only a
            // low byte of 05 becomes 0x0105.
            auto raw = static_cast<std::uint16_t>(field);
            if (const int low = byteAt(at); low >= 0)
                raw = static_cast<std::uint16_t>((raw & 0xFF00) | low);
            if (const int high = byteAt(at + 1); high >= 0)
                raw = static_cast<std::uint16_t>((raw & 0x00FF) | (high << 8));
            field = static_cast<std::int16_t>(raw);
        } else if (const int value = byteAt(at); value >= 0) {
            s.flagIn(config) = static_cast<std::uint8_t>(value);
        }
    });
}
