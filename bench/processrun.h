#pragma once

// What the benchmarks of om7tool over many files share: one whole run of a
// program with its time and peak memory, and the scratch folder they work
// in, made in the folder given (the build folder: a tmpfs /tmp would hold
// a million files in memory).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace processrun {

struct Outcome {
    double ms = 0;
    long peakKiB = 0;
};

// One run of `command` (the program first) in `cwd` (empty: here), its
// standard output into `out`; exits unless it ends with status `expected`.
inline Outcome runOnce(const std::vector<std::string>& command, const std::string& out = "/dev/null", int expected = 0,
                       const std::filesystem::path& cwd = {})
{
    std::vector<char*> argv;
    for (const std::string& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0 || (!cwd.empty() && ::chdir(cwd.c_str()) != 0))
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != expected) {
        std::string line;
        for (const std::string& a : command)
            line += (line.empty() ? "" : " ") + a;
        std::fprintf(stderr, "failed: %s\n", line.c_str());
        std::exit(1);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return {ms, usage.ru_maxrss};
}

// A new empty folder `stem`-XXXXXX in `dir`; exits when none can be made.
inline std::filesystem::path scratchFolder(const std::filesystem::path& dir, const std::string& stem)
{
    std::string pattern = (std::filesystem::absolute(dir) / (stem + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "cannot make a folder in %s\n", dir.c_str());
        std::exit(1);
    }
    return pattern;
}

} // namespace processrun
