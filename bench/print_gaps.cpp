// How long the window's event loop stays away during File/Print when the
// print service stops answering (SIGSTOP) at each stage: before the dialog,
// while the dialog is open (another queue picked then), while the job goes
// out, and while the job's unconfirmed end is looked up. The real window,
// the real print dialog and a print service of our own; every dialog and
// message box is answered as soon as it shows. The budget: no gap above
// 100 ms plus the loop's own turn, judged on a quiet machine only.
// Usage: bench_print_gaps [RUNS]
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPrintDialog>
#include <QTemporaryDir>
#include <QTimer>

#include "pairs.h"
#include "privatecups.h"
#include "qtdesktop.h"
#include "xrom7km.h"

namespace {

constexpr qint64 kBudgetMs = 150;

struct Stage {
    const char* name;
    const char* when; // none, before, dialog, job, lookup
};

// The longest time between two turns of the event loop while it runs.
class GapWatch : public QObject {
public:
    GapWatch()
    {
        connect(&timer_, &QTimer::timeout, this, [this] { longest_ = std::max(longest_, since_.restart()); });
        timer_.start(2);
        since_.start();
    }
    qint64 longest() { return std::max(longest_, since_.elapsed()); }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("OM7_CUPS_TIMEOUT_MS", "1500");
    QApplication app(argc, argv);
    PrivateCups cups;
    QString why;
    if (!cups.start(why) || !cups.addQueue(QStringLiteral("q")) || !cups.addQueue(QStringLiteral("other"))) {
        std::printf("print gaps: UNJUDGED (no print service of our own: %s)\n", qPrintable(why));
        return 0;
    }
    QtDesktop desktop;
    TMainForm form(desktop);
    form.show();

    const Stage stages[] = {{"service answering", "none"},
                            {"stopped before the dialog", "before"},
                            {"stopped while the dialog is open", "dialog"},
                            {"stopped while the job goes out", "job"},
                            {"stopped while the job's end is looked up", "lookup"}};
    std::printf("%-44s %10s %10s  (%d runs, budget %lld ms)\n", "stage", "median ms", "longest ms", runs,
                static_cast<long long>(kBudgetMs));
    bool held = true;
    for (const Stage& stage : stages) {
        const QByteArray when = stage.when;
        std::vector<qint64> gaps;
        for (int run = 0; run < runs; ++run) {
            cups.resume();
            QTemporaryDir hold;
            if (when == "lookup")
                qputenv("OM7_CUPS_HOLD", (QStringLiteral("finish:") + hold.path()).toUtf8());
            else
                qunsetenv("OM7_CUPS_HOLD");
            if (when == "before")
                cups.pause();
            // Answers every box as soon as it shows; the stage's stop comes
            // at its moment.
            QTimer answer;
            bool paused = when == "before";
            QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
                if (when == "lookup" && !paused && QFile::exists(hold.filePath(QStringLiteral("held")))) {
                    cups.pause();
                    paused = true;
                    QFile(hold.filePath(QStringLiteral("go"))).open(QIODevice::WriteOnly);
                }
                QWidget* modal = QApplication::activeModalWidget();
                if (auto* dialog = qobject_cast<QPrintDialog*>(modal); dialog && dialog->isVisible()) {
                    if (when == "dialog") {
                        cups.pause();
                        paused = true;
                        // Qt asks the service about the queue picked.
                        if (auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers")))
                            printers->setCurrentIndex(printers->findText(QStringLiteral("other")));
                    }
                    if (when == "job") {
                        cups.pause();
                        paused = true;
                    }
                    dialog->accept();
                } else if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->isVisible()) {
                    box->accept();
                }
            });
            answer.start(5);
            GapWatch watch;
            form.findChild<QAction*>(QStringLiteral("Print1"))->trigger();
            gaps.push_back(watch.longest());
            answer.stop();
            cups.resume();
        }
        std::sort(gaps.begin(), gaps.end());
        const qint64 longest = gaps.back();
        // A loaded machine keeps the loop from its turn: a miss there says
        // little.
        const double load = pairs::loadAverage();
        const bool within = longest <= kBudgetMs;
        std::printf("%-44s %10lld %10lld  %s [load %.2f]\n", stage.name, static_cast<long long>(gaps[gaps.size() / 2]),
                    static_cast<long long>(longest),
                    within                ? "holds"
                    : pairs::loaded(load) ? "UNJUDGED (machine loaded)"
                                          : "MISSED",
                    load);
        held = held && (within || pairs::loaded(load));
    }
    return held ? 0 : 1;
}
