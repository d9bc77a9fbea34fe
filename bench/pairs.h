#pragma once

// What the benchmarks of whole processes share: interleaved pairs of runs of
// a program and its reference, their medians, and a verdict that names the
// machine's load, so a figure taken on a busy machine says so.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace pairs {

template <typename T> T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double loadAverage()
{
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = 0;
        std::fclose(f);
    }
    return load;
}

// More runnable work than half the processors: the figures mean little.
inline bool loaded(double load)
{
    const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
    return load > 0.5 * static_cast<double>(cpus > 0 ? cpus : 1);
}

// Prints one figure with its reference and ratio; returns false only for a
// budget missed on a quiet machine. On a loaded machine a miss is reported
// as unjudged, with the load beside it.
inline bool verdict(const char* what, double program, double reference, const char* unit, double budget,
                    double loadBefore)
{
    const double ratio = program / reference;
    const double load = std::max(loadBefore, loadAverage());
    const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
    const char* verdict = ratio <= budget ? "holds" : loaded(load) ? "UNJUDGED (machine loaded)" : "MISSED";
    std::printf("  %-34s program %.1f %s, reference %.1f %s, ratio %.2f (budget %.2f): %s [load %.2f, %ld cpus]\n",
                what, program, unit, reference, unit, ratio, budget, verdict, load, cpus);
    return ratio <= budget || loaded(load);
}

// Splits argv[first..] at "--" into the program's and the reference's
// command lines, each ended by a null pointer for exec. False, with a line
// on stderr, when either is missing.
inline bool splitCommands(int argc, char** argv, int first, std::vector<char*>& program, std::vector<char*>& reference)
{
    auto* into = &program;
    for (int i = first; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0 && into == &program) {
            into = &reference;
            continue;
        }
        into->push_back(argv[i]);
    }
    if (program.empty() || reference.empty()) {
        std::fprintf(stderr, "%s: a program and a reference, separated by --\n", argv[0]);
        return false;
    }
    program.push_back(nullptr);
    reference.push_back(nullptr);
    return true;
}

// Starts argv (null-ended) with its stderr thrown away, and its stdout too
// unless the write end of outPipe (a pipe's two ends) is to take it. The
// child's id, or -1 when it could not be forked.
inline pid_t spawn(const std::vector<char*>& argv, const int* outPipe = nullptr)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        if (outPipe) {
            ::dup2(outPipe[1], 1);
            ::close(outPipe[0]);
            ::close(outPipe[1]);
        } else if (devNull >= 0) {
            ::dup2(devNull, 1);
        }
        if (devNull >= 0)
            ::dup2(devNull, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

} // namespace pairs
