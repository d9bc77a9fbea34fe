#include "safepath.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cctype>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileStatus refusedFor(mode_t mode)
{
    return FileStatus::failed(S_ISDIR(mode) ? "is a folder" : "is not a regular file");
}

// Where a chain of symlinks at `path` ends; the last name need not exist.
FileStatus followLinks(const std::string& path, std::string& target)
{
    target = path;
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return FileStatus::ok();
        if (hops == 40)
            return FileStatus::fromErrno(ELOOP);
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0)
            return FileStatus::fromErrno(errno);
        link.resize(static_cast<std::size_t>(n));
        if (link.empty())
            return FileStatus::fromErrno(ENOENT);
        if (link.front() != '/') {
            const std::size_t slash = target.rfind('/');
            if (slash != std::string::npos)
                link = target.substr(0, slash + 1) + link;
        }
        target = link;
    }
}

// Temporary paths to remove when a signal ends the process. Fixed slots, so
// that the handler allocates nothing and takes no lock.
constexpr int kTempSlots = 16;
std::atomic<const char*> tempPaths[kTempSlots];

extern "C" void removeTemporariesAndDie(int sig)
{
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

// Holds the cleanup signals while a temporary path is made and registered,
// so that none can strike in between and leave the path behind.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (int sig : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&held, sig);
        ::sigprocmask(SIG_BLOCK, &held, &old_);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_;
};

} // namespace

FileStatus FileStatus::fromErrno(int error)
{
    return failed(causeOf(error));
}

std::string causeOf(int error)
{
    if (error == EISDIR)
        return "is a folder";
    // strerrordesc_np is the untranslated text: our messages are English
    // whatever locale Qt has set.
    const char* text = ::strerrordesc_np(error);
    std::string cause = text ? text : "error " + std::to_string(error);
    if (cause.size() > 1 && std::isupper(static_cast<unsigned char>(cause[0])) &&
        std::islower(static_cast<unsigned char>(cause[1])))
        cause[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(cause[0])));
    return cause;
}

FileStatus readRegularFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes)
{
    // Looking first keeps us from opening a device at all (opening some has
    // effects); the check after the open closes the gap to a swap.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return FileStatus::fromErrno(errno);
    if (!S_ISREG(st.st_mode))
        return refusedFor(st.st_mode);
    // O_NONBLOCK: should a FIFO take the file's place meanwhile, the open
    // still returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return FileStatus::fromErrno(errno);
    FileStatus status;
    if (::fstat(fd, &st) != 0)
        status = FileStatus::fromErrno(errno);
    else if (!S_ISREG(st.st_mode))
        status = refusedFor(st.st_mode);
    else
        status = readDescriptor(fd, limit, bytes);
    ::close(fd);
    return status;
}

FileStatus readDescriptor(int fd, std::size_t limit, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    std::uint8_t chunk[65536];
    while (bytes.size() < limit) {
        const std::size_t want = std::min(sizeof chunk, limit - bytes.size());
        const ssize_t n = ::read(fd, chunk, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return FileStatus::fromErrno(errno);
        if (n == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return FileStatus::ok();
}

FileStatus writeDescriptor(int fd, const void* data, std::size_t size)
{
    const auto* at = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return FileStatus::fromErrno(errno);
        if (n == 0)
            return FileStatus::fromErrno(ENOSPC);
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return FileStatus::ok();
}

FileStatus closeDescriptor(int fd)
{
    // Linux closes the descriptor even when close() fails: never retry.
    if (::close(fd) != 0 && errno != EINTR)
        return FileStatus::fromErrno(errno);
    return FileStatus::ok();
}

ReplacementFile::ReplacementFile(const std::string& path)
{
    if (path.empty()) {
        status_ = FileStatus::fromErrno(ENOENT);
        return;
    }
    if (status_ = followLinks(path, target_); !status_)
        return;

    struct stat st;
    if (::stat(target_.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            status_ = refusedFor(st.st_mode);
            return;
        }
        // Writable is what an open for writing says, not the mode bits: it
        // answers for root, ACLs and read-only mounts alike. No O_TRUNC: the
        // old file is left untouched.
        const int probe = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (probe < 0) {
            status_ = FileStatus::fromErrno(errno);
            return;
        }
        const bool regular = ::fstat(probe, &st) == 0 && S_ISREG(st.st_mode);
        ::close(probe);
        if (!regular) {
            status_ = refusedFor(st.st_mode);
            return;
        }
        exists_ = true;
        oldMode_ = st.st_mode & 0777;
        oldUid_ = static_cast<long>(st.st_uid);
        oldGid_ = static_cast<long>(st.st_gid);
    } else if (errno != ENOENT) {
        status_ = FileStatus::fromErrno(errno);
        return;
    } else if (!target_.empty() && target_.back() == '/') {
        status_ = FileStatus::fromErrno(ENOENT);
        return;
    }

    const SignalsHeld held;
    // Beside the target, named after it, unless that name would be too long.
    const std::size_t slash = target_.rfind('/');
    const std::size_t nameLength = slash == std::string::npos ? target_.size() : target_.size() - slash - 1;
    temp_ = nameLength + 7 <= NAME_MAX ? target_ + ".XXXXXX" : target_.substr(0, slash + 1) + ".save-XXXXXX";
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        status_ = FileStatus::fromErrno(errno);
        temp_.clear();
        return;
    }
    slot_ = registerTemporaryPath(temp_);
}

ReplacementFile::~ReplacementFile()
{
    discard();
}

FileStatus ReplacementFile::write(const void* data, std::size_t size)
{
    if (status_ && fd_ >= 0)
        status_ = writeDescriptor(fd_, data, size);
    return status_;
}

FileStatus ReplacementFile::commit()
{
    if (!status_ || temp_.empty()) {
        discard();
        return status_;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // Reopened by name: another writer may have filled it (and a printer
    // engine may have replaced it with a new file of the same name).
    const int fd = ::open(temp_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        status_ = FileStatus::fromErrno(errno);
        discard();
        return status_;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        status_ = FileStatus::failed("the temporary file changed");
    } else if (::fsync(fd) != 0) {
        status_ = FileStatus::fromErrno(errno);
    } else {
        mode_t mode;
        if (exists_) {
            mode = static_cast<mode_t>(oldMode_);
            if (st.st_uid != static_cast<uid_t>(oldUid_) || st.st_gid != static_cast<gid_t>(oldGid_)) {
                // Root keeps owner and group; a user may keep the group when a
                // member of it. Otherwise the old group's rights would pass to
                // ours, so they are dropped.
                if (::fchown(fd, static_cast<uid_t>(oldUid_), static_cast<gid_t>(oldGid_)) != 0 &&
                    ::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(oldGid_)) != 0)
                    mode &= ~static_cast<mode_t>(070);
            }
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        if (::fchmod(fd, mode) != 0)
            status_ = FileStatus::fromErrno(errno);
    }
    if (const FileStatus closed = closeDescriptor(fd); status_ && !closed)
        status_ = closed;
    if (status_ && ::rename(temp_.c_str(), target_.c_str()) != 0)
        status_ = FileStatus::fromErrno(errno);
    if (!status_) {
        discard();
        return status_;
    }
    unregisterTemporaryPath(slot_);
    slot_ = -1;
    temp_.clear();
    return status_;
}

void ReplacementFile::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        unregisterTemporaryPath(slot_);
        slot_ = -1;
        temp_.clear();
        if (status_)
            status_ = FileStatus::failed("discarded");
    }
}

void removeTemporaryFilesOnSignals()
{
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

int makeTemporaryFolder(std::string& pathTemplate)
{
    const SignalsHeld held;
    if (!::mkdtemp(pathTemplate.data()))
        return -1;
    return registerTemporaryPath(pathTemplate);
}

void unregisterTemporaryPath(int slot)
{
    if (slot >= 0 && slot < kTempSlots)
        tempPaths[slot].store(nullptr);
}
