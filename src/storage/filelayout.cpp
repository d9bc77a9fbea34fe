#include "filelayout.h"

#include <type_traits>

namespace {

// The file order, one line per field. It differs from the record's order in
// three places: Hz50 ahead of the demand intervals, VoltageReversal ahead of
// VoltageLoss in each alarm, and DemandSyncInput last.
template <typename Config, typename Visit>
void ForEachFileField(Config& c, Visit&& visit)
{
    visit(c.CTIndex);
    visit(c.PTIndex);
    visit(c.LineACIndex);
    visit(c.Hz50);
    visit(c.CurrentDmdIndex);
    visit(c.PowerDmdIndex);
    visit(c.FixedWindow);
    visit(c.ModeOM7K);
    visit(c.PhaseABC);
    visit(c.NetworkProgrammable);
    visit(c.Wire3);
    visit(c.ResetEnergyEnabled);
    visit(c.VarSignNegative);
    for (auto* alarm : {&c.Alarm1, &c.Alarm2}) {
        visit(alarm->CurrentLoss);
        visit(alarm->Overvoltage);
        visit(alarm->Undervoltage);
        visit(alarm->VoltageReversal);
        visit(alarm->VoltageLoss);
        visit(alarm->VoltageUnbalance);
        visit(alarm->DelayIndex);
        visit(alarm->ResetDelayIndex);
        visit(alarm->ResetThresholdIndex);
        visit(alarm->OverIndex);
        visit(alarm->UnderIndex);
        visit(alarm->UnbalanceIndex);
        visit(alarm->Enabled);
        visit(alarm->Latched);
        visit(alarm->Mode1);
    }
    visit(c.InputSync);
    visit(c.OutputPulse);
    visit(c.PulseParamIndex);
    visit(c.PulseRateIndex);
    visit(c.LSParamIndex);
    visit(c.LSShedIndex);
    visit(c.LSRestoreIndex);
    visit(c.Version104);
    visit(c.KiloUnits);
    visit(c.MegaUnits);
    visit(c.DemandSyncInput);
}

} // namespace

SettingsBytes EncodeSettingsFile(const Configuration& config)
{
    SettingsBytes bytes{};
    std::size_t at = 0;
    ForEachFileField(config, [&](const auto& field) {
        using T = std::remove_cvref_t<decltype(field)>;
        if constexpr (std::is_same_v<T, std::int16_t>) {
            const auto raw = static_cast<std::uint16_t>(field);
            bytes[at++] = static_cast<std::uint8_t>(raw & 0xFF);
            bytes[at++] = static_cast<std::uint8_t>(raw >> 8);
        } else {
            bytes[at++] = field != 0 ? 1 : 0;
        }
    });
    return bytes;
}

void OverlaySettingsFile(std::span<const std::uint8_t> bytes, Configuration& config)
{
    std::size_t at = 0;
    const auto take = [&]() -> int { return at < bytes.size() ? bytes[at++] : -1; };
    ForEachFileField(config, [&](auto& field) {
        using T = std::remove_cvref_t<decltype(field)>;
        if constexpr (std::is_same_v<T, std::int16_t>) {
            auto raw = static_cast<std::uint16_t>(field);
            if (const int low = take(); low >= 0)
                raw = static_cast<std::uint16_t>((raw & 0xFF00) | low);
            if (const int high = take(); high >= 0)
                raw = static_cast<std::uint16_t>((raw & 0x00FF) | (high << 8));
            field = static_cast<std::int16_t>(raw);
        } else if (const int value = take(); value >= 0) {
            field = static_cast<std::uint8_t>(value);
        }
    });
}
