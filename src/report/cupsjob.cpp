/*
 * Sends PDF documents to CUPS print queues and looks up queues and their paper, under deadlines
 * for a service that does not answer. A CupsConnection carries the requests, and beginRequest()
 * goes before each one to renew the deadline that keepWaiting() checks. A CupsJob is made by
 * create() and given its document by submit(); without the document it is withdrawn. Jobs that
 * cannot be withdrawn go to a list shared across threads, which a later create() or
 * cancelUnfinishedJobs() works through. Silence, an unreachable service and a stop are reported
 * ahead of libcups's own message.
 */
#include "cupsjob.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <mutex>
#include <thread>
#include <vector>

#include <QSizeF>

#include <cups/cups.h>

using namespace std::chrono;
using namespace Qt::Literals::StringLiterals;

namespace {

// Jobs created and never finished because the service stopped answering:
// cancelled by the next job that reaches it, so none waits in the queue
// for good without its document.
struct UnfinishedJob {
    QString queue;
    int id = 0;
};
// Guards `unfinished`. It is not recursive, so code holding it must not call keepUnfinished() or
// cancelUnfinished().
std::mutex unfinishedMutex;
std::vector<UnfinishedJob> unfinished;

void keepUnfinished(const QString& queue, int id)
{
    const std::lock_guard lock(unfinishedMutex);
    unfinished.push_back({queue, id});
}

// Cancels the listed jobs over `connection`; those it cannot reach stay.
void cancelUnfinished(CupsConnection& connection)
{
    // Held across the requests as well: keepUnfinished() on another thread waits until this pass
    // ends.
    const std::lock_guard lock(unfinishedMutex);
    for (auto it = unfinished.begin(); it != unfinished.end() && !connection.failed();) {
        connection.beginRequest();
        const ipp_status_t status = cupsCancelJob2(connection.http(), it->queue.toUtf8().constData(), it->id, 0);
        // Gone already, or finished meanwhile: nothing left to cancel.
        if (status <= IPP_STATUS_OK_CONFLICTING || status == IPP_STATUS_ERROR_NOT_FOUND ||
            status == IPP_STATUS_ERROR_NOT_POSSIBLE)
            it = unfinished.erase(it);
        else
            ++it;
    }
}

// The connection the current thread works with, for cupsThreadGaveUp().
thread_local const CupsConnection* threadConnection = nullptr;

QString libraryReason()
{
    return QString::fromUtf8(cupsLastErrorString());
}

// Why a connect to the service failed at once: libcups leaves errno and its
// own error to its clean-up, so one connect of our own, not waiting, tells.
// 0 when it connects or is still on its way.
int connectError(const char* server, int port)
{
    auto tryConnect = [](int family, const sockaddr* address, socklen_t length) {
        const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return errno;
        int error = ::connect(fd, address, length) == 0 ? 0 : errno;
        if (error == EINPROGRESS) {
            // A refusal comes back within a moment; silence is no answer.
            pollfd wait{fd, POLLOUT, 0};
            socklen_t size = sizeof(error);
            error = 0;
            // No result within 100 ms leaves error at 0, which makes open() try again. Otherwise
            // SO_ERROR holds the outcome of the connect, 0 or an errno such as ECONNREFUSED.
            if (::poll(&wait, 1, 100) == 1)
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
        }
        ::close(fd);
        return error;
    };
    if (server[0] == '/') {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path and its terminating null must both fit, or the strcpy() below would run past
        // sun_path.
        if (std::strlen(server) >= sizeof(address.sun_path))
            return ENAMETOOLONG;
        std::strcpy(address.sun_path, server);
        return tryConnect(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    }
    QByteArray host(server);
    // Cuts a port suffix, so "printhost:631" becomes "printhost"; the port goes to getaddrinfo()
    // separately.
    if (const qsizetype colon = host.lastIndexOf(':'); colon > 0 && !host.contains(']'))
        host.truncate(colon);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found) != 0 || !found)
        return EHOSTUNREACH;
    // Trying the first address is enough here: the result names a reason and is not the connection
    // used for printing.
    const int error = tryConnect(found->ai_family, found->ai_addr, found->ai_addrlen);
    ::freeaddrinfo(found);
    return error;
}

} // namespace

int cupsTimeoutMs()
{
    // A value that is unset, not a number, zero or negative gives the default of ten seconds.
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("OM7_CUPS_TIMEOUT_MS", &ok);
    return ok && ms > 0 ? ms : 10000;
}

CupsConnection::CupsConnection(int timeoutMs) : timeoutMs_(std::max(1, timeoutMs))
{
}

CupsConnection::~CupsConnection()
{
    // A connection opened later on this thread may have taken the pointer over, so it is cleared
    // only while it still points here.
    if (threadConnection == this)
        threadConnection = nullptr;
    if (http_)
        httpClose(http_);
}

bool cupsThreadGaveUp()
{
    // A thread that has not opened a connection counts as not having given up.
    return threadConnection && (threadConnection->failed() || threadConnection->stopped());
}

void CupsConnection::beginRequest()
{
    // Each request gets the full timeout, cut short by the total limit if there is one. With both
    // at 10000 ms, a request begun after 7 s has 3 s left.
    deadline_ = steady_clock::now() + milliseconds(timeoutMs_);
    if (end_ && *end_ < deadline_)
        deadline_ = *end_;
}

void CupsConnection::limitTotal(int ms)
{
    // Counts from this call, so it has to come before open() if connecting is to be included.
    end_ = steady_clock::now() + milliseconds(ms);
}

void CupsConnection::stop()
{
    // Just sets the flag; keepWaiting() and the loop in open() act on it when they next look.
    stop_ = true;
}

// Called by libcups when a wait times out: 1 goes on waiting, 0 gives up. A missed deadline sets
// silent_ and a stop does not, so serviceError() can tell them apart.
int CupsConnection::keepWaiting(http_t*, void* self)
{
    auto* connection = static_cast<CupsConnection*>(self);
    if (connection->stop_)
        return 0;
    if (steady_clock::now() < connection->deadline_)
        return 1;
    connection->silent_ = true;
    return 0;
}

bool CupsConnection::open()
{
    if (http_)
        return true;
    threadConnection = this;
    beginRequest();
    if (end_ && steady_clock::now() >= *end_) {
        silent_ = true;
        return false;
    }
    const QString server = QString::fromUtf8(cupsServer());
    for (;;) {
        const auto left = duration_cast<milliseconds>(deadline_ - steady_clock::now()).count();
        if (left <= 0) {
            silent_ = true;
            return false;
        }
        // In slices, so that a stop is seen between them.
        const int slice = static_cast<int>(std::min<long long>(left, 250));
        const auto tried = steady_clock::now();
        http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, slice, nullptr);
        if (http_)
            break;
        if (stop_)
            return false;
        // A connect that took its whole slice, or a listening socket whose
        // backlog is full: the service is there and does not take us (yet).
        const int error =
            steady_clock::now() - tried >= milliseconds(slice - 5) ? 0 : connectError(cupsServer(), ippPort());
        // An attempt that fails after 3 ms of a 250 ms slice gets its errno from connectError(),
        // and ECONNREFUSED, for one, ends the loop as unreachable. One that used up its slice
        // counts as 0 and is repeated until the deadline, when it becomes silence.
        if (error == 0 || error == EAGAIN) {
            std::this_thread::sleep_for(milliseconds(std::min<long long>(left, 20)));
            continue;
        }
        unreachable_ = true;
        unreachableWhy_ = server + u": "_s + QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    // Waits are cut into quarter seconds, so a stop is seen at once and the
    // deadline is ours.
    httpSetTimeout(http_, 0.25, &CupsConnection::keepWaiting, this);
    return true;
}

bool CupsConnection::lostService()
{
    if (!http_ || silent_ || unreachable_)
        return failed();
    // libcups drops its socket when the connection breaks, which shows as a negative descriptor.
    // The reason is saved now because a later request could replace the library's message.
    if (httpGetFd(http_) < 0) {
        unreachable_ = true;
        unreachableWhy_ = QString::fromUtf8(cupsServer()) + u": "_s + libraryReason();
    }
    return unreachable_;
}

QString CupsConnection::serviceError() const
{
    // If the service had already failed when the stop came, the failure is what gets reported.
    if (silent_)
        return kServiceSilent;
    if (unreachable_)
        return kServiceUnreachable + u" ("_s + unreachableWhy_ + u")"_s;
    if (stop_)
        return u"stopped before the print service took the job"_s;
    return {};
}

struct CupsJob::Private {
    cups_dest_t* dest = nullptr;
    cups_dinfo_t* info = nullptr;
};

CupsJob::CupsJob(int timeoutMs) : connection_(timeoutMs)
{
}

CupsJob::~CupsJob()
{
    // Must come before release(): withdraw() needs d_->dest to cancel the job and does nothing
    // once d_ is null.
    cancel();
    release();
}

void CupsJob::release()
{
    if (!d_)
        return;
    if (d_->info)
        cupsFreeDestInfo(d_->info);
    if (d_->dest)
        cupsFreeDests(1, d_->dest);
    delete d_;
    d_ = nullptr;
}

// Returns false in each case, so a caller can record the error and leave in one statement. Call it
// before any further libcups request, which could replace the message that libraryReason() reads.
bool CupsJob::fail(const QString& what)
{
    // A service that went silent or away says so, whatever the step.
    if (connection_.lostService() || connection_.stopped()) {
        error_ = connection_.serviceError();
        return false;
    }
    const QString reason = libraryReason();
    error_ = reason.isEmpty() ? what : what + u": "_s + reason;
    return false;
}

bool CupsJob::create(const QString& queue, const QString& title, const Options& options)
{
    // The previous job is settled first, while d_, id_ and queue_ still describe it: if it cannot
    // be cancelled, withdraw() lists it under the old queue_. A job already submitted is left to
    // print.
    cancel();
    release();
    id_ = 0;
    submitted_ = false;
    error_.clear();
    queue_ = queue;

    if (!connection_.open()) {
        error_ = connection_.serviceError();
        return false;
    }
    cancelUnfinished(connection_);

    // "office/draft" splits into queue "office" and instance "draft". Without a slash the index is
    // -1, and left(-1) returns the whole string. An empty name is passed as null, which asks for
    // the default queue.
    const qsizetype slash = queue.indexOf(u'/');
    const QByteArray name = queue.left(slash).toUtf8();
    const QByteArray instance = slash < 0 ? QByteArray() : queue.mid(slash + 1).toUtf8();
    d_ = new Private;
    connection_.beginRequest();
    d_->dest = cupsGetNamedDest(connection_.http(), name.isEmpty() ? nullptr : name.constData(),
                                instance.isEmpty() ? nullptr : instance.constData());
    if (!d_->dest) {
        if (connection_.lostService() || connection_.stopped())
            error_ = connection_.serviceError();
        else
            error_ = u"no print queue "_s + queue;
        return false;
    }
    // From here on the real queue name, without the instance and with the default resolved, since
    // later cancel requests and messages use it.
    queue_ = QString::fromUtf8(d_->dest->name);
    connection_.beginRequest();
    d_->info = cupsCopyDestInfo(connection_.http(), d_->dest);
    if (!d_->info)
        return fail(u"cannot reach print queue %1"_s.arg(queue_));

    // The queue's (or instance's) saved options first, then this job's.
    int count = 0;
    cups_option_t* list = nullptr;
    for (int i = 0; i < d_->dest->num_options; ++i)
        count = cupsAddOption(d_->dest->options[i].name, d_->dest->options[i].value, count, &list);
    // cupsAddOption() replaces an option of the same name, so a saved sides=two-sided-long-edge
    // gives way to this job's sides=one-sided.
    for (const auto& [key, value] : options)
        count = cupsAddOption(key.toUtf8().constData(), value.toUtf8().constData(), count, &list);

    int id = 0;
    connection_.beginRequest();
    const ipp_status_t status =
        cupsCreateDestJob(connection_.http(), d_->dest, d_->info, &id, title.toUtf8().constData(), count, list);
    cupsFreeOptions(count, list);
    // Kept even if the check below fails, because leaveUnfinished() needs the id to withdraw a job
    // that the service did make.
    if (id > 0)
        id_ = id;
    // Statuses up to IPP_STATUS_OK_CONFLICTING include acceptance with some options ignored or in
    // conflict; the job exists then and counts as created.
    if (status > IPP_STATUS_OK_CONFLICTING || id <= 0 || connection_.failed() || connection_.stopped()) {
        fail(u"print queue %1 refused the job"_s.arg(queue_));
        // Made, though the answer went missing: no document will follow.
        leaveUnfinished();
        return false;
    }
    return true;
}

bool CupsJob::submit(const QByteArray& pdf, const QString& documentName)
{
    // Needs a successful create() and works once per job: success sets submitted_, and the
    // failures below clear id_ through leaveUnfinished(). Returning here leaves error_ as it was.
    if (!d_ || id_ <= 0 || submitted_)
        return false;
    http_t* const http = connection_.http();
    connection_.beginRequest();
    // HTTP_STATUS_CONTINUE means the service is ready for the data. The final argument, 1, marks
    // this as the job's last document.
    const http_status_t started = cupsStartDestDocument(
        http, d_->dest, d_->info, id_, documentName.toUtf8().constData(), CUPS_FORMAT_PDF, 0, nullptr, 1);
    if (started != HTTP_STATUS_CONTINUE) {
        fail(u"print queue %1 refused the document"_s.arg(queue_));
        leaveUnfinished();
        return false;
    }
    connection_.beginRequest();
    if (cupsWriteRequestData(http, pdf.constData(), static_cast<size_t>(pdf.size())) != HTTP_STATUS_CONTINUE) {
        fail(u"cannot send the document to print queue %1"_s.arg(queue_));
        // The request already begun is ended before leaveUnfinished() sends a cancel over the same
        // connection. fail() has saved the reason by then.
        if (!connection_.failed()) {
            connection_.beginRequest();
            cupsFinishDestDocument(http, d_->dest, d_->info);
        }
        leaveUnfinished();
        return false;
    }
    connection_.beginRequest();
    // A response that never came leaves libcups's last status as it was:
    // only the connection knows.
    if (cupsFinishDestDocument(http, d_->dest, d_->info) > IPP_STATUS_OK_CONFLICTING || connection_.failed() ||
        connection_.stopped()) {
        fail(u"print queue %1 refused the document"_s.arg(queue_));
        leaveUnfinished();
        return false;
    }
    // From here on withdraw() leaves the job alone, so neither the destructor nor another create()
    // cancels it.
    submitted_ = true;
    return true;
}

bool CupsJob::send(const QString& queue, const QString& title, const Options& options, const QByteArray& pdf,
                   const QString& documentName)
{
    const bool sent = create(queue, title, options) && submit(pdf, documentName);
    // Set on failure too, and last, when error_ is already final.
    done_ = true;
    return sent;
}

void CupsJob::leaveUnfinished()
{
    if (id_ <= 0 || submitted_)
        return;
    // Built first, because withdraw() sets id_ to 0. Job 42 on queue "office" reads "office-42".
    const QString job = u"%1-%2"_s.arg(queue_).arg(id_);
    // Not reached now: the job stays listed, and the user knows which one
    // it is.
    if (!withdraw())
        error_ += u"; job %1 is left unfinished"_s.arg(job);
}

void CupsJob::cancel()
{
    withdraw();
}

// Returns true when nothing is left behind, including when there was nothing to cancel, and false
// when the job had to be listed. Clearing id_ first makes a second call, such as the destructor's,
// do nothing.
bool CupsJob::withdraw()
{
    if (!d_ || id_ <= 0 || submitted_)
        return true;
    const int id = id_;
    id_ = 0;
    // A job without its document would wait in the queue for good. After a
    // stop the service may still answer, on a connection of its own.
    auto cancelled = [&](CupsConnection& connection) {
        connection.beginRequest();
        const ipp_status_t status = cupsCancelDestJob(connection.http(), d_->dest, id);
        return status <= IPP_STATUS_OK_CONFLICTING || status == IPP_STATUS_ERROR_NOT_FOUND ||
               status == IPP_STATUS_ERROR_NOT_POSSIBLE;
    };
    if (!connection_.failed() && !connection_.stopped() && cancelled(connection_))
        return true;
    if (connection_.stopped() && !connection_.failed()) {
        // The stopped connection would give up on its next wait, so the cancel gets a fresh one,
        // with at most two seconds for connecting and again for the request. A service that
        // already failed is not tried again.
        CupsConnection own(std::min(connection_.timeoutMs(), 2000));
        if (own.open() && cancelled(own))
            return true;
    }
    keepUnfinished(queue_, id);
    return false;
}

bool CupsProbe::run()
{
    bool answered = false;
    if (connection_.open()) {
        connection_.beginRequest();
        // The default queue is asked for just to get a reply. Having none still counts as an
        // answer; what matters is whether the connection survived.
        if (cups_dest_t* dest = cupsGetNamedDest(connection_.http(), nullptr, nullptr))
            cupsFreeDests(1, dest);
        answered = !connection_.lostService() && !connection_.stopped();
    }
    done_ = true;
    return answered;
}

// With false, open() reports the service as unreachable; with true, libcups returns to its
// configured server. libcups keeps this setting per thread, so it acts on the calling thread.
void cupsUseService(bool use)
{
    // A path that cannot exist (below a file), so no one can listen there.
    cupsSetServer(use ? nullptr : "/dev/null/no-print-service");
}

QStringList cancelUnfinishedJobs(int timeoutMs)
{
    {
        // The block releases the lock before cancelUnfinished() takes the same mutex. With nothing
        // listed, no connection is opened.
        const std::lock_guard lock(unfinishedMutex);
        if (unfinished.empty())
            return {};
    }
    CupsConnection connection(timeoutMs);
    if (connection.open())
        cancelUnfinished(connection);
    const std::lock_guard lock(unfinishedMutex);
    QStringList left;
    for (const UnfinishedJob& job : unfinished)
        left << u"%1-%2"_s.arg(job.queue).arg(job.id);
    return left;
}

namespace {

// Owns the destination and frees it on whichever path the function returns. Not to be copied,
// since both copies would free the same one.
struct NamedDest {
    cups_dest_t* dest = nullptr;
    ~NamedDest()
    {
        if (dest)
            cupsFreeDests(1, dest);
    }
};

} // namespace

// Three outcomes: no value, with `error` set, when the service fails; an empty string when it
// answers but names no default; otherwise the name, as "queue" or "queue/instance", the form
// create() splits again.
std::optional<QString> defaultCupsQueue(QString& error, int timeoutMs)
{
    CupsConnection connection(timeoutMs);
    if (!connection.open()) {
        error = connection.serviceError();
        return std::nullopt;
    }
    connection.beginRequest();
    NamedDest named{cupsGetNamedDest(connection.http(), nullptr, nullptr)};
    if (!named.dest) {
        if (connection.lostService()) {
            error = connection.serviceError();
            return std::nullopt;
        }
        return QString();
    }
    QString name = QString::fromUtf8(named.dest->name);
    if (named.dest->instance)
        name += u'/' + QString::fromUtf8(named.dest->instance);
    return name;
}

// totalMs limits the whole lookup, not each request. No value can also mean an unknown queue or no
// usable default size; *serviceError is written just when the service itself failed, and the
// pointer may be null.
std::optional<QueuePaper> cupsQueuePaper(const QString& queue, int totalMs, QString* serviceError)
{
    CupsConnection connection(totalMs);
    connection.limitTotal(totalMs);
    auto failed = [&]() -> std::optional<QueuePaper> {
        if (serviceError && (connection.lostService() || connection.failed()))
            *serviceError = connection.serviceError();
        return std::nullopt;
    };
    if (!connection.open())
        return failed();
    const qsizetype slash = queue.indexOf(u'/');
    const QByteArray name = queue.left(slash).toUtf8();
    const QByteArray instance = slash < 0 ? QByteArray() : queue.mid(slash + 1).toUtf8();
    connection.beginRequest();
    NamedDest named{cupsGetNamedDest(connection.http(), name.isEmpty() ? nullptr : name.constData(),
                                     instance.isEmpty() ? nullptr : instance.constData())};
    if (!named.dest)
        return failed();
    connection.beginRequest();
    cups_dinfo_t* info = cupsCopyDestInfo(connection.http(), named.dest);
    if (!info)
        return failed();
    cups_size_t size{};
    connection.beginRequest();
    const bool found =
        cupsGetDestMediaDefault(connection.http(), named.dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size) != 0;
    cupsFreeDestInfo(info);
    if (!found || size.width <= 0 || size.length <= 0)
        return failed();
    // Hundredths of a millimetre; a named paper within a few points is that
    // paper.
    const QPageSize paper(QSizeF(size.width / 100.0, size.length / 100.0), QPageSize::Millimeter);
    if (!paper.isValid())
        return std::nullopt;
    // The margins use the same unit as the size: A4 arrives as 21000 x 29700 and becomes 210 x 297
    // mm, and a margin of 423 becomes 4.23 mm.
    return QueuePaper{paper, QMarginsF(size.left, size.top, size.right, size.bottom) / 100.0};
}
