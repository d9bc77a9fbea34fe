#include "switchbank.h"

#include "catalogue.h"

namespace {

unsigned runMask(const SwitchRun& run)
{
    return ((1u << run.width) - 1u) << (run.firstSwitch - 1);
}

// The value of a run as an unsigned number, least significant bit on the
// lowest switch.
unsigned runValue(const SwitchBank& bank, const SwitchRun& run)
{
    return (static_cast<unsigned>(bank[static_cast<std::size_t>(run.position)]) & runMask(run)) >>
           (run.firstSwitch - 1);
}

// Every value is masked to its run before it is merged. Every in-range index
// fits its runs exactly, so this only matters for an index outside its list,
// which only a settings file can bring (or -1 from an empty drop-down):
// merging it unmasked would carry into the neighbouring settings' switches
// and above switch 8. Masked, such an index shows on its own switches only,
// as the index its low bits name.
void putRun(SwitchBank& bank, const SwitchRun& run, unsigned value)
{
    std::uint16_t& word = bank[static_cast<std::size_t>(run.position)];
    const unsigned mask = runMask(run);
    word = static_cast<std::uint16_t>((word & ~mask) | ((value << (run.firstSwitch - 1)) & mask));
}

unsigned indexBits(std::int16_t index, const SwitchRun& run)
{
    // The comparison is signed, so -1 counts as below 256.
    if (run.atLeast)
        return index >= (1 << run.lowBit) ? 1u : 0u;
    return static_cast<unsigned>(static_cast<std::uint16_t>(index)) >> run.lowBit;
}

} // namespace

SwitchBank SetSwitches(const Configuration& c)
{
    SwitchBank bank{};
    forEachSetting([&]<std::size_t I>() {
        constexpr const Setting& s = settings()[I];
        for (const SwitchRun& run : s.runs) {
            if (s.list)
                putRun(bank, run, indexBits(s.indexIn(c), run));
            else
                putRun(bank, run, (s.flagIn(c) != 0) == run.onMeansTrue ? 1u : 0u);
        }
    });
    return bank;
}

void ReadSwitches(const SwitchBank& bank, Configuration& c)
{
    forEachSetting([&]<std::size_t I>() {
        constexpr const Setting& s = settings()[I];
        if (s.decoded != Decoded::FromSwitches)
            return;
        if (s.list) {
            unsigned index = 0;
            for (const SwitchRun& run : s.runs)
                index += runValue(bank, run) << run.lowBit;
            s.indexIn(c) = static_cast<std::int16_t>(index);
        } else {
            const SwitchRun& run = s.runs.front();
            s.flagIn(c) = (runValue(bank, run) != 0) == run.onMeansTrue ? 1 : 0;
        }
    });
    // The settings without switches of their own, after the ones they follow.
    forEachSetting([&]<std::size_t I>() {
        constexpr const Setting& s = settings()[I];
        if (s.decoded == Decoded::NotKiloUnits)
            s.flagIn(c) = c.KiloUnits ? 0 : 1;
    });
}
