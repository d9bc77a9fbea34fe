// Start-up seen from outside: the time from starting an unmodified program
// to the X server's first full frame of its window, for the program and its
// reference, in interleaved pairs. Every top-level window is watched through
// the Damage extension from the moment it is created; the frame is complete
// when the damage reported on a mapped window covers all of it.
// Usage: bench_firstframe RUNS BUDGET PROGRAM [ARGS] -- REFERENCE [ARGS]
// Needs a display without a window manager (bench/run starts Xvfb).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include "pairs.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Watched {
    Damage damage = 0;
    int width = 0, height = 0;
    bool mapped = false;
    std::vector<bool> painted; // width x height
    long paintedCount = 0;

    void resize(int w, int h)
    {
        if (w == width && h == height)
            return;
        width = w;
        height = h;
        painted.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), false);
        paintedCount = 0;
    }
    void paint(int x, int y, int w, int h)
    {
        for (int row = std::max(0, y); row < std::min(height, y + h); ++row)
            for (int col = std::max(0, x); col < std::min(width, x + w); ++col) {
                const std::size_t cell =
                    static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(col);
                if (!painted[cell]) {
                    painted[cell] = true;
                    ++paintedCount;
                }
            }
    }
    // Small windows (a client leader, a clipboard owner) are not the frame.
    bool complete() const { return mapped && width >= 100 && height >= 100 && paintedCount == long(width) * height; }
};

int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

struct Sample {
    double ms = -1;
    long maxRssKb = 0;
};

Sample runOnce(Display* dpy, int damageEvent, const std::vector<char*>& argv)
{
    std::map<Window, Watched> windows;
    const Window root = DefaultRootWindow(dpy);
    XSync(dpy, False);
    while (XPending(dpy)) { // leftovers of the previous run
        XEvent e;
        XNextEvent(dpy, &e);
    }
    const auto start = Clock::now();
    const pid_t pid = pairs::spawn(argv);
    if (pid < 0)
        return {};
    Sample s;
    const int fd = ConnectionNumber(dpy);
    while (s.ms < 0) {
        if (!XPending(dpy)) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0)
                break; // no frame within 20 s
        }
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type == CreateNotify && e.xcreatewindow.parent == root) {
            Watched& w = windows[e.xcreatewindow.window];
            w.resize(e.xcreatewindow.width, e.xcreatewindow.height);
            w.damage = XDamageCreate(dpy, e.xcreatewindow.window, XDamageReportRawRectangles);
        } else if (e.type == ConfigureNotify) {
            if (auto it = windows.find(e.xconfigure.window); it != windows.end())
                it->second.resize(e.xconfigure.width, e.xconfigure.height);
        } else if (e.type == MapNotify) {
            if (auto it = windows.find(e.xmap.window); it != windows.end())
                it->second.mapped = true;
        } else if (e.type == damageEvent + XDamageNotify) {
            const auto* d = reinterpret_cast<const XDamageNotifyEvent*>(&e);
            if (auto it = windows.find(d->drawable); it != windows.end()) {
                it->second.paint(d->area.x, d->area.y, d->area.width, d->area.height);
                if (it->second.complete())
                    s.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            }
        }
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    s.maxRssKb = usage.ru_maxrss;
    for (auto& [window, w] : windows)
        if (w.damage)
            XDamageDestroy(dpy, w.damage); // gone with the window already, mostly
    XSync(dpy, False);
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s RUNS BUDGET PROGRAM [ARGS] -- REFERENCE [ARGS]\n", argv[0]);
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    const double budget = std::atof(argv[2]);
    std::vector<char*> program, reference;
    if (!pairs::splitCommands(argc, argv, 3, program, reference))
        return 2;

    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "%s: no X display\n", argv[0]);
        return 1;
    }
    ::fcntl(ConnectionNumber(dpy), F_SETFD, FD_CLOEXEC);
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
        std::fprintf(stderr, "%s: the X server has no Damage extension\n", argv[0]);
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);

    const double load = pairs::loadAverage();
    runOnce(dpy, damageEvent, program); // warm the file cache for both
    runOnce(dpy, damageEvent, reference);
    std::vector<double> programMs, referenceMs;
    std::vector<long> programKb, referenceKb;
    for (int i = 0; i < runs; ++i) {
        const Sample p = runOnce(dpy, damageEvent, program);
        const Sample r = runOnce(dpy, damageEvent, reference);
        if (p.ms < 0 || r.ms < 0) {
            std::fprintf(stderr, "%s: no full frame seen (program %.1f, reference %.1f)\n", argv[0], p.ms, r.ms);
            return 1;
        }
        programMs.push_back(p.ms);
        referenceMs.push_back(r.ms);
        programKb.push_back(p.maxRssKb);
        referenceKb.push_back(r.maxRssKb);
    }
    std::printf("first full frame as the X server sees it (Damage), median of %d interleaved pairs\n", runs);
    const bool timeOk = pairs::verdict("start to first full frame:", pairs::median(programMs),
                                       pairs::median(referenceMs), "ms", budget, load);
    const bool memOk = pairs::verdict("peak resident memory:", pairs::median(programKb) / 1024.0,
                                      pairs::median(referenceKb) / 1024.0, "MiB", 1.25, load);
    XCloseDisplay(dpy);
    return timeOk && memOk ? 0 : 1;
}
