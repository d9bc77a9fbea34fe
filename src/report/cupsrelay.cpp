// xrom7k-cups relay PATH: the way Qt's print dialog and printers in the
// window reach the print service. The window points its own libcups at
// PATH; this passes bytes both ways to the real service, and once a
// request has gone unanswered for kAnswerMs it closes every connection,
// removes PATH and ends. Every libcups request on the window's thread then
// fails at once (nobody listens at PATH) instead of waiting 60 s on a
// service that does not answer; the window starts a new relay at the next
// Print that finds the service answering.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cups/cups.h>

#include "serviceconnect.h"

using Clock = std::chrono::steady_clock;

namespace {

// A healthy local service answers in a few milliseconds.
constexpr auto kAnswerMs = std::chrono::milliseconds(100);

void sayLine(const char* line)
{
    const std::string text = std::string(line) + '\n';
    [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
}

int unixSocket(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

// A connection to the service on its way (non-blocking), or -1.
int connectUpstream(const std::string& host, int port)
{
    int error = 0;
    return startConnect(host, port, error);
}

struct Pair {
    int client = -1;
    int upstream = -1;
    std::string toUpstream;
    std::string toClient;
    // Since when the client waits for an answer: it sent bytes after the
    // service's last ones.
    bool waiting = false;
    Clock::time_point since = Clock::now();
    bool closed = false;

    ~Pair()
    {
        if (client >= 0)
            ::close(client);
        if (upstream >= 0)
            ::close(upstream);
    }
};

// Reads what `from` has into `into`; false at its end or on an error.
bool take(int from, std::string& into)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof(buffer));
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// Writes what it can of `from` to `to`; false on an error.
bool give(int to, std::string& from)
{
    while (!from.empty()) {
        const ssize_t n = ::send(to, from.data(), from.size(), MSG_NOSIGNAL);
        if (n > 0) {
            from.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

} // namespace

int relayCommand(const std::string& path)
{
    const std::string host = cupsServer();
    const int port = ippPort();
    sockaddr_un address;
    const int listener = unixSocket(path, address);
    ::unlink(path.c_str());
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener, 16) != 0) {
        sayLine("unreachable\tcannot listen for the print dialog");
        return 1;
    }
    sayLine("listening");
    std::list<Pair> pairs;
    auto end = [&](const char* word) {
        ::unlink(path.c_str());
        ::close(listener);
        pairs.clear();
        sayLine(word);
        return 0;
    };
    for (;;) {
        std::vector<pollfd> fds{{STDIN_FILENO, POLLIN, 0}, {listener, POLLIN, 0}};
        for (Pair& p : pairs) {
            fds.push_back({p.client, static_cast<short>(POLLIN | (p.toClient.empty() ? 0 : POLLOUT)), 0});
            fds.push_back({p.upstream, static_cast<short>(POLLIN | (p.toUpstream.empty() ? 0 : POLLOUT)), 0});
        }
        if (::poll(fds.data(), fds.size(), 5) < 0 && errno != EINTR)
            return end("end");
        // The window is gone, or asks us to end.
        if (fds[0].revents) {
            char c;
            if (::read(STDIN_FILENO, &c, 1) <= 0)
                return end("end");
        }
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (client >= 0) {
                const int upstream = connectUpstream(host, port);
                if (upstream < 0) {
                    ::close(client); // no service: the client learns at once
                } else {
                    Pair& p = pairs.emplace_back();
                    p.client = client;
                    p.upstream = upstream;
                }
            }
        }
        // The pairs polled: one accepted just now waits for the next turn.
        std::size_t i = 2;
        for (auto it = pairs.begin(); i < fds.size(); ++it) {
            Pair& p = *it;
            const short fromClient = fds[i++].revents;
            const short fromUpstream = fds[i++].revents;
            if (fromClient & (POLLIN | POLLHUP | POLLERR)) {
                const std::size_t before = p.toUpstream.size();
                if (!take(p.client, p.toUpstream))
                    p.closed = true;
                if (p.toUpstream.size() > before && !p.waiting) {
                    p.waiting = true;
                    p.since = Clock::now();
                }
            }
            if (fromUpstream & (POLLIN | POLLHUP | POLLERR)) {
                const std::size_t before = p.toClient.size();
                if (!take(p.upstream, p.toClient))
                    p.closed = true;
                if (p.toClient.size() > before)
                    p.waiting = false;
            }
            if (!give(p.upstream, p.toUpstream) || !give(p.client, p.toClient))
                p.closed = true;
            if (!p.closed && p.waiting && Clock::now() - p.since > kAnswerMs)
                return end("silent");
        }
        // A pair whose one side went: what the service said still reaches
        // the client first.
        pairs.remove_if([](Pair& p) { return p.closed && p.toClient.empty(); });
    }
}
