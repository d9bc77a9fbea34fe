/*
 * Times converting a settings record to and from switches and file bytes, and deriving its alarm
 * labels. Inputs are prepared before each loop, so their cost stays out of the figures.
 */
#include <benchmark/benchmark.h>

#include "busyconfig.h"

#include "filelayout.h"
#include "switchbank.h"
#include "tripreset.h"

namespace {

void BM_Encode(benchmark::State& state)
{
    const Configuration c = busySettings();
    // DoNotOptimize keeps the compiler from dropping a result nobody reads.
    for (auto _ : state)
        benchmark::DoNotOptimize(SetSwitches(c));
}
BENCHMARK(BM_Encode);

void BM_Decode(benchmark::State& state)
{
    const SwitchBank bank = SetSwitches(busySettings());
    Configuration c;
    for (auto _ : state) {
        ReadSwitches(bank, c);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_Decode);

void BM_AlarmLabels(benchmark::State& state)
{
    const Configuration c = busySettings();
    for (auto _ : state) {
        // One pass covers the whole chain: gathering the inputs, computing the trip and reset, and
        // formatting the text.
        auto labels = formatTripResetLabels(ComputeTripReset(tripResetInputsFor(c, 0)));
        benchmark::DoNotOptimize(labels);
    }
}
BENCHMARK(BM_AlarmLabels);

void BM_FileEncode(benchmark::State& state)
{
    const Configuration c = busySettings();
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeSettingsFile(c));
}
BENCHMARK(BM_FileEncode);

void BM_FileOverlay(benchmark::State& state)
{
    const SettingsBytes bytes = encodeSettingsFile(busySettings());
    Configuration c;
    for (auto _ : state) {
        // Every pass reuses the same record, so building a Configuration is not timed.
        overlaySettingsFile(bytes, c);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_FileOverlay);

} // namespace

BENCHMARK_MAIN();
