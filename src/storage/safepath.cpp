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
#include <pthread.h>
#include <sys/random.h>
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

std::atomic<const TemporaryFileList*> tempList{nullptr};

extern "C" void removeTemporariesAndDie(int sig)
{
    if (const TemporaryFileList* list = tempList.load()) {
        for (std::size_t i = list->first; i < list->count; ++i)
            ::unlinkat(list->entries[i].folderFd, list->entries[i].name, 0);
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
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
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

int openRegularFile(const std::string& path, FileStatus& status)
{
    // Looking first keeps us from opening a device at all (opening some has
    // effects); the check after the open closes the gap to a swap.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        status = FileStatus::fromErrno(errno);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        status = refusedFor(st.st_mode);
        return -1;
    }
    // O_NONBLOCK: should a FIFO take the file's place meanwhile, the open
    // still returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        status = FileStatus::fromErrno(errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        status = ::fstat(fd, &st) != 0 ? FileStatus::fromErrno(errno) : refusedFor(st.st_mode);
        ::close(fd);
        return -1;
    }
    status = FileStatus::ok();
    return fd;
}

FileStatus readRegularFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes)
{
    FileStatus status;
    const int fd = openRegularFile(path, status);
    if (fd < 0)
        return status;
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

ReplacementFile::ReplacementFile(const std::string& path, KeepTail keepTail) : keepTail_(keepTail == KeepTail::Yes)
{
    if (path.empty()) {
        status_ = FileStatus::fromErrno(ENOENT);
        return;
    }
    if (status_ = followLinks(path, target_); !status_)
        return;

    // Everything below is relative to the folder, opened once: the name we
    // check is the name we replace.
    const std::size_t slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target_.substr(0, slash);
    name_ = target_.substr(slash == std::string::npos ? 0 : slash + 1);
    struct stat st;
    if (name_.empty() || name_ == "." || name_ == "..") {
        status_ = ::stat(target_.c_str(), &st) == 0 ? refusedFor(st.st_mode) : FileStatus::fromErrno(errno);
        return;
    }
    folderFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) {
        status_ = FileStatus::fromErrno(errno);
        return;
    }

    bool exists = false;
    if (::fstatat(folderFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) {
            status_ = FileStatus::failed("the file changed during the save");
            return;
        }
        if (!S_ISREG(st.st_mode)) {
            status_ = refusedFor(st.st_mode);
            return;
        }
        // Writable is what an open for writing says, not the mode bits: it
        // answers for root, ACLs and read-only mounts alike. No O_TRUNC: the
        // old file is left untouched until it is replaced or written.
        constexpr int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;
        oldFd_ = ::openat(folderFd_, name_.c_str(), O_RDWR | flags);
        oldReadable_ = oldFd_ >= 0;
        if (oldFd_ < 0 && errno == EACCES)
            oldFd_ = ::openat(folderFd_, name_.c_str(), O_WRONLY | flags);
        if (oldFd_ < 0) {
            status_ = FileStatus::fromErrno(errno);
            return;
        }
        if (::fstat(oldFd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            status_ = refusedFor(st.st_mode);
            return;
        }
        exists = true;
        oldMode_ = st.st_mode & 0777;
        oldUid_ = static_cast<long>(st.st_uid);
        oldGid_ = static_cast<long>(st.st_gid);
    } else if (errno != ENOENT) {
        status_ = FileStatus::fromErrno(errno);
        return;
    }

    const SignalsHeld held;
    // A new file gets the umask's mode at once; a replacement stays private
    // until it has the old file's mode.
    fd_ = createTemporaryFileAt(folderFd_, name_, exists ? 0600 : 0666, tempName_);
    if (fd_ < 0) {
        if (exists) {
            inPlace_ = true; // the folder takes no new file: write the old one
            return;
        }
        status_ = FileStatus::fromErrno(errno);
        return;
    }
    temp_ = slash == std::string::npos ? tempName_ : target_.substr(0, slash + 1) + tempName_;
    slot_ = registerTemporaryPath(temp_);
    // A replacement under another owner or group would hand the file over
    // (and the old group's rights to ours); and kept bytes we cannot read
    // cannot be carried over. Either way the old file is written instead.
    if (exists && (!keepOwner(fd_, oldUid_, oldGid_) || (keepTail_ && !oldReadable_ && st.st_size > 0))) {
        ::close(fd_);
        fd_ = -1;
        ::unlinkat(folderFd_, tempName_.c_str(), 0);
        unregisterTemporaryPath(slot_);
        slot_ = -1;
        temp_.clear();
        tempName_.clear();
        inPlace_ = true;
    }
}

ReplacementFile::~ReplacementFile()
{
    discard();
    for (int fd : {oldFd_, folderFd_}) {
        if (fd >= 0)
            ::close(fd);
    }
}

FileStatus ReplacementFile::write(const void* data, std::size_t size)
{
    if (!status_)
        return status_;
    // In place, nothing is touched before commit(): a save given up before
    // then leaves the old file as it was.
    if (inPlace_)
        inPlaceBytes_.append(static_cast<const char*>(data), size);
    else if (fd_ >= 0)
        status_ = writeDescriptor(fd_, data, size);
    return status_;
}

FileStatus ReplacementFile::commitInPlace()
{
    status_ = writeInPlace(oldFd_, inPlaceBytes_.data(), inPlaceBytes_.size(), keepTail_);
    inPlaceBytes_.clear();
    inPlace_ = false;
    return status_;
}

FileStatus ReplacementFile::commit()
{
    if (!status_ || (temp_.empty() && !inPlace_)) {
        discard();
        return status_;
    }
    if (inPlace_)
        return commitInPlace();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // Reopened by name: another writer may have filled it (and a printer
    // engine may have replaced it with a new file of the same name).
    const int fd = ::openat(folderFd_, tempName_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        status_ = FileStatus::fromErrno(errno);
        discard();
        return status_;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        status_ = FileStatus::failed("the temporary file changed");
    else if (keepTail_ && oldFd_ >= 0)
        status_ = copyTail(oldFd_, fd, st.st_size);
    if (status_) {
        mode_t mode;
        if (oldFd_ >= 0) {
            mode = static_cast<mode_t>(oldMode_);
            // Only a file another writer made anew can differ here; it
            // loses the group's rights rather than pass them on.
            if (!keepOwner(fd, oldUid_, oldGid_))
                mode &= ~static_cast<mode_t>(070);
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        if (::fchmod(fd, mode) != 0)
            status_ = FileStatus::fromErrno(errno);
    }
    if (status_ && ::fsync(fd) != 0)
        status_ = FileStatus::fromErrno(errno);
    if (const FileStatus closed = closeDescriptor(fd); status_ && !closed)
        status_ = closed;
    if (status_ && ::renameat(folderFd_, tempName_.c_str(), folderFd_, name_.c_str()) != 0)
        status_ = FileStatus::fromErrno(errno);
    if (!status_) {
        discard();
        return status_;
    }
    unregisterTemporaryPath(slot_);
    slot_ = -1;
    temp_.clear();
    tempName_.clear();
    // The new name is in the folder's own blocks: without this a crash may
    // bring back the old file, or no file at all for a new name.
    status_ = syncFolder(folderFd_);
    return status_;
}

void ReplacementFile::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempName_.empty() && folderFd_ >= 0)
        ::unlinkat(folderFd_, tempName_.c_str(), 0);
    if (!temp_.empty() || inPlace_) {
        unregisterTemporaryPath(slot_);
        slot_ = -1;
        temp_.clear();
        tempName_.clear();
        inPlace_ = false;
        inPlaceBytes_.clear();
        if (status_)
            status_ = FileStatus::failed("discarded");
    }
}

int createTemporaryFileAt(int folderFd, const std::string& name, unsigned mode, std::string& tempName)
{
    // Hidden, and not ending in the target's extension: what a crash leaves
    // behind matches no "*.OM7".
    const std::string stem = name.size() + 8 <= NAME_MAX ? "." + name + "." : std::string(".save-");
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::uint64_t state = [] {
        std::uint64_t seed = 0;
        if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed))
            seed = static_cast<std::uint64_t>(::getpid()) << 32 ^ reinterpret_cast<std::uintptr_t>(&seed);
        return seed | 1;
    }();
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = stem;
        for (int i = 0; i < 6; ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            tempName += letters[state % (sizeof letters - 1)];
        }
        const int fd = ::openat(folderFd, tempName.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC,
                                static_cast<mode_t>(mode));
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

FileStatus copyTail(int from, int to, std::int64_t offset)
{
    struct stat st;
    if (::fstat(from, &st) != 0)
        return FileStatus::fromErrno(errno);
    const off_t size = st.st_size;
    if (size <= offset)
        return FileStatus::ok();
    std::vector<char> buffer; // only where the kernel cannot copy
    auto copyRange = [&](off_t at, off_t end) -> FileStatus {
        while (at < end) {
            if (buffer.empty()) {
                off_t in = at, out = at;
                const ssize_t n = ::copy_file_range(from, &in, to, &out, static_cast<std::size_t>(end - at), 0);
                if (n > 0) {
                    at += n;
                    continue;
                }
                if (n == 0)
                    return FileStatus::ok(); // the old file got shorter meanwhile
                if (errno == EINTR)
                    continue;
                if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM)
                    return FileStatus::fromErrno(errno);
                buffer.resize(1 << 16);
            }
            const ssize_t n = ::pread(from, buffer.data(), std::min<off_t>(end - at, 1 << 16), at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return FileStatus::fromErrno(errno);
            if (n == 0)
                return FileStatus::ok();
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::pwrite(to, buffer.data() + done, static_cast<std::size_t>(n - done), at + done);
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0)
                    return FileStatus::fromErrno(w < 0 ? errno : ENOSPC);
                done += w;
            }
            at += n;
        }
        return FileStatus::ok();
    };
    // Only the parts that hold data are copied; the rest stays a hole.
    for (off_t at = offset; at < size;) {
        off_t data = ::lseek(from, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break;
        off_t hole = data < 0 ? size : ::lseek(from, data, SEEK_HOLE);
        if (data < 0)
            data = at; // no hole detection here: copy it all
        if (hole < 0 || hole > size)
            hole = size;
        if (const FileStatus copied = copyRange(data, hole); !copied)
            return copied;
        at = hole;
    }
    if (::ftruncate(to, size) != 0)
        return FileStatus::fromErrno(errno);
    return FileStatus::ok();
}

FdCloser::~FdCloser()
{
    if (fd_ >= 0)
        ::close(fd_);
}

FileStatus syncFolder(int folderFd)
{
    if (::fsync(folderFd) != 0 && errno != EINVAL)
        return FileStatus::fromErrno(errno);
    return FileStatus::ok();
}

FileStatus writeInPlace(int fd, const void* data, std::size_t size, bool keepTail)
{
    const auto* at = static_cast<const char*>(data);
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(fd, at + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return FileStatus::fromErrno(n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    if (!keepTail && ::ftruncate(fd, static_cast<off_t>(size)) != 0)
        return FileStatus::fromErrno(errno);
    if (::fsync(fd) != 0)
        return FileStatus::fromErrno(errno);
    return FileStatus::ok();
}

bool keepOwner(int fd, long uid, long gid)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    if (st.st_uid == static_cast<uid_t>(uid) && st.st_gid == static_cast<gid_t>(gid))
        return true;
    return ::fchown(fd, static_cast<uid_t>(uid), static_cast<gid_t>(gid)) == 0;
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
