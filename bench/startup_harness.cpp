// Start-up benchmark: time from process start to the first painted window,
// and peak resident memory, for the program and for the bare reference window,
// interleaved, median of the runs. Checks the budgets and says which hold.
// Usage: bench_startup PROGRAM REFERENCE [RUNS]
//   PROGRAM is the program's benchmark build (quits once shown; --census
//   prints its widget census), REFERENCE the bare window.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pairs.h"

namespace {

struct Sample {
    double ms = 0;
    long maxRssKb = 0;
    bool ok = false;
    std::string output;
};

Sample runOnce(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int pipeFd[2];
    if (::pipe(pipeFd) != 0)
        return {};
    const auto start = std::chrono::steady_clock::now();
    // The platform's own warnings would drown the figures.
    const pid_t pid = pairs::spawn(args, pipeFd);
    if (pid < 0)
        return {};
    ::close(pipeFd[1]);
    Sample s;
    char buf[4096];
    double shownAt = -1;
    for (;;) {
        const ssize_t n = ::read(pipeFd[0], buf, sizeof buf);
        if (n <= 0)
            break;
        s.output.append(buf, static_cast<std::size_t>(n));
        if (shownAt < 0 && s.output.find("shown\n") != std::string::npos)
            shownAt = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    ::close(pipeFd[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    s.ms = shownAt;
    s.maxRssKb = usage.ru_maxrss;
    s.ok = shownAt >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PROGRAM REFERENCE [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string program = argv[1], reference = argv[2];
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 21;
    const char* platform = std::getenv("QT_QPA_PLATFORM");

    const Sample census = runOnce({program, "--census"});
    const auto at = census.output.find("census ");
    if (!census.ok || at == std::string::npos) {
        std::fprintf(stderr, "the program's benchmark build did not report its window\n%s", census.output.c_str());
        return 1;
    }
    const std::string widgets = census.output.substr(at + 7, census.output.find('\n', at) - at - 7);

    const double load = pairs::loadAverage();
    // One warm-up each, so that both start from a warm file cache.
    runOnce({program});
    runOnce({reference, widgets});

    std::vector<double> programMs, referenceMs;
    std::vector<long> programKb, referenceKb;
    for (int i = 0; i < runs; ++i) {
        const Sample p = runOnce({program});
        const Sample r = runOnce({reference, widgets});
        if (!p.ok || !r.ok) {
            std::fprintf(stderr, "a run failed (program ok=%d, reference ok=%d)\n", p.ok, r.ok);
            return 1;
        }
        programMs.push_back(p.ms);
        referenceMs.push_back(r.ms);
        programKb.push_back(p.maxRssKb);
        referenceKb.push_back(r.maxRssKb);
    }

    std::printf("start-up [%s], median of %d interleaved runs; reference widgets: %s\n",
                platform ? platform : "default", runs, widgets.c_str());
    const bool timeOk = pairs::verdict("start to first painted window:", pairs::median(programMs),
                                       pairs::median(referenceMs), "ms", 1.10, load);
    const bool memOk = pairs::verdict("peak resident memory:", pairs::median(programKb) / 1024.0,
                                      pairs::median(referenceKb) / 1024.0, "MiB", 1.25, load);
    return timeOk && memOk ? 0 : 1;
}
