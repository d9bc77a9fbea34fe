// Fleets of meters as a utility has them, run as a user runs them:
// - om7tool table over 1,000, 10,000 and 100,000 files, through the folder
//   and through --files-from - (the list on standard input): time, peak
//   memory, and the two tables byte for byte the same, with one header row;
// - om7tool from-table of 100, 1,000 and 10,000 rows;
// - om7tool pdf of 100 to 100,000 files (the folder), at most 64 MiB.
// The time per file must not grow with N (the work is linear), and memory
// grows by the names only: at most 64 MiB at 100,000 files.
//   bench_fleet [OM7TOOL]      (default: om7tool beside this program)
//   bench_fleet --make DIR N   N files of random settings in DIR, the fleet
//                              the benchmarks use, for measuring by hand
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "catalogue.h"
#include "filelayout.h"
#include "pairs.h"

namespace {

QString g_tool;

struct Run {
    double ms = -1;
    double peakMiB = 0;
};

// One run of om7tool in `dir`, standard input from `in` and standard
// output into `out` (files; empty: /dev/null). Exits on failure.
Run runTool(const QString& dir, const QStringList& args, const QString& in = {}, const QString& out = {})
{
    std::vector<std::string> words{g_tool.toStdString()};
    for (const QString& a : args)
        words.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const std::string cwd = QFile::encodeName(dir).toStdString();
    const std::string input = in.isEmpty() ? std::string("/dev/null") : QFile::encodeName(in).toStdString();
    const std::string output = out.isEmpty() ? std::string("/dev/null") : QFile::encodeName(out).toStdString();

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int i = ::open(input.c_str(), O_RDONLY);
        const int o = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (i < 0 || o < 0 || ::dup2(i, 0) < 0 || ::dup2(o, 1) < 0 || ::chdir(cwd.c_str()) != 0)
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "om7tool %s failed in %s\n", qPrintable(args.join(u' ')), qPrintable(dir));
        std::exit(1);
    }
    Run r;
    r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    r.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return r;
}

// The best time of `runs` (the tool's own cost, not the machine's other
// work), with the highest peak memory seen.
Run best(int runs, const QString& dir, const QStringList& args, const QString& in = {}, const QString& out = {})
{
    Run b;
    for (int i = 0; i < runs; ++i) {
        const Run r = runTool(dir, args, in, out);
        b.ms = b.ms < 0 ? r.ms : std::min(b.ms, r.ms);
        b.peakMiB = std::max(b.peakMiB, r.peakMiB);
    }
    return b;
}

// N files of random settings, named as a fleet would be; the list of their
// names, one a line, as `prefix`NAME.
QString makeFleet(const QString& dir, int count, const QString& prefix = {})
{
    QDir().mkpath(dir);
    QRandomGenerator random(static_cast<quint32>(count));
    QString list;
    for (int i = 0; i < count; ++i) {
        Configuration c;
        LoadDefaults(c);
        for (const Setting& s : settings()) {
            if (s.list)
                s.indexIn(c) = static_cast<std::int16_t>(random.bounded(choiceCount(*s.list)));
            else
                s.flagIn(c) = static_cast<std::uint8_t>(random.bounded(2));
        }
        const SettingsBytes bytes = encodeSettingsFile(c);
        const QString name = QStringLiteral("meter%1.OM7").arg(i, 6, 10, QLatin1Char('0'));
        QFile f(dir + u'/' + name);
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) != 76) {
            std::fprintf(stderr, "cannot write the fleet in %s\n", qPrintable(dir));
            std::exit(1);
        }
        list += prefix + name + u'\n';
    }
    return list;
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Per file, from the growth between the sizes: the start-up of the process
// drops out of the difference.
double perFileUs(double msA, int a, double msB, int b)
{
    return (msB - msA) * 1000 / (b - a);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--make") {
        makeFleet(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
        return 0;
    }
    g_tool = QFileInfo(argc > 1 ? QString::fromLocal8Bit(argv[1])
                                : QCoreApplication::applicationDirPath() + QStringLiteral("/om7tool"))
                 .absoluteFilePath();
    // In the build folder (bin/..): the fleets and a PDF of 100,000 sheets
    // (about 600 MB) would live in memory where /tmp does.
    QTemporaryDir tmp(QCoreApplication::applicationDirPath() + QStringLiteral("/../om7-fleet-XXXXXX"));
    if (!tmp.isValid())
        return 1;
    const QString top = tmp.path();
    const double loadBefore = pairs::loadAverage();
    bool ok = true;

    struct Table {
        int files;
        Run folder;
        Run list;
    };
    std::vector<Table> tables;
    std::printf("  %-28s %22s %22s\n", "table", "FOLDER", "--files-from -");
    for (const int n : {1000, 10000, 100000}) {
        const QString name = QStringLiteral("fleet%1").arg(n);
        QFile list(tmp.filePath(name + QStringLiteral(".txt")));
        if (!list.open(QIODevice::WriteOnly) || list.write(makeFleet(tmp.filePath(name), n, name + u'/').toUtf8()) < 0)
            return 1;
        list.close();
        const int runs = n < 100000 ? 3 : 2;
        const QString byFolder = tmp.filePath(name + QStringLiteral("-folder.csv"));
        const QString byList = tmp.filePath(name + QStringLiteral("-list.csv"));
        Table t{n, best(runs, top, {QStringLiteral("table"), name}, {}, byFolder),
                best(runs, top, {QStringLiteral("table"), QStringLiteral("--files-from"), QStringLiteral("-")},
                     list.fileName(), byList)};
        std::printf("  %-28s %10.1f ms %6.1f MiB %10.1f ms %6.1f MiB\n", qPrintable(QStringLiteral("%1 files").arg(n)),
                    t.folder.ms, t.folder.peakMiB, t.list.ms, t.list.peakMiB);
        const QByteArray table = contents(byFolder);
        const bool same = !table.isEmpty() && table == contents(byList);
        const bool oneHeader =
            table.count("\r\nfile,") == 0 && table.startsWith("file,") && table.count("\r\n") == n + 1;
        if (!same || !oneHeader) {
            std::printf("  %d files: the two tables differ, or not one header and a row a file: FAILED\n", n);
            ok = false;
        }
        tables.push_back(t);
        QFile::remove(byFolder);
        QFile::remove(byList);
    }
    const double before = perFileUs(tables[0].folder.ms, 1000, tables[1].folder.ms, 10000);
    const double after = perFileUs(tables[1].folder.ms, 10000, tables[2].folder.ms, 100000);
    ok &= pairs::verdict("table, us a file, 10k-100k vs 1k-10k", after, before, "us", 2.0, loadBefore);
    const double peak = std::max(tables[2].folder.peakMiB, tables[2].list.peakMiB);
    ok &= pairs::verdict("table of 100,000: peak vs 64 MiB", peak, 64.0, "MiB", 1.0, 0);

    // from-table: every file written safely (synced, then renamed).
    std::vector<double> fromTable;
    for (const int n : {100, 1000, 10000}) {
        const QString fleet = tmp.filePath(QStringLiteral("rows%1").arg(n));
        makeFleet(fleet, n);
        const QString csv = tmp.filePath(QStringLiteral("rows%1.csv").arg(n));
        runTool(fleet, {QStringLiteral("table"), QStringLiteral(".")}, {}, csv);
        const QString out = tmp.filePath(QStringLiteral("out%1").arg(n));
        QDir().mkpath(out);
        fromTable.push_back(best(n < 10000 ? 3 : 2, out, {QStringLiteral("from-table"), csv}).ms);
        std::printf("  %-28s %10.1f ms %8.1f us a row\n", qPrintable(QStringLiteral("from-table, %1 rows").arg(n)),
                    fromTable.back(), fromTable.back() * 1000 / n);
    }
    ok &= pairs::verdict("from-table, us a row, 1k-10k vs 100-1k", perFileUs(fromTable[1], 1000, fromTable[2], 10000),
                         perFileUs(fromTable[0], 100, fromTable[1], 1000), "us", 2.0, loadBefore);

    // pdf of the folder, on A4 so that no print service is asked. The PDF
    // goes into its file as it is made: memory does not grow with the files.
    std::vector<Run> pdfs;
    for (const int n : {100, 1000, 10000, 100000}) {
        const QString fleet = tmp.filePath(QStringLiteral("fleet%1").arg(n));
        if (!QFileInfo::exists(fleet))
            makeFleet(fleet, n);
        const QString pdf = tmp.filePath(QStringLiteral("sheets%1.pdf").arg(n));
        pdfs.push_back(best(n < 1000 ? 3 : 1, top,
                            {QStringLiteral("pdf"), fleet, QStringLiteral("-o"), pdf, QStringLiteral("--paper"),
                             QStringLiteral("A4")}));
        std::printf("  %-28s %10.1f ms %6.1f MiB %8.2f ms a file, %lld kB\n",
                    qPrintable(QStringLiteral("pdf, %1 files").arg(n)), pdfs.back().ms, pdfs.back().peakMiB,
                    pdfs.back().ms / n, static_cast<long long>(QFileInfo(pdf).size() / 1000));
        QFile::remove(pdf);
    }
    ok &= pairs::verdict("pdf, ms a file, 1,000 vs 100", pdfs[1].ms / 1000, pdfs[0].ms / 100, "ms", 2.0, loadBefore);
    ok &= pairs::verdict("pdf of 100,000: peak vs 64 MiB", pdfs[3].peakMiB, 64.0, "MiB", 1.0, 0);
    return ok ? 0 : 1;
}
