#include "printprogress.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

// How long a job may take before the box shows.
constexpr int kQuietMs = 400;

// Runs the event loop until `done`, or `untilMs` has passed (-1: no limit).
// `prepare`, when given, gets the loop before it runs, to end it early.
void turn(const std::function<bool()>& done, QEventLoop::ProcessEventsFlags flags, int untilMs = -1,
          const std::function<void(QEventLoop&)>& prepare = {})
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start();
    if (untilMs >= 0)
        QTimer::singleShot(untilMs, &loop, &QEventLoop::quit);
    if (prepare)
        prepare(loop);
    if (!done())
        loop.exec(flags);
}

} // namespace

void waitForPrintService(QWidget* parent, const QString& text, const std::function<bool()>& done,
                         const std::function<void()>& stop)
{
    turn(done, QEventLoop::ExcludeUserInputEvents, kQuietMs);
    if (done())
        return;

    QProgressDialog box(text, QCoreApplication::translate("PrintProgress", "Cancel"), 0, 0, parent);
    box.setObjectName(u"PrintProgress"_s);
    box.setWindowTitle(QCoreApplication::translate("PrintProgress", "Print"));
    box.setWindowModality(Qt::ApplicationModal);
    box.setAutoReset(false);
    box.setAutoClose(false);
    box.setMinimumDuration(0);
    bool stopped = false;
    turn(done, QEventLoop::AllEvents, -1, [&](QEventLoop& loop) {
        // The Cancel button, and Escape, which closes the box.
        auto cancel = [&] {
            if (stopped)
                return;
            stopped = true;
            stop();
            loop.quit();
        };
        QObject::connect(&box, &QProgressDialog::canceled, &loop, cancel);
        QObject::connect(&box, &QDialog::rejected, &loop, cancel);
        box.show();
    });
    // The job ends within a moment of the stop; no input meanwhile.
    if (stopped)
        turn(done, QEventLoop::ExcludeUserInputEvents);
}
