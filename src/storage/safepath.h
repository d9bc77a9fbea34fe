#pragma once

// The one way the program and om7tool open a path. Reading takes only a
// regular file and never waits on the open (a FIFO, a device or a folder is
// refused); writing goes to a new name or over an existing regular file we may
// write, through a symlink to its target, via a temporary file beside it.
// Plain POSIX, so that every part can use it, Qt or not.

#include <atomic>
#include <csignal>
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

// Opens the regular file at `path` for reading, as readRegularFile does;
// -1 with the cause in `status` otherwise.
int openRegularFile(const std::string& path, FileStatus& status);

// Reads at most `limit` bytes from an open descriptor (standard input, say).
FileStatus readDescriptor(int fd, std::size_t limit, std::vector<std::uint8_t>& bytes);

// Writes every byte to `fd`, through short writes and interruptions.
FileStatus writeDescriptor(int fd, const void* data, std::size_t size);

// Closes `fd`; some systems report a failed write only here.
FileStatus closeDescriptor(int fd);

// A new version of the file at a path, written beside it and renamed into
// place only when complete, so a failure never damages the old file. The
// replacement keeps the old file's mode, owner and group; a new file gets the
// mode the umask allows. Once renamed, the folder is synced too, so that a
// crash leaves the old file or the complete new one under the name.
//
// Where a replacement cannot be made safely, the existing file is written in
// place instead, as a plain save would: when the folder takes no new file
// (a file we may write in a folder we may not), when the new file could not
// be given the old one's owner or group, or when the old file's kept bytes
// cannot be read. Then only the bytes written change, and a failure part-way
// may leave them half written.
//
//   ReplacementFile out(path);
//   if (!out.status()) ... out.status().cause
//   out.write(data, size);          // or let another writer fill tempPath()
//   FileStatus done = out.commit();
//
// The temporary file (".NAME.XXXXXX", hidden) goes away when the object does,
// unless committed, and on SIGINT, SIGTERM and SIGHUP once
// removeTemporaryFilesOnSignals() ran.
class ReplacementFile {
public:
    // KeepTail::Yes: the old file's bytes beyond those written stay, holes
    // and all, copied from descriptor to descriptor (a settings file keeps
    // whatever follows its 76 bytes, however large).
    enum class KeepTail { No, Yes };
    explicit ReplacementFile(const std::string& path, KeepTail keepTail = KeepTail::No);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Refused or failed so far? Every later call keeps the first cause.
    const FileStatus& status() const { return status_; }
    // The file that will be replaced: the path, or where its symlinks lead.
    const std::string& target() const { return target_; }
    bool targetExists() const { return oldFd_ >= 0; }
    // Whether the existing file will be written in place (see above).
    bool inPlace() const { return inPlace_; }
    // Empty when writing in place.
    const std::string& tempPath() const { return temp_; }

    FileStatus write(const void* data, std::size_t size);
    // Flushes the new file to disk, renames it over the target and syncs the
    // folder; in place, writes the bytes over the old ones and syncs them.
    FileStatus commit();
    // Drops the temporary file; the target stays as it was.
    void discard();

private:
    FileStatus commitInPlace();

    FileStatus status_;
    std::string target_;
    std::string name_; // the target's last name, in its folder
    std::string temp_; // the temporary file's path, for another writer
    std::string tempName_;
    int folderFd_ = -1;
    int fd_ = -1;
    int oldFd_ = -1; // the existing file, open for writing
    bool oldReadable_ = false;
    bool keepTail_ = false;
    bool inPlace_ = false;
    std::string inPlaceBytes_;
    unsigned oldMode_ = 0;
    long oldUid_ = -1;
    long oldGid_ = -1;
    int slot_ = -1;
};

// The pieces of a replacement, for writers that work relative to a folder's
// descriptor (from-table). All plain POSIX.

// Creates a new hidden file ".NAME.XXXXXX" (or ".save-XXXXXX" where that name
// would be too long) in the folder `folderFd` with O_EXCL, never through a
// symlink, with the given mode (the umask applies). Returns the descriptor
// and sets `tempName`, or -1 with errno set.
int createTemporaryFileAt(int folderFd, const std::string& name, unsigned mode, std::string& tempName);

// Copies the bytes of `from` at and after `offset` to the same offsets of
// `to` (in the kernel where it can), leaving holes as holes; `to` ends as
// long as `from`.
FileStatus copyTail(int from, int to, std::int64_t offset);

// fsync of a folder, so that the names renamed in it last; a file system
// that cannot sync folders is no failure.
FileStatus syncFolder(int folderFd);

// Closes the descriptor `fd` holds when the scope ends, if it holds one
// (>= 0) then: one set later, or given up by setting it to -1, counts.
class FdCloser {
public:
    explicit FdCloser(int& fd) : fd_(fd) {}
    ~FdCloser();
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;

private:
    int& fd_;
};

// Writes `size` bytes over the start of the open file `fd`, every write
// checked, cuts the file to them unless `keepTail`, and syncs it.
FileStatus writeInPlace(int fd, const void* data, std::size_t size, bool keepTail);

// Gives the new file `fd` the owner and group `uid`/`gid` where they differ
// from its own; false when the system does not let us.
bool keepOwner(int fd, long uid, long gid);

// Has SIGINT, SIGTERM and SIGHUP remove every temporary file or folder still
// registered, then end the process as the signal would. For command-line
// programs; idempotent.
void removeTemporaryFilesOnSignals();

// Registers a temporary path (file or empty folder) for removal on those
// signals; returns a slot for unregisterTemporaryPath, or -1 when full. The
// string must stay alive and unchanged until it is unregistered.
int registerTemporaryPath(const std::string& path);
void unregisterTemporaryPath(int slot);

// Temporary files made relative to folder descriptors (a batch of many), for
// the signal cleanup: the entries [first, count) are removed. The list and
// its entries change only while signals are held (SignalsHeld); threads that
// run meanwhile must block the signals.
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
