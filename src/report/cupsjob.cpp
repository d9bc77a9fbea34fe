/*
 * Runs each request to the print service in a helper process of its own, so that a service that
 * hangs can be cut off by killing the helper. CupsChild starts the helper and collects the
 * tab-separated lines it prints; the rest of the code reads its results from those lines. CupsJob
 * sends one document that way and, when the outcome is unclear, starts a second, shorter run to
 * learn what became of the job. Jobs still unclear after that go into a list shared by the whole
 * process, which the next job passes on for cancelling. QtPrintRoute instead keeps a helper
 * running as a relay and points libcups at its socket; its calls go prepare(), pump() until true,
 * then use().
 */
#include "cupsjob.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSizeF>

extern char** environ;

using namespace Qt::Literals::StringLiterals;

namespace {

// Beside the program in a build; installed, in the package's libexec
// folder, where om7tool's drawing helper sits beside it too.
QString helperPath()
{
    const QString self = QFileInfo(u"/proc/self/exe"_s).symLinkTarget();
    // Without its own path (no /proc) the program does not know where it
    // is; the current folder is no place to run a helper from.
    if (!QFileInfo(self).isAbsolute())
        return {};
    const QString dir = QFileInfo(self).absolutePath();
    for (const QString& candidate : {dir + u"/" OM7_CUPS_HELPER_NAME ""_s, dir + u"/" OM7_CUPS_HELPER_RELATIVE ""_s}) {
        // The first candidate with execute permission wins, so a helper beside the program is
        // preferred to the installed one. With neither, the empty result makes start() report that
        // the helper is not installed.
        if (::access(QFile::encodeName(candidate).constData(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Jobs made and left without their document because the service could not
// be asked to cancel them: the next job cancels them first.
struct Unfinished {
    QString queue;
    int id = 0;
};
// Guards the list below, which every CupsJob in the process shares. It is held only while the list
// is read or changed, never while a helper runs.
std::mutex unfinishedMutex;
std::vector<Unfinished> unfinished;

// A job already in the list is not added again, so the next run gets one cancel request for it
// however often it was left.
void keepUnfinished(const QString& queue, int id)
{
    const std::lock_guard lock(unfinishedMutex);
    for (const Unfinished& job : unfinished)
        if (job.queue == queue && job.id == id)
            return;
    unfinished.push_back({queue, id});
}

// Called when a helper line tells what became of the job. Until then the entry stays and goes
// along with each new job; a pair that is not in the list changes nothing.
void forgetUnfinished(const QString& queue, int id)
{
    const std::lock_guard lock(unfinishedMutex);
    std::erase_if(unfinished, [&](const Unfinished& job) { return job.queue == queue && job.id == id; });
}

// What the service was doing when it went away, for the user.
QString during(const QString& step, const QString& queue, const QString& job)
{
    if (step == u"queue" || step == u"info")
        return u"while looking up print queue %1"_s.arg(queue);
    if (step == u"create")
        return u"while making the job on print queue %1"_s.arg(queue);
    if (step == u"document")
        return u"while taking the document of job %1"_s.arg(job);
    if (step == u"finish")
        return u"before confirming job %1"_s.arg(job);
    if (step == u"cancel")
        return u"while cancelling job %1"_s.arg(job);
    return {};
}

} // namespace

// Unset, not a number, zero or negative all give 10000 ms: "2500" gives 2500, "10s" gives 10000.
int cupsTimeoutMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("OM7_CUPS_TIMEOUT_MS", &ok);
    return ok && ms > 0 ? ms : 10000;
}

// A helper still running is killed and waited for, so neither the process nor its pipes outlive
// the object.
CupsChild::~CupsChild()
{
    reap(true);
}

// Starts one helper run and returns at once; pump() or finish() then collects its output. stepMs
// is the longest silence allowed between two pieces of output, not a limit for the whole run, and
// 0 means no limit. On false, startError_ holds the reason and no process or descriptor is left
// behind.
bool CupsChild::start(const QStringList& args, int stepMs, const QByteArray& input)
{
    // An earlier run is killed first and its results are dropped, so callers must copy what they
    // need from lines() and step() before they start again.
    reap(true);
    lines_.clear();
    pending_.clear();
    step_.clear();
    startError_.clear();
    silent_ = stopped_ = false;
    stepMs_ = stepMs;

    const QString helper = helperPath();
    if (helper.isEmpty()) {
        startError_ = u"the print helper " OM7_CUPS_HELPER_NAME " is not installed"_s;
        return false;
    }
    // Every descriptor is made close-on-exec, so a child started elsewhere in the program cannot
    // inherit the write end and hold back the end of file that marks the end of a run. The helper
    // gets its own copies through dup2, which clears the flag.
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) {
        startError_ = u"cannot start the print helper: "_s + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    ::fcntl(output[0], F_SETFL, O_NONBLOCK);
    // The document lies in memory of its own, read by the child at its
    // pace; an empty input stays open as a pipe (the relay's orders).
    int input_fd = -1;
    int keep = -1;
    if (!input.isEmpty()) {
        input_fd = ::memfd_create("om7-document", MFD_CLOEXEC);
        qsizetype written = 0;
        // A write may take only part of the document or be interrupted, so it goes on until all
        // bytes are in. The offset is then set back to 0, because the child shares it and would
        // otherwise read from the end.
        while (input_fd >= 0 && written < input.size()) {
            const ssize_t n =
                ::write(input_fd, input.constData() + written, static_cast<size_t>(input.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            written += n;
        }
        if (input_fd < 0 || written < input.size() || ::lseek(input_fd, 0, SEEK_SET) != 0) {
            startError_ =
                u"cannot hand the document to the print helper: "_s + QString::fromLocal8Bit(std::strerror(errno));
            if (input_fd >= 0)
                ::close(input_fd);
            ::close(output[0]);
            ::close(output[1]);
            return false;
        }
    } else {
        int orders[2];
        if (::pipe2(orders, O_CLOEXEC) == 0) {
            input_fd = orders[0];
            keep = orders[1];
        }
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With neither a document nor a pipe the helper gets /dev/null, so it does not read the
    // program's own standard input.
    if (input_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, input_fd, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Blocked and ignored signals are inherited across exec. The helper therefore starts with an
    // empty mask and the default action for these signals, whatever the program has set for
    // itself.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGXFSZ})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const QByteArray program = QFile::encodeName(helper);
    std::vector<QByteArray> storage;
    storage.push_back(program);
    for (const QString& arg : args)
        storage.push_back(arg.toUtf8());
    // The pointers are taken only once storage is complete, and storage must live until
    // posix_spawn() has returned, since it owns the bytes. The list ends with the null pointer
    // that exec requires.
    std::vector<char*> argv;
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, program.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent gives up the child's ends. If it kept the write end of the output, read() would
    // never report the end of file and the run would never count as ended.
    if (input_fd >= 0)
        ::close(input_fd);
    ::close(output[1]);
    // posix_spawn() returns the error number itself, so the text comes from that value and not
    // from errno.
    if (error != 0) {
        startError_ = u"cannot start the print helper: "_s + QString::fromLocal8Bit(std::strerror(error));
        ::close(output[0]);
        if (keep >= 0)
            ::close(keep);
        return false;
    }
    pid_ = pid;
    out_ = output[0];
    in_ = keep;
    quiet_.start();
    return true;
}

// Reaches only a helper started with an empty input, as in_ is the write end of its order pipe.
// With a document in_ is -1 and nothing is sent.
void CupsChild::tell(const QByteArray& line)
{
    if (in_ >= 0) [[maybe_unused]]
        const ssize_t n = ::write(in_, line.constData(), static_cast<size_t>(line.size()));
}

// Reads what is there without blocking and splits it into lines. A line cut off by the end of a
// read waits in pending_ for the rest: "step\tcre" and then "ate\n" become one line with the
// fields step and create. An unfinished line at the end of the output is dropped.
void CupsChild::readLines()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(out_, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // End of file or a real read error ends the run. The child is waited for but not killed,
        // and the lines read so far stay available.
        if (n <= 0) {
            reap(false);
            return;
        }
        // Any output starts the silence limit anew, even part of a line.
        quiet_.restart();
        pending_.append(buffer, n);
        for (qsizetype end; (end = pending_.indexOf('\n')) >= 0;) {
            QStringList fields = QString::fromUtf8(pending_.left(end)).split(u'\t');
            pending_.remove(0, end + 1);
            if (fields.size() >= 2 && fields[0] == u"step")
                step_ = fields[1];
            lines_.append(fields);
        }
        // What was read is all there is for now.
        pollfd more{out_, POLLIN, 0};
        if (::poll(&more, 1, 0) != 1)
            return;
    }
}

// Waits up to waitMs for output and returns true once no child is running, which is also so when
// none was started. It must be called repeatedly, since the silence limit is checked only here.
bool CupsChild::pump(int waitMs)
{
    if (pid_ <= 0)
        return true;
    // The wait never goes past the silence limit: with a limit of 10000 ms, 9700 ms of silence and
    // waitMs 1000, it waits 300 ms.
    if (stepMs_ > 0)
        waitMs = static_cast<int>(std::min<qint64>(waitMs, std::max<qint64>(0, stepMs_ - quiet_.elapsed())));
    pollfd ready{out_, POLLIN, 0};
    const int n = ::poll(&ready, 1, waitMs);
    if (n == 1)
        readLines();
    // pid_ is tested again because readLines() may just have seen the end of the run; such a child
    // is finished, not silent.
    if (pid_ > 0 && stepMs_ > 0 && quiet_.elapsed() >= stepMs_) {
        silent_ = true;
        reap(true);
    }
    return pid_ <= 0;
}

void CupsChild::finish()
{
    while (!pump(1000)) {
    }
}

void CupsChild::stop()
{
    if (pid_ <= 0)
        return;
    stopped_ = true;
    reap(true);
}

// The one place where a run is closed, and harmless to repeat: pid_ and both descriptors are set
// to -1, so nothing is waited for or closed twice. waitpid() is repeated when a signal interrupts
// it, so no zombie stays behind.
void CupsChild::reap(bool kill)
{
    if (pid_ > 0) {
        if (kill)
            ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    if (out_ >= 0)
        ::close(out_);
    if (in_ >= 0)
        ::close(in_);
    out_ = in_ = -1;
}

// Gives the first line that starts with the word, without the word itself: "lost\tcreate\treason"
// yields create and reason. A word without fields, such as "end", yields an empty list, which
// still differs from no line at all.
std::optional<QStringList> CupsChild::line(const QString& word) const
{
    for (const QStringList& l : lines_)
        if (l.value(0) == word)
            return l.mid(1);
    return std::nullopt;
}

// Empty when the service did not fail, and also after stop(), so callers that stop a run must ask
// stopped() themselves.
QString CupsChild::serviceError() const
{
    if (!startError_.isEmpty())
        return startError_;
    if (silent_)
        return kServiceSilent;
    if (const auto why = line(u"unreachable"_s))
        return kServiceUnreachable + u" ("_s + why->value(0) + u")"_s;
    if (const auto lost = line(u"lost"_s))
        return u"the print service went away (%1)"_s.arg(lost->value(1));
    return {};
}

// A refusal or an unknown queue does not count here, since the service did answer.
bool CupsChild::serviceFailed() const
{
    return !startError_.isEmpty() || silent_ || line(u"unreachable"_s) || line(u"lost"_s);
}

// At least 1 ms, because 0 would switch the silence limit of CupsChild off.
CupsJob::CupsJob(int timeoutMs) : timeoutMs_(std::max(1, timeoutMs))
{
}

QString CupsJob::jobName() const
{
    return u"%1-%2"_s.arg(queue_).arg(id_);
}

void CupsJob::start(const QString& queue, const QString& title, const Options& options, const QByteArray& pdf,
                    const QString& documentName)
{
    // Only the part before a slash names the queue in job names and messages: "laser/draft" gives
    // "laser". The helper still gets the full text.
    queue_ = queue.section(u'/', 0, 0);
    title_ = title;
    id_ = 0;
    accepted_ = stopped_ = serviceFailed_ = silent_ = false;
    error_.clear();
    // The service keeps whole seconds; a job made from here on is ours.
    since_ = QDateTime::currentSecsSinceEpoch() - 1;
    QStringList args{u"job"_s, queue, title, documentName};
    {
        // The entries are passed on but stay in the list; jobEnded() removes those the helper
        // reports on. If this run fails early, the next job asks again.
        const std::lock_guard lock(unfinishedMutex);
        for (const Unfinished& job : unfinished)
            args << u"--cancel"_s << job.queue << QString::number(job.id);
    }
    for (const auto& [key, value] : options)
        args << u"--option"_s << key << value;
    phase_ = Phase::Job;
    if (!child_.start(args, timeoutMs_, pdf)) {
        error_ = child_.startError();
        serviceFailed_ = true;
        phase_ = Phase::Done;
    }
}

bool CupsJob::send(const QString& queue, const QString& title, const Options& options, const QByteArray& pdf,
                   const QString& documentName)
{
    start(queue, title, options, pdf, documentName);
    while (!pump(1000)) {
    }
    return accepted_;
}

// Only kills the helper. The next pump() finds it gone and lets jobEnded() set the error and,
// where needed, begin the settling run. Once settling has begun, stop() does nothing.
void CupsJob::stop()
{
    if (phase_ != Phase::Job)
        return;
    stopped_ = true;
    child_.stop();
}

// Moves the job on by one phase at most: Job leads to Done or Settle, and Settle to Done. When the
// first run ends without a clear outcome this still returns false, as the settling run has only
// just started.
bool CupsJob::pump(int waitMs)
{
    if (phase_ == Phase::Job && child_.pump(waitMs))
        jobEnded();
    else if (phase_ == Phase::Settle && child_.pump(waitMs))
        settleEnded();
    return phase_ == Phase::Done || phase_ == Phase::Idle;
}

// Reuses child_, which clears the lines and the step of the first run. jobEnded() has therefore
// read them before it calls this.
void CupsJob::settle(const QStringList& args)
{
    // A short look: the user has waited already.
    phase_ = child_.start(args, std::min(timeoutMs_, 2000)) ? Phase::Settle : Phase::Done;
    if (phase_ == Phase::Done)
        leftUnknown();
}

void CupsJob::jobEnded()
{
    phase_ = Phase::Done;
    // Read before anything else, because the messages below need queue_ and id_, and because
    // reports on older jobs count even if this one failed.
    for (const QStringList& l : child_.lines()) {
        const QString word = l.value(0);
        if (word == u"withdrawn" || word == u"printing" || word == u"ended" || word == u"nojob")
            forgetUnfinished(l.value(1), l.value(2).toInt());
        else if (l.value(0) == u"queue")
            queue_ = l.value(1).section(u'/', 0, 0);
        else if (l.value(0) == u"created")
            id_ = l.value(1).toInt();
    }
    // An accepted job is a success even if the helper was stopped or fell silent afterwards.
    if (child_.line(u"accepted"_s)) {
        accepted_ = true;
        return;
    }
    serviceFailed_ = child_.serviceFailed();
    silent_ = child_.silent();
    const QString step = child_.step();
    // The helper also reports older jobs it cancelled for this run, so the number must match: with
    // 42 as this job, a "withdrawn" line for 41 does not count.
    const bool withdrawn =
        id_ > 0 && std::any_of(child_.lines().begin(), child_.lines().end(), [&](const QStringList& l) {
            return l.value(0) == u"withdrawn" && l.value(2).toInt() == id_;
        });

    // A stop is tested first, since a killed helper leaves no closing line and would otherwise be
    // reported as having ended too early.
    if (stopped_) {
        error_ = u"stopped before the print service took the job"_s;
    } else if (!child_.startError().isEmpty()) {
        error_ = child_.startError();
    } else if (const auto why = child_.line(u"unreachable"_s)) {
        error_ = kServiceUnreachable + u" ("_s + why->value(0) + u")"_s;
    } else if (const auto lost = child_.line(u"lost"_s)) {
        error_ =
            u"the print service went away %1 (%2)"_s.arg(during(lost->value(0), queue_, jobName()), lost->value(1));
    } else if (child_.silent()) {
        error_ = kServiceSilent;
        if (const QString what = during(step, queue_, jobName()); !what.isEmpty() && step != u"create")
            error_ += u" "_s + what;
    } else if (child_.line(u"noqueue"_s)) {
        error_ = u"no print queue "_s + queue_;
    } else if (const auto refused = child_.line(u"refused"_s)) {
        const QString what = refused->value(0) == u"create" ? u"the job"_s
                             : refused->value(0) == u"info" ? u"its description"_s
                                                            : u"the document"_s;
        error_ = u"print queue %1 refused %2"_s.arg(queue_, what);
        if (!refused->value(1).isEmpty())
            error_ += u": "_s + refused->value(1);
    } else {
        error_ = u"the print helper ended before the job was done"_s;
    }
    if (withdrawn) {
        error_ += u"; job %1 was cancelled"_s.arg(jobName());
        return;
    }
    jobStep_ = step;
    // What became of a job made and not confirmed is asked once more: it
    // may print after all, or wait without its document, and is then
    // cancelled. So is a job being made when the run ended: the reply that
    // would have named it may be what went missing.
    if (id_ > 0)
        settle({u"settle"_s, queue_, title_, QString::number(since_), QString::number(id_)});
    else if (step == u"create")
        settle({u"settle"_s, queue_, title_, QString::number(since_), u"0"_s});
}

// Adds to error_ what remains open. Without a number the job cannot be listed for cancelling, so
// the text names only the queue.
void CupsJob::leftUnknown()
{
    if (id_ <= 0) {
        error_ += u"; a job may be left on print queue %1"_s.arg(queue_);
        return;
    }
    // The next job cancels it, if it still has no document by then.
    keepUnfinished(queue_, id_);
    // At the step "finish" the document was already handed over, so the job may still print; at an
    // earlier step it is called unfinished.
    if (jobStep_ == u"finish")
        error_ += u"; whether job %1 prints is not known"_s.arg(jobName());
    else
        error_ += u"; job %1 is left unfinished"_s.arg(jobName());
}

// Turns the settling run's answer into the final result. Except for a job found printing, the
// first error stays and the job's fate is added to it.
void CupsJob::settleEnded()
{
    phase_ = Phase::Done;
    bool answered = false;
    for (const QStringList& l : child_.lines()) {
        const QString word = l.value(0);
        if (word == u"printing") {
            // It was taken after all: the job is in.
            id_ = l.value(2).toInt();
            accepted_ = true;
            error_.clear();
            return;
        }
        if (word == u"withdrawn") {
            id_ = l.value(2).toInt();
            forgetUnfinished(queue_, id_);
            error_ += u"; job %1 was made and is cancelled"_s.arg(jobName());
            answered = true;
        } else if (word == u"ended") {
            id_ = l.value(2).toInt();
            error_ +=
                u"; job %1 was %2 by the print service"_s.arg(jobName(), l.value(3) == u"aborted"     ? u"aborted"_s
                                                                         : l.value(3) == u"completed" ? u"completed"_s
                                                                                                      : u"cancelled"_s);
            answered = true;
        } else if (word == u"kept") {
            id_ = l.value(2).toInt();
        } else if (word == u"nojob") {
            answered = true;
        }
    }
    if (!answered)
        leftUnknown();
}

// Without the closing "end" line the list may be cut short, so it counts as no answer. The lines
// "queue laser", "default office" and "end" give both names, with office as the default.
std::optional<CupsQueues> queuesOf(const CupsChild& run)
{
    if (!run.line(u"end"_s))
        return std::nullopt;
    CupsQueues queues;
    for (const QStringList& l : run.lines()) {
        if (l.value(0) == u"queue" || l.value(0) == u"default")
            queues.names << l.value(1);
        if (l.value(0) == u"default")
            queues.defaultQueue = l.value(1);
    }
    return queues;
}

std::optional<QString> defaultCupsQueue(QString& error, int timeoutMs)
{
    CupsChild run;
    if (run.start({u"queues"_s}, timeoutMs))
        run.finish();
    if (const std::optional<CupsQueues> queues = queuesOf(run))
        return queues->defaultQueue;
    // Never left empty on failure: a helper that ended without "end" and without an error is
    // reported as a silent service.
    error = run.serviceError();
    if (error.isEmpty())
        error = kServiceSilent;
    return std::nullopt;
}

// Sets serviceError only when the service failed or time ran out. A usable answer without a paper
// line, or with too few fields, returns nothing and leaves it untouched.
std::optional<QueuePaper> cupsQueuePaper(const QString& queue, int totalMs, QString* serviceError)
{
    CupsChild run;
    QElapsedTimer clock;
    clock.start();
    if (run.start({u"paper"_s, queue}, totalMs)) {
        // The whole run, not each step, within totalMs.
        while (!run.pump(static_cast<int>(std::max<qint64>(0, totalMs - clock.elapsed())))) {
            if (clock.elapsed() >= totalMs) {
                run.stop();
                break;
            }
        }
    }
    const std::optional<QStringList> paper = run.line(u"paper"_s);
    if (!paper || paper->size() < 6) {
        if (serviceError && (run.serviceFailed() || run.stopped()))
            *serviceError = run.stopped() ? kServiceSilent : run.serviceError();
        return std::nullopt;
    }
    // Width and height come first, then the left, top, right and bottom margins: 21000 and 29700
    // give 210 by 297 mm, and a margin of 423 gives 4.23 mm. A field that is not a number becomes
    // 0, and a width or height of 0 makes the size invalid.
    QList<double> v;
    for (const QString& field : *paper)
        v << field.toDouble();
    // Hundredths of a millimetre.
    const QPageSize size(QSizeF(v[0] / 100.0, v[1] / 100.0), QPageSize::Millimeter);
    if (!size.isValid())
        return std::nullopt;
    return QueuePaper{size, QMarginsF(v[2], v[3], v[4], v[5]) / 100.0};
}

QStringList unfinishedJobs()
{
    const std::lock_guard lock(unfinishedMutex);
    QStringList left;
    for (const Unfinished& job : unfinished)
        left << u"%1-%2"_s.arg(job.queue).arg(job.id);
    return left;
}

namespace {

// libcups as Qt's print plugin loads it; its server setting is per thread.
void pointLibcupsAt(const char* server)
{
    using SetServer = void (*)(const char*);
    // Looked up once and kept for the life of the process. Without the library or the function,
    // the calls do nothing.
    static const SetServer setServer = [] {
        void* library = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        return library ? reinterpret_cast<SetServer>(::dlsym(library, "cupsSetServer")) : nullptr;
    }();
    if (setServer)
        setServer(server);
}

} // namespace

// The relay is stopped before its socket is removed, and the socket goes first because rmdir()
// removes only an empty folder. Libcups then returns to its default server.
QtPrintRoute::~QtPrintRoute()
{
    relay_.stop();
    if (!folder_.isEmpty()) {
        QFile::remove(socket_);
        ::rmdir(QFile::encodeName(folder_).constData());
        pointLibcupsAt(nullptr);
    }
}

void QtPrintRoute::prepare()
{
    relay_.pump(0); // one that ended by itself is seen to
    if (relay_.running())
        return;
    listening_ = false;
    if (folder_.isEmpty()) {
        // A folder of our own: nobody else can listen at the path.
        QByteArray base = qgetenv("XDG_RUNTIME_DIR");
        // A socket path must fit in 108 bytes on Linux. A base of 60 plus 17 for the folder and 10
        // for the socket name makes 87; a longer base falls back to /tmp.
        if (base.isEmpty() || base.size() > 60 || ::access(base.constData(), W_OK | X_OK) != 0)
            base = "/tmp";
        QByteArray path = base + "/om7-print-XXXXXX";
        if (!::mkdtemp(path.data()))
            return;
        folder_ = QFile::decodeName(path);
        socket_ = folder_ + u"/cups.sock"_s;
    }
    // No silence limit, since a relay may wait a long time between jobs. If it cannot start,
    // pump() returns true at once and listening_ stays false.
    relay_.start({u"relay"_s, socket_}, 0);
}

// True means there is nothing more to wait for, not that the relay works: it listens, or it has
// ended. use() tells the two apart by listening_.
bool QtPrintRoute::pump()
{
    if (!relay_.running() || listening_)
        return true;
    relay_.pump(0);
    listening_ = relay_.line(u"listening"_s).has_value();
    return listening_ || !relay_.running();
}

void QtPrintRoute::use(bool answers)
{
    if (!answers || !listening_)
        relay_.stop();
    // Libcups is pointed at the socket even when the relay was just stopped. Nothing listens there
    // then, so Qt's calls do not go to the service directly.
    if (!socket_.isEmpty())
        pointLibcupsAt(QFile::encodeName(socket_).constData());
}
