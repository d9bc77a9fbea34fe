#include "signalcleanup.h"

#include <cstdlib>

#include <pthread.h>
#include <unistd.h>

namespace {

// Fixed slots, so that the handler allocates nothing and takes no lock.
constexpr int kTempSlots = 16;
std::atomic<const char*> tempPaths[kTempSlots];

std::atomic<const TemporaryFileList*> tempList{nullptr};

extern "C" void removeTemporariesAndDie(int sig)
{
    if (const TemporaryFileList* list = tempList.load()) {
        for (std::size_t i = list->first; i < list->count; ++i) {
            if (list->entries[i].name)
                ::unlinkat(list->entries[i].folderFd, list->entries[i].name, 0);
        }
    }
    // Files first, then folders, whatever order they were registered in.
    for (int i = 0; i < kTempSlots; ++i) {
        if (const char* path = tempPaths[i].load(); path && ::unlink(path) == 0)
            tempPaths[i].store(nullptr);
    }
    for (int i = 0; i < kTempSlots; ++i) {
        if (const char* path = tempPaths[i].exchange(nullptr))
            ::rmdir(path);
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

} // namespace

SignalsHeld::SignalsHeld()
{
    sigset_t held;
    sigemptyset(&held);
    // Also those the drawing helper gives the same clean-up (a closed pipe,
    // abort(), timers, a CPU limit): none may strike between a folder made
    // and its registration.
    for (int sig :
         {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU})
        sigaddset(&held, sig);
    ::pthread_sigmask(SIG_BLOCK, &held, &old_);
}

SignalsHeld::~SignalsHeld()
{
    ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

void registerTemporaryFileList(const TemporaryFileList* list)
{
    tempList.store(list);
}

void ignoreFileSizeSignal()
{
    ::signal(SIGXFSZ, SIG_IGN);
}

void removeTemporaryFilesOnSignals()
{
    ignoreFileSizeSignal();
    struct sigaction action {};
    action.sa_handler = removeTemporariesAndDie;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal the caller's parent chose to ignore stays ignored.
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        ::sigaction(sig, &action, nullptr);
    }
}

int registerTemporaryPath(const std::string& path)
{
    for (int i = 0; i < kTempSlots; ++i) {
        const char* expected = nullptr;
        if (tempPaths[i].compare_exchange_strong(expected, path.c_str()))
            return i;
    }
    return -1;
}

void unregisterTemporaryPath(int slot)
{
    if (slot >= 0 && slot < kTempSlots)
        tempPaths[slot].store(nullptr);
}

int makeTemporaryFolder(std::string& pathTemplate)
{
    const SignalsHeld held;
    if (!::mkdtemp(pathTemplate.data()))
        return -1;
    return registerTemporaryPath(pathTemplate);
}
