// A whole process against a reference process: wall time from start to exit
// and peak resident memory, in interleaved pairs, medians checked against a
// budget. Usage: bench_process_pairs LABEL RUNS BUDGET PROGRAM [ARGS] -- REFERENCE [ARGS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pairs.h"

namespace {

// A negative ms marks a run that failed: it stays at -1 unless the child exited with status 0.
// maxRssKb carries no such mark, so test ms first.
struct Sample {
    double ms = -1;
    long maxRssKb = 0;
};

Sample runOnce(const std::vector<char*>& argv)
{
    // Read before the fork, so the figure includes process creation and exec as well as the run
    // itself.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = pairs::spawn(argv);
    if (pid < 0)
        return {};
    int status = 0;
    // wait4 reports the usage of this one child; a total over all children would mix the program's
    // peak with the reference's.
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    Sample s;
    // A command that cannot be executed ends in spawn with status 127, so it also leaves ms at -1.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        s.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    s.maxRssKb = usage.ru_maxrss;
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s LABEL RUNS BUDGET PROGRAM [ARGS] -- REFERENCE [ARGS]\n", argv[0]);
        return 2;
    }
    const char* label = argv[1];
    // Text that is not a number gives 0 from atoi and is raised to 1, so the medians never index
    // an empty vector.
    const int runs = std::max(1, std::atoi(argv[2]));
    const double budget = std::atof(argv[3]);
    std::vector<char*> program, reference;
    if (!pairs::splitCommands(argc, argv, 4, program, reference))
        return 2;

    const double load = pairs::loadAverage();
    // The warm-up results are dropped unchecked; a command that fails here is caught if it fails
    // again in the loop.
    runOnce(program);
    runOnce(reference);
    std::vector<double> programMs, referenceMs;
    std::vector<long> programKb, referenceKb;
    for (int i = 0; i < runs; ++i) {
        const Sample p = runOnce(program);
        const Sample r = runOnce(reference);
        if (p.ms < 0 || r.ms < 0) {
            std::fprintf(stderr, "%s: %s failed\n", argv[0], p.ms < 0 ? program[0] : reference[0]);
            return 1;
        }
        programMs.push_back(p.ms);
        referenceMs.push_back(r.ms);
        programKb.push_back(p.maxRssKb);
        referenceKb.push_back(r.maxRssKb);
    }
    std::printf("%s, median of %d interleaved pairs\n", label, runs);
    // Both verdicts are stored before they are combined, so a missed time does not suppress the
    // memory line.
    const bool timeOk =
        pairs::verdict("start to exit:", pairs::median(programMs), pairs::median(referenceMs), "ms", budget, load);
    // ru_maxrss is in KiB on Linux: a median of 1536 prints as 1.5 MiB. The budget is a ratio, so
    // the same one serves time and memory.
    const bool memOk = pairs::verdict("peak resident memory:", pairs::median(programKb) / 1024.0,
                                      pairs::median(referenceKb) / 1024.0, "MiB", budget, load);
    return timeOk && memOk ? 0 : 1;
}
