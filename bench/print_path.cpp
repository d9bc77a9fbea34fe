// File/Print as the user meets it, in the program's own start: from the
// click on Print, through the real print dialog (accepted as soon as it is
// painted, "Print to File (PDF)"), the sheet, to the completion message
// painted. Each run is a fresh process, so every first-time cost of a run
// (icon look-ups, fonts, the print module and Qt's print support, which the
// program loads on the first print) is in the figure; median of the runs.
// The print dialog is known by its class name, so that this program links
// no print support of its own.
// Usage: bench_print_path RUNS TODAY_MS [BEFORE]
//          TODAY_MS: the figure to hold; BEFORE: the same benchmark built from
//          the code before a change, run interleaved with this one instead
//        bench_print_path --once          (one run; prints "print MS")
//        bench_print_path --prompt        (one run of File/New instead, to its
//          save prompt painted, the run's first message box; prints
//          "prompt MS")
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include "pairs.h"
#include "program.h"
#include "xrom7km.h"

namespace {

using Clock = std::chrono::steady_clock;

// Watches the dialogs of the run: the print dialog is accepted once it has
// been painted; the completion message, once painted, ends the run.
class PrintProbe : public QObject {
public:
    Clock::time_point clicked;

    void watchExpose(QWidget* widget)
    {
        widget->winId();
        widget->windowHandle()->installEventFilter(this);
        widgets_[widget->windowHandle()] = widget;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && (widget->inherits("QPrintDialog") || qobject_cast<QMessageBox*>(widget)))
                watchExpose(widget);
            return false;
        }
        if (event->type() != QEvent::Expose || !widgets_.contains(watched))
            return false;
        QWidget* widget = widgets_.take(watched);
        watched->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event); // paints the frame
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && widget->inherits("QPrintDialog")) {
            QTimer::singleShot(0, dialog, &QDialog::accept);
        } else if (auto* box = qobject_cast<QMessageBox*>(widget)) {
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - clicked).count();
            const bool prompt = box->text() == QLatin1String("Save configuration?");
            const bool completed = prompt || box->text().contains(QLatin1String("completed"));
            std::printf(prompt ? "prompt %.3f\n" : completed ? "print %.3f\n" : "failed %.3f\n", ms);
            std::fflush(stdout);
            QCoreApplication::exit(completed ? 0 : 1);
        } else {
            onMainWindowShown();
        }
        return true;
    }

    std::function<void()> onMainWindowShown;

private:
    QHash<QObject*, QWidget*> widgets_;
};

int once(int argc, char** argv, const char* command)
{
    // The dialog offers print.pdf in the home folder: a fresh one per run,
    // so no earlier file asks to be replaced.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", QFile::encodeName(home.path()));
    QDir::setCurrent(home.path());
    QApplication app(argc, argv);
    PrintProbe probe;
    app.installEventFilter(&probe);
    return runProgram(app, {}, [&](TMainForm& window) {
        probe.watchExpose(&window);
        probe.onMainWindowShown = [&window, &probe, command] {
            QTimer::singleShot(0, &window, [&window, &probe, command] {
                probe.clicked = Clock::now();
                window.findChild<QAction*>(QString::fromLatin1(command))->trigger();
            });
        };
    });
}

double runChild(const char* self)
{
    int out[2];
    if (::pipe(out) != 0)
        return -1;
    const pid_t pid = pairs::spawn({const_cast<char*>(self), const_cast<char*>("--once"), nullptr}, out);
    ::close(out[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    double ms = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::sscanf(text.c_str(), "print %lf", &ms) != 1)
        return -1;
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--once") == 0)
        return once(argc, argv, "Print1");
    if (argc > 1 && std::strcmp(argv[1], "--prompt") == 0)
        return once(argc, argv, "New1");
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS TODAY_MS [BEFORE] | --once | --prompt\n", argv[0]);
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    const double today = std::atof(argv[2]);
    const char* before = argc > 3 ? argv[3] : nullptr;
    const double load = pairs::loadAverage();
    runChild("/proc/self/exe");
    if (before)
        runChild(before);
    std::vector<double> ms, beforeMs;
    for (int i = 0; i < runs; ++i) {
        const double m = runChild("/proc/self/exe");
        const double b = before ? runChild(before) : today;
        if (m < 0 || b < 0) {
            std::fprintf(stderr, "%s: a run did not end in the completion message\n", argv[0]);
            return 1;
        }
        ms.push_back(m);
        beforeMs.push_back(b);
    }
    std::printf("File/Print, click to the completion message painted, median of %d runs (a process each)%s\n", runs,
                before ? ", interleaved with the build before" : "");
    return pairs::verdict(before ? "against the build before:" : "against the figure before:", pairs::median(ms),
                          pairs::median(beforeMs), "ms", 1.0, load)
               ? 0
               : 1;
}
