#pragma once

// The one way the program and om7tool open a path. Reading takes only a
// regular file and never waits on the open (a FIFO, a device or a folder is
// refused); writing goes to a new name or over an existing regular file we may
// write, through a symlink to its target, via a temporary file beside it.
// Plain POSIX, so that every part can use it, Qt or not.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The outcome of a file operation: success, or the cause as one line in the
// system's words ("is a folder", "permission denied", "no space left on
// device").
struct FileStatus {
    std::string cause;

    static FileStatus ok() { return {}; }
    static FileStatus failed(std::string why) { return {why.empty() ? std::string("failed") : std::move(why)}; }
    static FileStatus fromErrno(int error);
    explicit operator bool() const { return cause.empty(); }
};

// The system's text for an errno value, in English and starting lower-case;
// a folder is "is a folder".
std::string causeOf(int error);

// Reads at most `limit` bytes of the regular file at `path` into `bytes`.
FileStatus readRegularFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes);

// Reads at most `limit` bytes from an open descriptor (standard input, say).
FileStatus readDescriptor(int fd, std::size_t limit, std::vector<std::uint8_t>& bytes);

// Writes every byte to `fd`, through short writes and interruptions.
FileStatus writeDescriptor(int fd, const void* data, std::size_t size);

// Closes `fd`; some systems report a failed write only here.
FileStatus closeDescriptor(int fd);

// A new version of the file at a path, written beside it and renamed into
// place only when complete, so a failure never damages the old file. The
// replacement keeps the old file's mode, and its owner and group where the
// system lets us; a new file gets the mode the umask allows.
//
//   ReplacementFile out(path);
//   if (!out.status()) ... out.status().cause
//   out.write(data, size);          // or let another writer fill tempPath()
//   FileStatus done = out.commit();
//
// The temporary file goes away when the object does, unless committed, and
// on SIGINT, SIGTERM and SIGHUP once removeTemporaryFilesOnSignals() ran.
class ReplacementFile {
public:
    explicit ReplacementFile(const std::string& path);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Refused or failed so far? Every later call keeps the first cause.
    const FileStatus& status() const { return status_; }
    // The file that will be replaced: the path, or where its symlinks lead.
    const std::string& target() const { return target_; }
    bool targetExists() const { return exists_; }
    const std::string& tempPath() const { return temp_; }

    FileStatus write(const void* data, std::size_t size);
    // Flushes the temporary file to disk, gives it the mode and renames it
    // over the target.
    FileStatus commit();
    // Drops the temporary file; the target stays as it was.
    void discard();

private:
    FileStatus status_;
    std::string target_;
    std::string temp_;
    int fd_ = -1;
    bool exists_ = false;
    unsigned oldMode_ = 0;
    long oldUid_ = -1;
    long oldGid_ = -1;
    int slot_ = -1;
};

// Has SIGINT, SIGTERM and SIGHUP remove every temporary file or folder still
// registered, then end the process as the signal would. For command-line
// programs; idempotent.
void removeTemporaryFilesOnSignals();

// Registers a temporary path (file or empty folder) for removal on those
// signals; returns a slot for unregisterTemporaryPath, or -1 when full. The
// string must stay alive and unchanged until it is unregistered.
int registerTemporaryPath(const std::string& path);
void unregisterTemporaryPath(int slot);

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
