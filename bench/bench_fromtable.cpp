// om7tool from-table against the physical references (sync_reference.c):
// tables of 1,000, 10,000 and 100,000 rows of every setting written into an
// empty folder, each run a whole process, with its peak memory. Budgets: at
// 10,000 rows at most 0.4 times the reference that syncs each file; at
// 100,000 rows at most 1.3 times the one that syncs once, and 64 MiB; a
// table of short rows of up to 256 MB checked in 64 MiB.
//   bench_fromtable OM7TOOL REFERENCE [DIR]
// The files go into a new folder in DIR (default /tmp). In memory (tmpfs,
// which /tmp is on Debian 13) a sync costs nothing, so there the budgets
// cannot be judged.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <linux/magic.h>
#include <sys/vfs.h>

#include "pairs.h"
#include "processrun.h"

namespace {

namespace fs = std::filesystem;

using processrun::Outcome;
using processrun::runOnce;

// The median of `runs`, each into a fresh empty folder.
Outcome measure(int runs, const fs::path& folder, const std::vector<std::string>& command)
{
    std::vector<double> times;
    long peak = 0;
    for (int i = 0; i < runs; ++i) {
        fs::remove_all(folder);
        fs::create_directory(folder);
        const Outcome o = runOnce(command);
        times.push_back(o.ms);
        peak = std::max(peak, o.peakKiB);
    }
    fs::remove_all(folder);
    return {pairs::median(times), peak};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: bench_fromtable OM7TOOL REFERENCE [DIR]\n");
        return 2;
    }
    const std::string tool = fs::absolute(argv[1]);
    const std::string reference = fs::absolute(argv[2]);
    const fs::path scratch = processrun::scratchFolder(argc == 4 ? argv[3] : "/tmp", "om7-fromtable");
    struct statfs where {};
    const bool inMemory = ::statfs(scratch.c_str(), &where) == 0 && where.f_type == TMPFS_MAGIC;
    const fs::path out = scratch / "out";

    // A row of every setting, as om7tool table writes it, under many names.
    runOnce({tool, "defaults", "-o", (scratch / "d.OM7").string()});
    runOnce({tool, "table", (scratch / "d.OM7").string()}, (scratch / "one.csv").string());
    std::string header, row;
    {
        FILE* f = std::fopen((scratch / "one.csv").c_str(), "r");
        char line[16384];
        if (!f || !std::fgets(line, sizeof line, f))
            return 1;
        header = line;
        if (!std::fgets(line, sizeof line, f))
            return 1;
        row = std::string(line).substr(std::string(line).find(','));
        std::fclose(f);
    }

    const double loadBefore = pairs::loadAverage();
    bool ok = true;
    std::printf("  %-8s %12s %12s %12s %8s %8s %12s\n", "rows", "from-table", "sync each", "sync once", "/each",
                "/once", "peak memory");
    for (const int rows : {1000, 10000, 100000}) {
        const fs::path table = scratch / ("t" + std::to_string(rows) + ".csv");
        {
            FILE* f = std::fopen(table.c_str(), "w");
            std::fputs(header.c_str(), f);
            for (int i = 0; i < rows; ++i)
                std::fprintf(f, "m%06d.OM7%s", i, row.c_str());
            std::fclose(f);
        }
        const int runs = rows < 100000 ? 3 : 1;
        const Outcome program = measure(runs, out, {tool, "from-table", table.string(), "-d", out.string()});
        const Outcome once = measure(runs, out, {reference, "once", out.string(), std::to_string(rows)});
        // A sync for each file costs seconds per thousand: one run, and none
        // at 100,000 rows (minutes).
        const Outcome each =
            rows < 100000 ? measure(1, out, {reference, "each", out.string(), std::to_string(rows)}) : Outcome{};
        std::printf("  %-8d %9.0f ms", rows, program.ms);
        if (each.ms > 0)
            std::printf(" %9.0f ms", each.ms);
        else
            std::printf(" %12s", "-");
        std::printf(" %9.0f ms", once.ms);
        if (each.ms > 0)
            std::printf(" %8.2f", program.ms / each.ms);
        else
            std::printf(" %8s", "-");
        std::printf(" %8.2f %8.1f MiB\n", program.ms / once.ms, static_cast<double>(program.peakKiB) / 1024);
        // The budgets were set where a sync costs what a disk takes.
        const auto judge = [&](const char* what, double reference, double budget) {
            if (!inMemory)
                return pairs::verdict(what, program.ms, reference, "ms", budget, loadBefore);
            std::printf("  %-34s program %.1f ms, reference %.1f ms, ratio %.2f (budget %.2f): UNJUDGED (folder "
                        "in memory, where a sync costs nothing) [%s]\n",
                        what, program.ms, reference, program.ms / reference, budget, scratch.parent_path().c_str());
            return true;
        };
        if (rows == 10000)
            ok &= judge("from-table 10,000 rows / sync each", each.ms, 0.4);
        if (rows == 100000)
            ok &= judge("from-table 100,000 rows / sync once", once.ms, 1.3);
        if (rows == 100000) {
            const double mib = static_cast<double>(program.peakKiB) / 1024;
            const bool fits = mib <= 64;
            std::printf("  %-34s %.1f MiB (budget 64 MiB): %s\n", "from-table 100,000 rows, peak memory", mib,
                        fits ? "holds" : "MISSED");
            ok &= fits;
        }
        fs::remove(table);
    }

    // Tables of short rows, checked to their last row, which is bad: all the
    // memory a table takes before the first file is written. 256 MB is the
    // largest table from-table reads.
    for (const std::size_t megabytes : {65, 255}) {
        const fs::path table = scratch / "short.csv";
        std::size_t rows = 0;
        {
            FILE* f = std::fopen(table.c_str(), "w");
            std::fputs("file,Hz50\n", f);
            for (long size = 10; static_cast<std::size_t>(size) < (megabytes << 20) - 32; ++rows)
                size += std::fprintf(f, "m%07zu.OM7,true\n", rows);
            std::fputs("last.OM7,maybe\n", f);
            std::fclose(f);
        }
        fs::create_directory(out);
        const Outcome o = runOnce({tool, "from-table", table.string(), "-d", out.string()}, "/dev/null", 1);
        const double mib = static_cast<double>(o.peakKiB) / 1024;
        std::printf("  %-34s %zu rows, %.1f s, %.1f MiB (budget 64 MiB): %s\n",
                    ("from-table of " + std::to_string(megabytes) + " MB of short rows").c_str(), rows, o.ms / 1000,
                    mib, mib <= 64 ? "holds" : "MISSED");
        ok &= mib <= 64;
        fs::remove_all(out);
        fs::remove(table);
    }
    fs::remove_all(scratch);
    return ok ? 0 : 1;
}
