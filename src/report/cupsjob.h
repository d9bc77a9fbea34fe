#pragma once

#include <optional>
#include <sys/types.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMarginsF>
#include <QPageSize>
#include <QPair>
#include <QString>
#include <QStringList>

// Everything of ours that talks to the print service runs in xrom7k-cups,
// a child process (cupsservice.cpp), never in the program itself: the
// program waits for the child's lines with a deadline of its own, and kills
// it when the deadline passes or the user cancels.

// How long the print service may take over one step (a connection, a
// request) before the child is killed: OM7_CUPS_TIMEOUT_MS milliseconds
// when set (tests make it short), else 10 s.
int cupsTimeoutMs();

// What a wait on the print service ended with, when it did not get an
// answer. The texts are what the user reads.
inline const QString kServiceSilent = QStringLiteral("The print service does not answer");
inline const QString kServiceUnreachable = QStringLiteral("cannot reach the print service");

// One run of xrom7k-cups: its lines as they come, each split at its tabs.
// A run that says nothing for `stepMs` is killed (stepMs 0: never).
class CupsChild {
public:
    CupsChild() = default;
    ~CupsChild();
    CupsChild(const CupsChild&) = delete;
    CupsChild& operator=(const CupsChild&) = delete;

    // Starts the child with `args` and `input` on its standard input; false,
    // with startError() saying why, when it cannot run.
    bool start(const QStringList& args, int stepMs, const QByteArray& input = {});
    // Reads what the child said, waiting at most `waitMs` for it; true once
    // the run is over (ended, killed or never started).
    bool pump(int waitMs);
    // Runs until the end.
    void finish();
    // Kills the run now.
    void stop();

    bool running() const { return pid_ > 0; }
    // Killed because it said nothing for its deadline.
    bool silent() const { return silent_; }
    bool stopped() const { return stopped_; }
    const QString& startError() const { return startError_; }
    const QList<QStringList>& lines() const { return lines_; }
    // The first line that starts with `word`, without the word; nothing
    // when there is none.
    std::optional<QStringList> line(const QString& word) const;
    // What the last "step" line named.
    const QString& step() const { return step_; }
    // The standard output, for the relay: the caller reads it itself.
    int outputFd() const { return out_; }
    // Writes a line to the child's standard input (the relay's).
    void tell(const QByteArray& line);

    // Why the service could not do what was asked, when the reason was the
    // service's (no connection, silence, gone): for the user; else empty.
    QString serviceError() const;
    // The service went away, or never answered: a later request would
    // meet the same.
    bool serviceFailed() const;

private:
    void reap(bool kill);
    void readLines();

    pid_t pid_ = -1;
    int out_ = -1;
    int in_ = -1;
    int stepMs_ = 0;
    QElapsedTimer quiet_;
    QByteArray pending_;
    QList<QStringList> lines_;
    QString step_;
    QString startError_;
    bool silent_ = false;
    bool stopped_ = false;
};

// One job on a print queue, made through the print system's own client
// library so that its outcome is seen: Qt's own path hands the job over and
// drops whether the print system took it. The job runs in a child
// (CupsChild); start() returns at once and pump() follows it, so a window
// can paint meanwhile and stop() it. When the job's end is not heard (the
// service went silent or away, the user cancelled), a second short run
// finds out what became of it: printing after all, or made and left
// without its document, which is then cancelled, or, where the service
// cannot be asked, named as left unfinished and cancelled by the next job.
class CupsJob {
public:
    using Options = QList<QPair<QString, QString>>;

    explicit CupsJob(int timeoutMs = cupsTimeoutMs());
    CupsJob(const CupsJob&) = delete;
    CupsJob& operator=(const CupsJob&) = delete;

    // Makes a job titled `title` on `queue` ("name" or "name/instance"),
    // with the queue's saved options overlaid by `options`, and hands it
    // `pdf` as its one document.
    void start(const QString& queue, const QString& title, const Options& options, const QByteArray& pdf,
               const QString& documentName);
    // Follows the job, waiting at most `waitMs`; true once it has ended.
    bool pump(int waitMs);
    // start() and pump() to the end; true when the job was accepted.
    bool send(const QString& queue, const QString& title, const Options& options, const QByteArray& pdf,
              const QString& documentName);
    // The user's cancel: the run ends at once, and a job it made is
    // withdrawn.
    void stop();

    bool done() const { return phase_ == Phase::Done; }
    bool accepted() const { return accepted_; }
    bool stopped() const { return stopped_; }
    int id() const { return id_; }
    // The queue as the print system names it (the instance left out).
    const QString& queue() const { return queue_; }
    // What went wrong, in a few words.
    const QString& error() const { return error_; }
    // The failure came from the service, not from the queue.
    bool serviceFailed() const { return serviceFailed_; }
    // The service did not answer in time.
    bool silent() const { return silent_; }

private:
    enum class Phase { Idle, Job, Settle, Done };
    void jobEnded();
    void settleEnded();
    void settle(const QStringList& args);
    void leftUnknown();
    QString jobName() const;

    int timeoutMs_;
    Phase phase_ = Phase::Idle;
    CupsChild child_;
    QString queue_;
    QString title_;
    QString jobStep_;
    qint64 since_ = 0;
    int id_ = 0;
    bool accepted_ = false;
    bool stopped_ = false;
    bool serviceFailed_ = false;
    bool silent_ = false;
    QString error_;
};

// The print service's queues, as the child lists them ("name" or
// "name/instance"), and the default among them.
struct CupsQueues {
    QStringList names;
    QString defaultQueue;
};
// Reads the queues from a finished "queues" run; nothing when the run did
// not get them.
std::optional<CupsQueues> queuesOf(const CupsChild& run);

// The print system's default queue, or an empty string when it has none;
// nothing, with `error` saying why, when the service cannot tell in time.
std::optional<QString> defaultCupsQueue(QString& error, int timeoutMs = cupsTimeoutMs());

// The default paper of `queue` (the default queue when empty) and the
// queue's own margins in millimetres, when the service tells them within
// `totalMs`; `serviceError` says when it was the service that failed.
struct QueuePaper {
    QPageSize size;
    QMarginsF margins;
};
std::optional<QueuePaper> cupsQueuePaper(const QString& queue, int totalMs, QString* serviceError = nullptr);

// The jobs that failures left unfinished and the service could not be
// asked to cancel, as "queue-id"; the next job cancels them first.
QStringList unfinishedJobs();

// The way Qt's print dialog and printers in this process reach the print
// service, which Qt asks on the window's thread with libcups's own 60 s per
// request: through a relay child (xrom7k-cups relay) that passes requests
// on and ends, closing every connection, as soon as one goes unanswered for
// 100 ms; while no relay runs, nowhere, so that Qt's requests fail at once.
// One per program, used on the thread that runs Qt's printing.
class QtPrintRoute {
public:
    QtPrintRoute() = default;
    // Ends the relay; Qt's requests go to the service as libcups finds it.
    ~QtPrintRoute();
    QtPrintRoute(const QtPrintRoute&) = delete;
    QtPrintRoute& operator=(const QtPrintRoute&) = delete;

    // Starts a relay unless one runs; returns at once. pump() follows it.
    void prepare();
    // True once the relay listens or has ended.
    bool pump();
    // Points Qt's requests on this thread at the relay when `answers` (the
    // service answered just now), else at nowhere, the relay ended.
    void use(bool answers);
    void stop() { relay_.stop(); }

private:
    CupsChild relay_;
    QString folder_;
    QString socket_;
    bool listening_ = false;
};
