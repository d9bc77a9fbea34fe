#include <benchmark/benchmark.h>

#include "busyconfig.h"

#include "sheet.h"

namespace {

// What Print does before the printer sees a line.
void BM_BuildSheet(benchmark::State& state)
{
    const Configuration c = busySettings();
    const SwitchBank bank = SetSwitches(c);
    const SheetLabels labels = sheetLabelsFor(c);
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildSheet(bank, c, labels));
}
BENCHMARK(BM_BuildSheet);

// The command-line path: texts and labels from the record, then the sheet.
void BM_SheetFromRecord(benchmark::State& state)
{
    const Configuration c = busySettings();
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildSheet(SetSwitches(c), c, sheetLabelsFor(c)));
}
BENCHMARK(BM_SheetFromRecord);

} // namespace

BENCHMARK_MAIN();
