// om7tool table and sheet of a folder of 1,000 to 1,000,000 files against
// plain C that reads the same files and writes the same output
// (fleet_reference.c), interleaved in pairs, each a whole process with its
// output to /dev/null. Budgets at the largest fleet the disk allows (a
// million files where there is room): at most 1.5 times the reference, at
// most 64 MiB, and the time per file growing from 10,000 files no faster
// than the reference's.
//   bench_fleetscale OM7TOOL REFERENCE DIR
// The fleets go into a new folder in DIR (the build folder) and are removed
// at the end.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "catalogue.h"
#include "filelayout.h"
#include "pairs.h"
#include "processrun.h"

namespace {

namespace fs = std::filesystem;

using processrun::Outcome;
using processrun::runOnce;

struct Pair {
    Outcome program;
    Outcome reference;
};

// Medians of `runs` interleaved pairs; the highest peak of each.
Pair pairsOf(int runs, const fs::path& cwd, const std::vector<std::string>& program,
             const std::vector<std::string>& reference)
{
    std::vector<double> p, r;
    Pair pair;
    for (int i = 0; i < runs; ++i) {
        const Outcome a = runOnce(program, "/dev/null", 0, cwd);
        const Outcome b = runOnce(reference, "/dev/null", 0, cwd);
        p.push_back(a.ms);
        r.push_back(b.ms);
        pair.program.peakKiB = std::max(pair.program.peakKiB, a.peakKiB);
        pair.reference.peakKiB = std::max(pair.reference.peakKiB, b.peakKiB);
    }
    pair.program.ms = pairs::median(p);
    pair.reference.ms = pairs::median(r);
    return pair;
}

// N files of random settings, every index in its list.
void makeFleet(const fs::path& dir, int count)
{
    fs::create_directories(dir);
    std::mt19937 random(static_cast<unsigned>(count));
    const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < count; ++i) {
        Configuration c;
        LoadDefaults(c);
        for (const Setting& s : settings()) {
            if (s.list)
                s.indexIn(c) = static_cast<std::int16_t>(random() % static_cast<unsigned>(choiceCount(*s.list)));
            else
                s.flagIn(c) = static_cast<std::uint8_t>(random() % 2);
        }
        const SettingsBytes bytes = encodeSettingsFile(c);
        char name[32];
        std::snprintf(name, sizeof name, "meter%07d.OM7", i);
        const int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != 76 || ::close(fd) != 0) {
            std::fprintf(stderr, "cannot write the fleet in %s\n", dir.c_str());
            std::exit(1);
        }
    }
    ::close(folder);
}

std::string csvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char ch : text) {
        if (ch == '"')
            quoted += '"';
        quoted += ch;
    }
    return quoted + '"';
}

// The reference's lookup table: the header, then per setting its offset,
// width and every value's text as table prints it (an item that repeats an
// earlier item's text as #N).
void writeTexts(const fs::path& path)
{
    std::string text = "file";
    for (const Setting& s : settings())
        text += "," + std::string(s.name);
    text += '\n';
    for (const Setting& s : settings()) {
        if (!s.list) {
            text += std::to_string(s.fileOffset) + " 1 2\nfalse\ntrue\n";
            continue;
        }
        const auto& items = choiceItems(*s.list);
        text += std::to_string(s.fileOffset) + " 2 " + std::to_string(items.size()) + '\n';
        for (std::size_t i = 0; i < items.size(); ++i) {
            const bool first = std::find(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(i), items[i]) ==
                               items.begin() + static_cast<std::ptrdiff_t>(i);
            text += (first ? csvField(items[i]) : "#" + std::to_string(i)) + '\n';
        }
    }
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

std::string contents(const fs::path& path)
{
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char chunk[65536];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
            text.append(chunk, n);
        std::fclose(f);
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_fleetscale OM7TOOL REFERENCE DIR\n");
        return 2;
    }
    const std::string tool = fs::absolute(argv[1]);
    const std::string reference = fs::absolute(argv[2]);
    const fs::path scratch = processrun::scratchFolder(argv[3], "om7-fleetscale");
    const fs::path texts = scratch / "texts";
    writeTexts(texts);

    // A million files take about 4 GiB of blocks and a million inodes; the
    // sizes that do not fit are said, and the budgets judged at the largest
    // that does.
    std::vector<int> sizes;
    for (const int n : {1000, 10000, 100000, 1000000}) {
        struct statvfs disk {};
        const bool room = ::statvfs(scratch.c_str(), &disk) == 0 &&
                          static_cast<double>(disk.f_bavail) * disk.f_frsize > 2.0 * n * 8192 &&
                          (disk.f_files == 0 || disk.f_favail > 2ul * static_cast<unsigned long>(n));
        if (room) {
            sizes.push_back(n);
        } else {
            std::printf("  %d files: UNJUDGED (not room enough in %s: %.1f GiB, %lu inodes free) [%s]\n", n,
                        scratch.parent_path().c_str(), static_cast<double>(disk.f_bavail) * disk.f_frsize / (1 << 30),
                        static_cast<unsigned long>(disk.f_favail), scratch.c_str());
        }
    }

    const double loadBefore = pairs::loadAverage();
    bool ok = true;
    struct Row {
        int files;
        Pair table, sheet;
    };
    std::vector<Row> rows;
    std::printf("  %-9s %-6s %11s %11s %7s %9s %11s %11s\n", "files", "", "om7tool", "C", "ratio", "us a file", "peak",
                "C peak");
    for (const int n : sizes) {
        const std::string name = "f" + std::to_string(n);
        const fs::path fleet = scratch / name;
        makeFleet(fleet, n);
        if (n == sizes.front()) {
            // The reference prints what om7tool prints, byte for byte.
            runOnce({tool, "table", name}, (scratch / "p.csv").string(), 0, scratch);
            runOnce({reference, "table", name, texts.string()}, (scratch / "r.csv").string(), 0, scratch);
            if (contents(scratch / "p.csv") != contents(scratch / "r.csv")) {
                std::printf("  the reference's table differs from om7tool's: FAILED\n");
                ok = false;
            }
        }
        const fs::path sample = scratch / "sheet.txt";
        runOnce({tool, "sheet", (fleet / "meter0000000.OM7").string()}, sample.string(), 0, scratch);
        const int runs = n < 1000000 ? 5 : 3;
        Row row{n, pairsOf(runs, scratch, {tool, "table", name}, {reference, "table", name, texts.string()}),
                pairsOf(runs, scratch, {tool, "sheet", name}, {reference, "sheet", name, sample.string()})};
        for (const auto& [what, pair] : {std::pair{"table", row.table}, std::pair{"sheet", row.sheet}})
            std::printf("  %-9d %-6s %8.1f ms %8.1f ms %7.2f %9.2f %7.1f MiB %7.1f MiB\n", n, what, pair.program.ms,
                        pair.reference.ms, pair.program.ms / pair.reference.ms, pair.program.ms * 1000 / n,
                        static_cast<double>(pair.program.peakKiB) / 1024,
                        static_cast<double>(pair.reference.peakKiB) / 1024);
        rows.push_back(row);
        fs::remove_all(fleet);
    }
    fs::remove_all(scratch);

    const Row& largest = rows.back();
    const Row* tenThousand = nullptr;
    for (const Row& row : rows)
        tenThousand = row.files == 10000 ? &row : tenThousand;
    for (const auto& [what, pick] : {std::pair{"table", &Row::table}, std::pair{"sheet", &Row::sheet}}) {
        const Pair& at = largest.*pick;
        const std::string label = std::string(what) + ", " + std::to_string(largest.files) + " files";
        ok &= pairs::verdict((label + " / C").c_str(), at.program.ms, at.reference.ms, "ms", 1.5, loadBefore);
        const double mib = static_cast<double>(at.program.peakKiB) / 1024;
        std::printf("  %-34s %.1f MiB (budget 64 MiB): %s\n", (label + ", peak memory").c_str(), mib,
                    mib <= 64 ? "holds" : "MISSED");
        ok &= mib <= 64;
        if (tenThousand && largest.files > 10000) {
            // Per file, against 10,000 files, as the reference grows.
            const Pair& small = tenThousand->*pick;
            const double growth = (at.program.ms / largest.files) / (small.program.ms / 10000);
            const double referenceGrowth = (at.reference.ms / largest.files) / (small.reference.ms / 10000);
            ok &= pairs::verdict((std::string(what) + ", growth a file from 10,000").c_str(), growth, referenceGrowth,
                                 "x", 1.5, loadBefore);
        }
    }
    return ok ? 0 : 1;
}
