// A fleet of meters as one table: om7tool table over N settings files and
// om7tool from-table of an N-row table, for N from 100 to 10,000, run as a
// user runs them. The time per file should not grow with N: each file costs
// the same, so the work is linear.
//   bench_fleet [OM7TOOL]   (default: om7tool beside this program)
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "catalogue.h"
#include "filelayout.h"
#include "pairs.h"

namespace {

QString g_tool;

// Milliseconds of one run of om7tool in `dir`; the best of `runs`, since
// what we want is the tool's own cost, not the machine's other work.
double bestMillis(int runs, const QString& dir, const QStringList& args, const QString& stdoutFile = {})
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.setWorkingDirectory(dir);
        if (!stdoutFile.isEmpty())
            p.setStandardOutputFile(stdoutFile);
        QElapsedTimer timer;
        timer.start();
        p.start(g_tool, args);
        if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fprintf(stderr, "om7tool %s failed: %s\n", qPrintable(args.value(0)),
                         p.readAllStandardError().constData());
            std::exit(1);
        }
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

// N files of random settings, named as a fleet would be.
QStringList makeFleet(const QString& dir, int count)
{
    QRandomGenerator random(static_cast<quint32>(count));
    QStringList names;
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
        const QString name = QStringLiteral("meter%1.OM7").arg(i, 5, 10, QLatin1Char('0'));
        QFile f(dir + u'/' + name);
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) != 76) {
            std::fprintf(stderr, "cannot write the fleet in %s\n", qPrintable(dir));
            std::exit(1);
        }
        names << name;
    }
    return names;
}

struct Figures {
    int files;
    double tableMs;
    double fromTableMs;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Absolute: every run starts in the fleet's folder.
    g_tool = QFileInfo(argc > 1 ? QString::fromLocal8Bit(argv[1])
                                : QCoreApplication::applicationDirPath() + QStringLiteral("/om7tool"))
                 .absoluteFilePath();
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return 1;

    const double loadBefore = pairs::loadAverage();
    std::vector<Figures> figures;
    for (const int n : {100, 1000, 10000}) {
        const QString fleet = tmp.filePath(QStringLiteral("fleet%1").arg(n));
        const QString out = tmp.filePath(QStringLiteral("out%1").arg(n));
        QDir().mkpath(fleet);
        QDir().mkpath(out);
        const QStringList names = makeFleet(fleet, n);
        const QString csv = tmp.filePath(QStringLiteral("fleet%1.csv").arg(n));
        const int runs = n < 10000 ? 5 : 3;
        const double table = bestMillis(runs, fleet, QStringList{QStringLiteral("table")} + names, csv);
        const double fromTable = bestMillis(runs, out, {QStringLiteral("from-table"), csv});
        figures.push_back({n, table, fromTable});
    }

    std::printf("  %-30s %12s %14s\n", "", "total", "per file");
    for (const Figures& f : figures) {
        std::printf("  %-30s %9.1f ms %11.1f us\n", qPrintable(QStringLiteral("table over %1 files").arg(f.files)),
                    f.tableMs, f.tableMs * 1000 / f.files);
        std::printf("  %-30s %9.1f ms %11.1f us\n", qPrintable(QStringLiteral("from-table of %1 rows").arg(f.files)),
                    f.fromTableMs, f.fromTableMs * 1000 / f.files);
    }

    // Linear: a file costs the same in the last decade (1,000 to 10,000) as
    // in the one before (100 to 1,000). The start-up of the process, which the
    // time per file at 100 still carries, drops out of the difference.
    bool ok = true;
    auto growth = [&](const char* what, double Figures::*ms) {
        const Figures& a = figures[0];
        const Figures& b = figures[1];
        const Figures& c = figures[2];
        const double before = (b.*ms - a.*ms) * 1000 / (b.files - a.files);
        const double after = (c.*ms - b.*ms) * 1000 / (c.files - b.files);
        ok &= pairs::verdict(what, after, before, "us", 2.0, loadBefore);
    };
    growth("table, us a file, 1k-10k vs 100-1k", &Figures::tableMs);
    growth("from-table, same", &Figures::fromTableMs);
    return ok ? 0 : 1;
}
