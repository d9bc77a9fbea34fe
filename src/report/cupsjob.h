#pragma once

#include <atomic>
#include <chrono>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QMarginsF>
#include <QPageSize>
#include <QPair>
#include <QString>

typedef struct _http_s http_t;

// How long the print service may take to take a connection, or to answer
// one request, before we give up on it: OM7_CUPS_TIMEOUT_MS milliseconds
// when set (tests make it short), else 10 s.
int cupsTimeoutMs();

// True on a thread whose CupsConnection found the service silent or gone,
// or was stopped: libcups's own connections on it fail at once.
bool cupsThreadGaveUp();

// What a wait on the print service ended with, when it did not get an
// answer. The texts are what the user reads.
inline const QString kServiceSilent = QStringLiteral("The print service does not answer");
inline const QString kServiceUnreachable = QStringLiteral("cannot reach the print service");

// A connection of our own to the print service that the client library is
// pointed at (CUPS_SERVER, client.conf): libcups's shared one waits 60 s
// per request and cannot be stopped. Here the connect and every request
// give up after the timeout, and stop() ends any wait from another thread
// within a quarter of a second. One thread uses it at a time.
class CupsConnection {
public:
    explicit CupsConnection(int timeoutMs = cupsTimeoutMs());
    ~CupsConnection();
    CupsConnection(const CupsConnection&) = delete;
    CupsConnection& operator=(const CupsConnection&) = delete;

    // Connects; false, with error() saying why, when the service cannot be
    // reached or does not take the connection in time.
    bool open();
    // Starts the clock of the next request.
    void beginRequest();
    // Every request from now on ends within `ms` in all.
    void limitTotal(int ms);
    http_t* http() const { return http_; }

    // Thread-safe: every wait gives up.
    void stop();
    bool stopped() const { return stop_.load(); }
    // A request ran out of time, or the service went away: no later request
    // on this connection can do better.
    bool failed() const { return silent_ || unreachable_; }
    // The reason for the last failure when it was the service's and not a
    // queue's: kServiceSilent, kServiceUnreachable..., else empty.
    QString serviceError() const;
    // After a request that failed: notes whether the service itself went
    // away (the connection is closed), and says so.
    bool lostService();

    int timeoutMs() const { return timeoutMs_; }

private:
    static int keepWaiting(http_t* http, void* self);

    int timeoutMs_;
    http_t* http_ = nullptr;
    std::atomic<bool> stop_{false};
    std::chrono::steady_clock::time_point deadline_;
    std::optional<std::chrono::steady_clock::time_point> end_;
    bool silent_ = false;
    bool unreachable_ = false;
    QString unreachableWhy_;
};

// One job on a print queue, made through the print system's own client
// library so that its outcome is seen: Qt's own path hands the job over and
// drops whether the print system took it. Every request goes over a
// CupsConnection of the job's own, so send() may run on any thread and
// stop() may come from another one.
class CupsJob {
public:
    using Options = QList<QPair<QString, QString>>;

    explicit CupsJob(int timeoutMs = cupsTimeoutMs());
    // Cancels a job that was created but never finished.
    ~CupsJob();
    CupsJob(const CupsJob&) = delete;
    CupsJob& operator=(const CupsJob&) = delete;

    // Creates a job titled `title` on `queue` ("name" or "name/instance"),
    // with the queue's saved options overlaid by `options`. False, with
    // error() saying why, when the print system did not create it. Jobs
    // that earlier runs could not finish are cancelled first, once the
    // service answers.
    bool create(const QString& queue, const QString& title, const Options& options);
    // Hands the job its one document, a PDF, and closes it. True only when
    // the print system accepted the whole document. A job that it cannot
    // finish is cancelled, or, when the service no longer answers, kept to
    // be cancelled by the next job; error() then names it.
    bool submit(const QByteArray& pdf, const QString& documentName);
    // create() and submit() in one go, then done() is true: for a thread.
    bool send(const QString& queue, const QString& title, const Options& options, const QByteArray& pdf,
              const QString& documentName);
    // Withdraws a job that was created and not yet submitted.
    void cancel();

    // Thread-safe: the request under way gives up.
    void stop() { connection_.stop(); }
    bool stopped() const { return connection_.stopped(); }
    bool done() const { return done_.load(); }

    int id() const { return id_; }
    // The queue as the print system names it (the instance left out).
    const QString& queue() const { return queue_; }
    const QString& error() const { return error_; }
    // The last failure came from the service, not from the queue.
    bool serviceFailed() const { return connection_.failed(); }

private:
    void release();
    bool fail(const QString& what);
    void leaveUnfinished();
    // Cancels the job created and not finished; false when the service
    // could not be reached, the job then kept for the next one to cancel.
    bool withdraw();

    struct Private;
    Private* d_ = nullptr;
    CupsConnection connection_;
    std::atomic<bool> done_{false};
    int id_ = 0;
    bool submitted_ = false;
    QString queue_;
    QString error_;
};

// Whether the print service answers one request (its default queue)
// within `ms`, over a connection of its own; for a thread, stop() from
// another one ends it at once.
class CupsProbe {
public:
    explicit CupsProbe(int ms) : connection_(ms) {}
    bool run();
    void stop() { connection_.stop(); }
    bool stopped() const { return connection_.stopped(); }
    bool done() const { return done_.load(); }

private:
    CupsConnection connection_;
    std::atomic<bool> done_{false};
};

// Points the requests that libcups makes by itself on the calling thread
// (those of Qt's print dialog and printers) at the print service, or, with
// false, at nothing, so that they fail at once instead of waiting on a
// service that does not answer.
void cupsUseService(bool use);

// Cancels, over a connection of its own, every job that a failure left
// unfinished; the ones it cannot reach stay listed. Returns them as
// "queue-id".
QStringList cancelUnfinishedJobs(int timeoutMs = cupsTimeoutMs());

// The print system's default queue ("name" or "name/instance"), or an empty
// string when it has none; nothing, with `error` saying why, when the
// service cannot tell in time.
std::optional<QString> defaultCupsQueue(QString& error, int timeoutMs = cupsTimeoutMs());

// The default paper of `queue` (the default queue when empty) and the
// queue's own margins in millimetres, when the service tells them within
// `totalMs`; `serviceError` says when it was the service that failed.
struct QueuePaper {
    QPageSize size;
    QMarginsF margins;
};
std::optional<QueuePaper> cupsQueuePaper(const QString& queue, int totalMs, QString* serviceError = nullptr);
