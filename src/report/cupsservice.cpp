// xrom7k-cups: the one program of ours that talks to the print service.
// The window and om7tool start it for every job, query and cancel, read
// what it says one line at a time, and kill it when it stays silent past
// their deadline or the user cancels. So no wait on the print service, not
// even libcups's own 60 s per request, happens in their processes, and
// none of them loads libcups for its own work.
//
// Each line on standard output is a word and its fields, tab-separated:
//   step WHAT            about to ask the service WHAT (connect, queue, ...)
//   unreachable WHY      no connection to the service
//   lost STEP WHY        the service went away during STEP
//   refused STEP WHY     the service answered STEP with a refusal
//   noqueue NAME         the service has no such queue
//   ...                  and each command's own answers, then "end".
// A parent that sees no line for its deadline takes the service as silent.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cups/cups.h>

#include "serviceconnect.h"

namespace {

void say(std::initializer_list<std::string> fields)
{
    std::string line;
    for (const std::string& field : fields) {
        if (!line.empty())
            line += '\t';
        for (char c : field)
            line += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
    }
    line += '\n';
    // Unbuffered: the parent's deadline counts from the last line.
    for (std::size_t done = 0; done < line.size();) {
        const ssize_t n = ::write(STDOUT_FILENO, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            std::_Exit(3);
        done += static_cast<std::size_t>(n);
    }
}

// For the tests of what a service that goes away mid-job leaves: with
// OM7_CUPS_HOLD=STEP:FOLDER set, the run stops before STEP, marks it by
// making FOLDER/held, and goes on once FOLDER/go exists.
void holdBefore(const std::string& step)
{
    const char* hold = std::getenv("OM7_CUPS_HOLD");
    if (!hold)
        return;
    const std::string spec = hold;
    const auto colon = spec.find(':');
    if (colon == std::string::npos || spec.substr(0, colon) != step)
        return;
    const std::string folder = spec.substr(colon + 1);
    ::close(::open((folder + "/held").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    while (::access((folder + "/go").c_str(), F_OK) != 0)
        ::usleep(5000);
    ::setenv("OM7_CUPS_HOLD", "", 1); // once
}

void step(const std::string& what)
{
    say({"step", what});
    holdBefore(what);
}

std::string server()
{
    return cupsServer();
}

// Connects to `address` without waiting long: 0, or why not. A service
// that takes the connection but answers nothing is the parent's to judge.
int connectError(const std::string& host, int port)
{
    int error = 0;
    const int fd = startConnect(host, port, error);
    if (fd < 0)
        return error;
    if (error == EINPROGRESS) {
        pollfd wait{fd, POLLOUT, 0};
        socklen_t size = sizeof(error);
        error = 0;
        if (::poll(&wait, 1, 500) == 1)
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
    }
    ::close(fd);
    return error;
}

std::string reason()
{
    const char* text = cupsLastErrorString();
    return text ? text : "";
}

// After a request that failed: whether it was the service that went (the
// connection broke, or the service no longer takes one) rather than an
// answer. Says which, as "lost STEP WHY", and returns true.
bool reportLost(http_t* http, const std::string& step)
{
    const ipp_status_t status = cupsLastError();
    const bool transport = status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL ||
                           status <= IPP_STATUS_OK_CONFLICTING || httpGetFd(http) < 0;
    if (!transport)
        return false;
    if (const int error = connectError(server(), ippPort()); error != 0) {
        say({"lost", step, server() + ": " + std::strerror(error)});
        return true;
    }
    say({"lost", step, "the connection to the print service broke"});
    return true;
}

// An answer's reason, when it says more than that it failed.
std::string refusal()
{
    const std::string text = reason();
    if (text.empty() || text == "Success" || text == "successful-ok")
        return {};
    return text;
}

// The run's one connection, closed as the run ends.
struct Connection {
    http_t* http = nullptr;
    ~Connection()
    {
        if (http)
            httpClose(http);
    }
} connection;

http_t* connect()
{
    step("connect");
    for (;;) {
        if (http_t* http =
                httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr))
            return connection.http = http;
        // A listening socket whose backlog is full: the service is there
        // and does not take us (yet); the parent's deadline decides.
        const int error = connectError(server(), ippPort());
        if (error != 0 && error != EAGAIN) {
            say({"unreachable", server() + ": " + std::strerror(error)});
            return nullptr;
        }
        ::usleep(20000);
    }
}

struct Dest {
    cups_dest_t* dest = nullptr;
    cups_dinfo_t* info = nullptr;
    ~Dest()
    {
        if (info)
            cupsFreeDestInfo(info);
        if (dest)
            cupsFreeDests(1, dest);
    }
};

// `queue` is "name" or "name/instance"; empty for the default queue.
bool findQueue(http_t* http, const std::string& queue, Dest& found, bool withInfo)
{
    step("queue");
    const auto slash = queue.find('/');
    const std::string name = queue.substr(0, slash);
    const std::string instance = slash == std::string::npos ? std::string() : queue.substr(slash + 1);
    found.dest =
        cupsGetNamedDest(http, name.empty() ? nullptr : name.c_str(), instance.empty() ? nullptr : instance.c_str());
    if (!found.dest) {
        if (!reportLost(http, "queue") || cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
            say({"noqueue", queue});
        return false;
    }
    std::string named = found.dest->name;
    if (found.dest->instance)
        named += std::string("/") + found.dest->instance;
    say({"queue", named});
    if (!withInfo)
        return true;
    step("info");
    found.info = cupsCopyDestInfo(http, found.dest);
    if (!found.info) {
        if (!reportLost(http, "info"))
            say({"refused", "info", refusal()});
        return false;
    }
    return true;
}

bool cancelled(ipp_status_t status)
{
    // Gone already, or finished meanwhile: nothing left to cancel.
    return status <= IPP_STATUS_OK_CONFLICTING || status == IPP_STATUS_ERROR_NOT_FOUND ||
           status == IPP_STATUS_ERROR_NOT_POSSIBLE;
}

void withdraw(http_t* http, const std::string& queue, int id)
{
    step("cancel");
    const std::string name = queue.substr(0, queue.find('/'));
    if (cancelled(cupsCancelJob2(http, name.c_str(), id, 0)))
        say({"withdrawn", name, std::to_string(id)});
    else if (!reportLost(http, "cancel"))
        say({"kept", name, std::to_string(id), refusal()});
}

int queuesCommand()
{
    http_t* http = connect();
    if (!http)
        return 1;
    step("queues");
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(http, &dests);
    if (count == 0 && cupsLastError() > IPP_STATUS_OK_CONFLICTING && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND &&
        reportLost(http, "queues"))
        return 1;
    for (int i = 0; i < count; ++i) {
        std::string name = dests[i].name;
        if (dests[i].instance)
            name += std::string("/") + dests[i].instance;
        say({dests[i].is_default ? "default" : "queue", name});
    }
    cupsFreeDests(count, dests);
    say({"end"});
    return 0;
}

int paperCommand(const std::string& queue)
{
    http_t* http = connect();
    if (!http)
        return 1;
    Dest dest;
    if (!findQueue(http, queue, dest, true))
        return 1;
    step("paper");
    cups_size_t size{};
    if (cupsGetDestMediaDefault(http, dest.dest, dest.info, CUPS_MEDIA_FLAGS_DEFAULT, &size) && size.width > 0 &&
        size.length > 0)
        say({"paper", std::to_string(size.width), std::to_string(size.length), std::to_string(size.left),
             std::to_string(size.top), std::to_string(size.right), std::to_string(size.bottom)});
    say({"end"});
    return 0;
}

int cancelCommand(const std::string& queue, int id)
{
    http_t* http = connect();
    if (!http)
        return 1;
    withdraw(http, queue, id);
    say({"end"});
    return 0;
}

ipp_t* jobRequest(ipp_op_t op, const std::string& queue)
{
    ipp_t* request = ippNewRequest(op);
    char uri[1024];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", 0, "/printers/%s",
                     queue.substr(0, queue.find('/')).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

// What became of a job whose end the parent did not hear: with an id, that
// job; without, the jobs of ours titled `title` made since `since` (the
// reply that named it went missing). A job that holds its document is
// "printing" (or "ended" when the service cancelled or aborted it); one
// without is withdrawn, as no document will follow.
bool settleJobs(http_t* http, const std::string& queue, const std::string& title, long since, int id)
{
    step("look");
    ipp_t* request = jobRequest(IPP_OP_GET_JOBS, queue);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", 1);
    static const char* const wanted[] = {"job-id", "job-name", "job-state", "time-at-creation", "number-of-documents"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 5, nullptr, wanted);
    ipp_t* response = cupsDoRequest(http, request, "/");
    if (!response || ippGetStatusCode(response) > IPP_STATUS_OK_CONFLICTING) {
        ippDelete(response);
        if (!reportLost(http, "look"))
            say({"refused", "look", refusal()});
        return false;
    }
    struct Found {
        int id = 0, state = 0, documents = 0, created = 0;
        std::string name;
    };
    std::vector<Found> jobs;
    Found job;
    auto keep = [&] {
        if (job.id > 0)
            jobs.push_back(job);
        job = Found();
    };
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        const char* name = ippGetName(a);
        if (!name) {
            keep();
            continue;
        }
        const std::string n = name;
        if (n == "job-id")
            job.id = ippGetInteger(a, 0);
        else if (n == "job-state")
            job.state = ippGetInteger(a, 0);
        else if (n == "number-of-documents")
            job.documents = ippGetInteger(a, 0);
        else if (n == "time-at-creation")
            job.created = ippGetInteger(a, 0);
        else if (n == "job-name")
            job.name = ippGetString(a, 0, nullptr) ? ippGetString(a, 0, nullptr) : "";
    }
    keep();
    ippDelete(response);
    const std::string name = queue.substr(0, queue.find('/'));
    bool any = false;
    for (const Found& j : jobs) {
        const bool ours = id > 0 ? j.id == id : j.name == title && j.created >= since && j.documents == 0;
        if (!ours)
            continue;
        any = true;
        const std::string number = std::to_string(j.id);
        if (j.state == IPP_JSTATE_CANCELED || j.state == IPP_JSTATE_ABORTED)
            say({"ended", name, number, j.state == IPP_JSTATE_CANCELED ? "canceled" : "aborted"});
        else if (j.documents > 0)
            say({"printing", name, number, j.state == IPP_JSTATE_COMPLETED ? "completed" : "queued"});
        else if (j.state == IPP_JSTATE_COMPLETED)
            say({"ended", name, number, "completed"});
        else
            withdraw(http, queue, j.id);
    }
    if (!any)
        say({"nojob", name, std::to_string(id)});
    return true;
}

int settleCommand(const std::string& queue, const std::string& title, long since, int id)
{
    http_t* http = connect();
    if (!http)
        return 1;
    if (!settleJobs(http, queue, title, since, id))
        return 1;
    say({"end"});
    return 0;
}

// The job: made on `queue`, handed the PDF on standard input, closed.
// `cancels` are jobs that earlier runs left without their document.
int jobCommand(const std::string& queue, const std::string& title, const std::string& document,
               const std::vector<std::pair<std::string, int>>& cancels,
               const std::vector<std::pair<std::string, std::string>>& options)
{
    std::string pdf;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        pdf.append(buffer, static_cast<std::size_t>(n));
    }
    http_t* http = connect();
    if (!http)
        return 1;
    // Only a job still without its document is cancelled: one that got it
    // after all prints.
    for (const auto& [other, id] : cancels)
        settleJobs(http, other, {}, 0, id);
    Dest dest;
    if (!findQueue(http, queue, dest, true))
        return 1;

    // The queue's (or instance's) saved options first, then this job's.
    int count = 0;
    cups_option_t* list = nullptr;
    for (int i = 0; i < dest.dest->num_options; ++i)
        count = cupsAddOption(dest.dest->options[i].name, dest.dest->options[i].value, count, &list);
    for (const auto& [key, value] : options)
        count = cupsAddOption(key.c_str(), value.c_str(), count, &list);

    step("create");
    int id = 0;
    const ipp_status_t created = cupsCreateDestJob(http, dest.dest, dest.info, &id, title.c_str(), count, list);
    cupsFreeOptions(count, list);
    if (created > IPP_STATUS_OK_CONFLICTING || id <= 0) {
        if (id > 0)
            say({"created", std::to_string(id)});
        if (!reportLost(http, "create"))
            say({"refused", "create", refusal()});
        return 1;
    }
    say({"created", std::to_string(id)});
    const std::string name = dest.dest->name;
    // A job the service refused to take the document of waits for good
    // without it: withdrawn while the service answers.
    auto refused = [&](const char* step) {
        if (reportLost(http, step))
            return 1;
        say({"refused", step, refusal()});
        withdraw(http, name, id);
        return 1;
    };

    step("document");
    if (cupsStartDestDocument(http, dest.dest, dest.info, id, document.c_str(), CUPS_FORMAT_PDF, 0, nullptr, 1) !=
        HTTP_STATUS_CONTINUE)
        return refused("document");
    for (std::size_t sent = 0; sent < pdf.size();) {
        const std::size_t part = std::min<std::size_t>(pdf.size() - sent, 65536);
        if (cupsWriteRequestData(http, pdf.data() + sent, part) != HTTP_STATUS_CONTINUE) {
            // The service's answer, if it gave one, says why.
            cupsFinishDestDocument(http, dest.dest, dest.info);
            return refused("document");
        }
        sent += part;
        step("document");
    }
    step("finish");
    if (cupsFinishDestDocument(http, dest.dest, dest.info) > IPP_STATUS_OK_CONFLICTING)
        return refused("finish");
    say({"accepted", std::to_string(id)});
    say({"end"});
    return 0;
}

int usage()
{
    std::fputs("xrom7k-cups: started by the XR OM7000 Configuration Utility and om7tool, not by hand\n", stderr);
    return 2;
}

} // namespace

int relayCommand(const std::string& path);

int main(int argc, char** argv)
{
    // Goes with the program that started it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return usage();
    const std::string& command = args[0];
    if (command == "queues" && args.size() == 1)
        return queuesCommand();
    if (command == "paper" && args.size() == 2)
        return paperCommand(args[1]);
    if (command == "cancel" && args.size() == 3)
        return cancelCommand(args[1], std::atoi(args[2].c_str()));
    if (command == "settle" && args.size() == 5)
        return settleCommand(args[1], args[2], std::atol(args[3].c_str()), std::atoi(args[4].c_str()));
    if (command == "relay" && args.size() == 2)
        return relayCommand(args[1]);
    if (command == "job" && args.size() >= 4) {
        std::vector<std::pair<std::string, int>> cancels;
        std::vector<std::pair<std::string, std::string>> options;
        if ((args.size() - 4) % 3 != 0)
            return usage();
        for (std::size_t i = 4; i < args.size(); i += 3) {
            if (args[i] == "--cancel")
                cancels.emplace_back(args[i + 1], std::atoi(args[i + 2].c_str()));
            else if (args[i] == "--option")
                options.emplace_back(args[i + 1], args[i + 2]);
            else
                return usage();
        }
        return jobCommand(args[1], args[2], args[3], cancels, options);
    }
    return usage();
}
