#include "replace.h"

#include <cctype>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

constexpr const char* kChanged = "the file changed during the save";

FileStatus refusedFor(mode_t mode)
{
    return FileStatus::failed(S_ISDIR(mode) ? "is a folder" : "is not a regular file");
}

// What names the run in its temporary files: the process space, the process
// and when it started, so that a later run can tell whether it is gone.
struct RunTag {
    unsigned long long space = 0; // the PID namespace
    long long pid = 0;
    unsigned long long start = 0; // clock ticks after boot
};

bool startOf(long long pid, unsigned long long& start)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%lld/stat", pid);
    std::FILE* f = std::fopen(path, "re");
    if (!f)
        return false;
    char text[1024];
    const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    // The name in parentheses may hold anything; the fields follow the last
    // ')': state is field 3, the start time field 22.
    const char* at = std::strrchr(text, ')');
    if (!at)
        return false;
    ++at;
    for (int field = 3; field < 22 && at; ++field)
        at = std::strchr(at + 1, ' ');
    return at && std::sscanf(at, " %llu", &start) == 1;
}

// A copy, under a lock: saves may run on more than one thread.
RunTag runTag()
{
    static std::mutex lock;
    static RunTag tag;
    static long long taggedPid = -1;
    const std::lock_guard<std::mutex> held(lock);
    // Again in a child after fork: it is a run of its own.
    if (const long long pid = ::getpid(); pid != taggedPid) {
        tag = {};
        tag.pid = pid;
        struct stat st;
        if (::stat("/proc/self/ns/pid", &st) == 0)
            tag.space = static_cast<unsigned long long>(st.st_ino);
        startOf(pid, tag.start);
        taggedPid = pid;
    }
    return tag;
}

std::string tagText(const RunTag& tag)
{
    return std::to_string(tag.space) + "-" + std::to_string(tag.pid) + "-" + std::to_string(tag.start);
}

// ".NAME.SPACE-PID-START.XXXXXX" → the tag; false for any other name.
bool tagOf(const char* name, RunTag& tag)
{
    const std::size_t length = std::strlen(name);
    if (name[0] != '.' || length < 16 || name[length - 7] != '.')
        return false;
    for (std::size_t i = length - 6; i < length; ++i) {
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    }
    std::size_t dot = length - 8;
    while (dot > 0 && name[dot] != '.')
        --dot;
    if (dot == 0)
        return false;
    const std::string middle(name + dot + 1, name + length - 7);
    int used = 0;
    if (std::sscanf(middle.c_str(), "%llu-%lld-%llu%n", &tag.space, &tag.pid, &tag.start, &used) != 3 ||
        static_cast<std::size_t>(used) != middle.size() || tag.pid <= 0)
        return false;
    return std::all_of(middle.begin(), middle.end(), [](char c) { return c == '-' || std::isdigit(c); });
}

bool runIsGone(const RunTag& tag)
{
    unsigned long long start = 0;
    if (startOf(tag.pid, start))
        return start != tag.start; // the number went to a new process
    // No such process, as far as a working /proc can tell.
    struct stat st;
    return ::stat("/proc/self/stat", &st) == 0 && ::kill(static_cast<pid_t>(tag.pid), 0) != 0 && errno == ESRCH;
}

// A new hidden file ".NAME.TAG.XXXXXX" (or ".save.TAG.XXXXXX" where that
// would be too long) with O_EXCL. Not ending in the
// target's extension: what a crash leaves matches no "*.OM7".
Descriptor createTemporaryFileAt(int folderFd, const std::string& name, mode_t mode, std::string& tempName)
{
    const std::string tag = tagText(runTag());
    const std::string stem =
        name.size() + tag.size() + 10 <= NAME_MAX ? "." + name + "." + tag + "." : ".save." + tag + ".";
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
        // O_EXCL: a name someone made first, a symlink included, is never
        // opened; the next name is tried.
        const int fd = ::openat(folderFd, tempName.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return Descriptor(fd);
    }
    errno = EEXIST;
    return Descriptor();
}

// Copies the bytes of `from` at and after `offset` to the same offsets of
// `to` (in the kernel where it can), leaving holes as holes; `to` ends as
// long as `from`.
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

// Writes `size` bytes over the start of the open file `fd`, every write
// checked, cuts the file to them unless `keepTail`, and syncs it.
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

// Gives the new file `fd` the owner and group where they differ from its
// own; false when the system does not let us.
bool keepOwner(int fd, uid_t uid, gid_t gid)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    if (st.st_uid == uid && st.st_gid == gid)
        return true;
    return ::fchown(fd, uid, gid) == 0;
}

// The lock of one update at a time, waited for a while: an update takes
// milliseconds, and a program that holds it much longer has stopped.
FileStatus lockForUpdate(int fd)
{
    const timespec step{0, 2'000'000};
    for (int waited = 0; waited < 5000; ++waited) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return FileStatus::ok();
        if (errno == EINTR)
            continue;
        // A file system without locks: the check before the rename remains.
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL)
            return FileStatus::ok();
        if (errno != EWOULDBLOCK)
            return FileStatus::fromErrno(errno);
        ::nanosleep(&step, nullptr);
    }
    return FileStatus::failed("another program has kept the file locked for 10 seconds");
}

bool sameFile(const struct stat& st, dev_t dev, ino_t ino)
{
    return st.st_dev == dev && st.st_ino == ino;
}

} // namespace

bool isKernelFile(int fd)
{
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return false;
    // From linux/magic.h: proc, sysfs, debugfs, securityfs, tracefs,
    // cgroup, cgroup2, configfs, bpf, efivarfs.
    for (const unsigned long magic : {0x9fa0ul, 0x62656572ul, 0x64626720ul, 0x73636673ul, 0x74726163ul, 0x27e0ebul,
                                      0x63677270ul, 0x62656570ul, 0xcafe4a11ul, 0xde5e81e4ul}) {
        if (static_cast<unsigned long>(fs.f_type) == magic)
            return true;
    }
    return false;
}

StagedFile::~StagedFile()
{
    discard();
}

FileStatus StagedFile::fail(FileStatus status)
{
    status_ = std::move(status);
    discard();
    return status_;
}

bool StagedFile::mayWriteInPlace() const
{
    return rules_.inPlace && old_ && oldLinks_ == 1;
}

void StagedFile::dropTemporary()
{
    if (!tempName_.empty()) {
        // Only our own file: a name swapped meanwhile is another's.
        struct stat st;
        if (::fstatat(folder_, tempName_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(st, tempDev_, tempIno_))
            ::unlinkat(folder_, tempName_.c_str(), 0);
        tempName_.clear();
    }
    fd_.reset();
}

FileStatus StagedFile::look(int folderFd, const std::string& name, const ReplaceRules& rules)
{
    discard();
    status_ = FileStatus::ok();
    old_.reset();
    readable_ = finished_ = false;
    held_ = {};
    tempDev_ = 0;
    tempIno_ = 0;
    oldMode_ = 0;
    oldLinks_ = 0;
    oldSize_ = written_ = 0;
    folder_ = folderFd;
    name_ = name;
    rules_ = rules;

    // What is there now decides: a symlink is replaced, never followed; an
    // existing file is opened without following one.
    for (int attempt = 0;; ++attempt) {
        struct stat st;
        if (::fstatat(folder_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return fail(FileStatus::fromErrno(errno));
            held_ = {};
            break;
        }
        held_ = {true, st.st_dev, st.st_ino};
        if (S_ISLNK(st.st_mode))
            break;
        if (!S_ISREG(st.st_mode))
            return fail(refusedFor(st.st_mode));
        // Writable is what an open for writing says, not the mode bits: it
        // answers for root, ACLs and read-only mounts alike. No O_TRUNC: the
        // old file is left untouched until it is replaced or written.
        constexpr int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;
        old_.reset(::openat(folder_, name_.c_str(), O_RDWR | flags));
        readable_ = bool(old_);
        if (!old_ && errno == EACCES)
            old_.reset(::openat(folder_, name_.c_str(), O_WRONLY | flags));
        if (!old_) {
            // Swapped for a symlink or removed since we looked: look again.
            if ((errno == ELOOP || errno == ENOENT) && attempt < 100)
                continue;
            return fail(FileStatus::fromErrno(errno));
        }
        if (::fstat(old_.get(), &st) != 0)
            return fail(FileStatus::fromErrno(errno));
        if (!S_ISREG(st.st_mode))
            return fail(refusedFor(st.st_mode));
        if (isKernelFile(old_.get()))
            return fail(FileStatus::failed(kKernelFile));
        if (rules_.sameFile) {
            if (const FileStatus locked = lockForUpdate(old_.get()); !locked)
                return fail(locked);
            // Whoever held the lock may have renamed a new file onto the
            // name meanwhile: that one is the file to update.
            struct stat now;
            if (::fstatat(folder_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
                !sameFile(now, st.st_dev, st.st_ino)) {
                old_.reset();
                if (attempt < 100)
                    continue;
                return fail(FileStatus::failed(kChanged));
            }
        }
        held_ = {true, st.st_dev, st.st_ino};
        oldMode_ = st.st_mode & 0777;
        oldUid_ = st.st_uid;
        oldGid_ = st.st_gid;
        oldLinks_ = st.st_nlink;
        oldSize_ = st.st_size;
        break;
    }
    return status_;
}

FileStatus StagedFile::stage(int folderFd, const std::string& name, const ReplaceRules& rules)
{
    if (!look(folderFd, name, rules))
        return status_;
    return create();
}

FileStatus StagedFile::create()
{
    if (!status_)
        return status_;
    // A new file gets the umask's mode at once; a replacement stays private
    // until it has the old file's owner and mode.
    fd_ = createTemporaryFileAt(folder_, name_, old_ ? 0600 : 0666, tempName_);
    if (!fd_) {
        const int error = errno;
        tempName_.clear();
        if (mayWriteInPlace()) {
            inPlace_ = true; // the folder takes no new file: write the old one
            return status_;
        }
        if (old_ && rules_.inPlace)
            return fail(FileStatus::failed("it has other hard links, and no new file can be made beside it: " +
                                           causeOf(error)));
        return fail(FileStatus::fromErrno(error));
    }
    struct stat st;
    if (::fstat(fd_.get(), &st) != 0)
        return fail(FileStatus::fromErrno(errno));
    tempDev_ = st.st_dev;
    tempIno_ = st.st_ino;
    // A replacement under another owner or group would hand the file over
    // (and the old group's rights to ours).
    if (old_ && !keepOwner(fd_.get(), oldUid_, oldGid_)) {
        if (mayWriteInPlace()) {
            dropTemporary();
            inPlace_ = true;
            return status_;
        }
        return fail(FileStatus::failed(oldLinks_ > 1 && rules_.inPlace
                                           ? "it has other hard links, and a new file cannot keep its owner"
                                           : "a new file cannot keep its owner"));
    }
    return status_;
}

FileStatus StagedFile::write(const void* data, std::size_t size)
{
    if (!status_)
        return status_;
    if (finished_)
        return fail(FileStatus::failed("written after it was finished"));
    // In place, nothing is touched before commit(): a save given up before
    // then leaves the old file as it was.
    if (rules_.inPlace)
        pending_.append(static_cast<const char*>(data), size);
    if (fd_) {
        if (const FileStatus written = writeDescriptor(fd_.get(), data, size); !written)
            return fail(written);
    }
    written_ += static_cast<std::int64_t>(size);
    return status_;
}

FileStatus StagedFile::finish(bool sync)
{
    if (!status_ || finished_ || inPlace_) {
        finished_ = true;
        return status_;
    }
    finished_ = true;
    if (!fd_)
        return fail(FileStatus::failed("nothing staged"));
    if (old_ && rules_.keepTail && oldSize_ > written_) {
        if (!readable_) {
            // Kept bytes we cannot read cannot be carried over.
            if (mayWriteInPlace()) {
                dropTemporary();
                inPlace_ = true;
                return status_;
            }
            return fail(FileStatus::failed("its bytes beyond the new ones cannot be read to be kept"));
        }
        if (const FileStatus copied = copyTail(old_.get(), fd_.get(), written_); !copied)
            return fail(copied);
    }
    if (old_ && ::fchmod(fd_.get(), static_cast<mode_t>(oldMode_)) != 0)
        return fail(FileStatus::fromErrno(errno));
    if (sync && ::fsync(fd_.get()) != 0)
        return fail(FileStatus::fromErrno(errno));
    return status_;
}

FileStatus StagedFile::commit(struct stat* committed)
{
    if (!status_)
        return status_;
    if (!finished_ && !finish(true))
        return status_;
    if (inPlace_) {
        status_ = writeInPlace(old_.get(), pending_.data(), pending_.size(), rules_.keepTail);
        inPlace_ = false;
        pending_.clear();
        if (status_ && committed && ::fstat(old_.get(), committed) != 0)
            status_ = FileStatus::fromErrno(errno);
        return status_;
    }
    if (const FileStatus closed = fd_.close(); !closed)
        return fail(closed);
    if (const FileStatus renamed = renameVerified(folder_, tempName_.c_str(), tempDev_, tempIno_, name_.c_str(),
                                                  rules_.sameFile ? &held_ : nullptr, committed);
        !renamed)
        return fail(renamed);
    tempName_.clear();
    pending_.clear();
    // The new name is in the folder's own blocks: without this a crash may
    // bring back the old file, or no file at all for a new name.
    status_ = syncFolder(folder_);
    return status_;
}

FileStatus StagedFile::handOver()
{
    const FileStatus closed = fd_.close();
    tempName_.clear();
    old_.reset();
    return status_ ? closed : status_;
}

void StagedFile::discard()
{
    dropTemporary();
    inPlace_ = false;
    pending_.clear();
}

FileStatus renameVerified(int folderFd, const char* tempName, dev_t dev, ino_t ino, const char* name,
                          const NameHeld* expected, struct stat* after)
{
    struct stat st;
    if (::fstatat(folderFd, tempName, &st, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(st, dev, ino))
        return FileStatus::failed("its temporary file was swapped for another during the save");
    if (expected && expected->present &&
        (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(st, expected->dev, expected->ino)))
        return FileStatus::failed(kChanged);
    int renamed;
    if (expected && !expected->present) {
        // A new name must still be free: another writer's new file stays.
        renamed = ::renameat2(folderFd, tempName, folderFd, name, RENAME_NOREPLACE);
        if (renamed != 0 && errno == EINVAL) {
            // A file system without it: look, then rename.
            if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                errno = EEXIST;
            else if (errno == ENOENT)
                renamed = ::renameat(folderFd, tempName, folderFd, name);
        }
    } else {
        renamed = ::renameat(folderFd, tempName, folderFd, name);
    }
    if (renamed != 0)
        return errno == EEXIST ? FileStatus::failed(kChanged) : FileStatus::fromErrno(errno);
    // Another writer may have swapped the temporary name between our look
    // and the rename: then the name holds their file, and we say so.
    if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(st, dev, ino))
        return FileStatus::failed("its temporary file was swapped for another during the save");
    if (after)
        *after = st;
    return FileStatus::ok();
}

FileStatus syncFolder(int folderFd)
{
    if (::fsync(folderFd) != 0 && errno != EINVAL)
        return FileStatus::fromErrno(errno);
    return FileStatus::ok();
}

void removeLeftovers(int folderFd)
{
    const RunTag self = runTag();
    if (self.space == 0)
        return; // no /proc: no telling which runs are gone
    const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    const uid_t me = ::geteuid();
    std::vector<std::pair<RunTag, bool>> known;
    while (const dirent* entry = ::readdir(dir)) {
        RunTag tag;
        if (entry->d_name[0] != '.' || !tagOf(entry->d_name, tag) || tag.space != self.space ||
            (tag.pid == self.pid && tag.start == self.start))
            continue;
        const auto found = std::find_if(known.begin(), known.end(), [&](const auto& k) {
            return k.first.pid == tag.pid && k.first.start == tag.start;
        });
        const bool gone = found != known.end() ? found->second : known.emplace_back(tag, runIsGone(tag)).second;
        struct stat st;
        if (gone && ::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == me)
            ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(dir);
}
