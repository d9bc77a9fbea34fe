#pragma once

// What a signal that ends the process removes first: the temporary files and
// folders still registered. The handler allocates nothing and takes no lock.
// Plain POSIX.

#include <atomic>
#include <csignal>
#include <cstddef>
#include <string>
#include <utility>

// Has SIGINT, SIGTERM and SIGHUP remove every temporary file or folder still
// registered, then end the process as the signal would; and ignores SIGXFSZ,
// so that a file-size limit is a write error with its message (and the
// temporary files removed) rather than a silent death. For command-line
// programs; idempotent.
void removeTemporaryFilesOnSignals();

// SIGXFSZ ignored alone, for a program that handles the other signals
// itself (the window).
void ignoreFileSizeSignal();

// Registers a temporary path (file or empty folder) for removal on those
// signals; returns a slot for unregisterTemporaryPath, or -1 when full. The
// string must stay alive and unchanged until it is unregistered.
int registerTemporaryPath(const std::string& path);
void unregisterTemporaryPath(int slot);

// Temporary files made relative to folder descriptors (a batch of many), for
// the signal cleanup: the entries [first, count) are removed; an entry with
// no name is skipped. The list and its entries change only while signals are
// held (SignalsHeld); threads that run meanwhile must block the signals.
struct TemporaryFileList {
    struct Entry {
        int folderFd;
        const char* name;
    };
    const Entry* entries = nullptr;
    std::atomic<std::size_t> first{0};
    std::atomic<std::size_t> count{0};
};
// One list at a time; nullptr drops it.
void registerTemporaryFileList(const TemporaryFileList* list);

// Holds SIGINT, SIGTERM and SIGHUP for the life of the object, so that none
// strikes while a temporary file is made and registered. Threads started
// meanwhile keep them blocked.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_;
};

// Registers a path made elsewhere for the life of the object.
class RemovedOnSignal {
public:
    explicit RemovedOnSignal(std::string path) : path_(std::move(path)), slot_(registerTemporaryPath(path_)) {}
    ~RemovedOnSignal() { unregisterTemporaryPath(slot_); }
    RemovedOnSignal(const RemovedOnSignal&) = delete;
    RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

private:
    std::string path_;
    int slot_;
};

// mkdtemp, registered as above with no gap for a signal to strike; returns
// the slot, or -1 with errno set when the folder could not be made.
int makeTemporaryFolder(std::string& pathTemplate);
