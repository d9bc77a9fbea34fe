#include "safepath.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// About 10,000 names on ext4.
constexpr off_t kSweptFolderSize = 256 * 1024;

FileStatus refusedFor(mode_t mode)
{
    return FileStatus::failed(S_ISDIR(mode) ? "is a folder" : "is not a regular file");
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// What the kernel's fs.protected_symlinks allows: outside a world-writable
// sticky folder any link; inside one, the follower's own links and the
// folder owner's.
bool mayFollow(const std::string& link, const struct stat& linkStat)
{
    struct stat folder;
    if (::stat(folderOf(link).c_str(), &folder) != 0)
        return false;
    if (!(folder.st_mode & S_ISVTX) || !(folder.st_mode & S_IWOTH))
        return true;
    return linkStat.st_uid == ::geteuid() || linkStat.st_uid == folder.st_uid;
}

} // namespace

FileStatus resolveForWriting(const std::string& path, std::string& target)
{
    target = path;
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (::lstat(target.c_str(), &st) != 0) {
            if (errno == ENOENT && hops > 0)
                return FileStatus::failed("not writing through a symbolic link that leads nowhere");
            return FileStatus::ok(); // a new name; the folder's open tells what else is wrong
        }
        if (!S_ISLNK(st.st_mode))
            return FileStatus::ok();
        if (hops == 40)
            return FileStatus::fromErrno(ELOOP);
        if (!mayFollow(target, st))
            return FileStatus::failed("is another user's symbolic link in a shared folder");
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
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        status = FileStatus::fromErrno(errno);
        return -1;
    }
    if (::fstat(fd.get(), &st) != 0) {
        status = FileStatus::fromErrno(errno);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        status = refusedFor(st.st_mode);
        return -1;
    }
    // Opened but not read: some (/proc/kmsg) lose what a read takes.
    if (isKernelFile(fd.get())) {
        status = FileStatus::failed(kKernelFile);
        return -1;
    }
    status = FileStatus::ok();
    return fd.release();
}

FileStatus readRegularFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes)
{
    FileStatus status;
    const Descriptor fd(openRegularFile(path, status));
    if (!fd)
        return status;
    return readDescriptor(fd.get(), limit, bytes);
}

FileStatus readDescriptor(int fd, std::size_t limit, std::vector<std::uint8_t>& bytes, off_t from)
{
    bytes.clear();
    std::uint8_t chunk[65536];
    while (bytes.size() < limit) {
        const std::size_t want = std::min(sizeof chunk, limit - bytes.size());
        const ssize_t n =
            from < 0 ? ::read(fd, chunk, want) : ::pread(fd, chunk, want, from + static_cast<off_t>(bytes.size()));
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

ReplacementFile::ReplacementFile(const std::string& path, const ReplaceRules& rules)
{
    if (path.empty()) {
        refused_ = FileStatus::fromErrno(ENOENT);
        return;
    }
    if (refused_ = resolveForWriting(path, target_); !refused_)
        return;

    // Everything below is relative to the folder, opened once: the name we
    // check is the name we replace.
    const std::size_t slash = target_.rfind('/');
    const std::string name = target_.substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.empty() || name == "." || name == "..") {
        struct stat st;
        refused_ = ::stat(target_.c_str(), &st) == 0 ? refusedFor(st.st_mode) : FileStatus::fromErrno(errno);
        return;
    }
    folder_.reset(::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder_) {
        refused_ = FileStatus::fromErrno(errno);
        return;
    }
    // A killed save's leftovers go with the next save into a folder of a
    // usual size; reading a listing of 100,000 names would cost a single
    // save ten times its time (from-table sweeps every folder it writes).
    if (struct stat folder; ::fstat(folder_.get(), &folder) == 0 && folder.st_size <= kSweptFolderSize)
        removeLeftovers(folder_.get());

    if (!staged_.look(folder_.get(), name, rules))
        return;
    const SignalsHeld held;
    if (!staged_.create())
        return;
    if (!staged_.tempName().empty()) {
        temp_ = slash == std::string::npos ? staged_.tempName() : target_.substr(0, slash + 1) + staged_.tempName();
        slot_ = registerTemporaryPath(temp_);
    }
}

ReplacementFile::~ReplacementFile()
{
    discard();
}

const FileStatus& ReplacementFile::status() const
{
    return refused_ ? staged_.status() : refused_;
}

void ReplacementFile::unregister()
{
    unregisterTemporaryPath(slot_);
    slot_ = -1;
}

FileStatus ReplacementFile::write(const void* data, std::size_t size)
{
    if (!refused_)
        return refused_;
    return staged_.write(data, size);
}

FileStatus ReplacementFile::commit(struct stat* committed)
{
    if (!refused_)
        return refused_;
    const FileStatus done = staged_.commit(committed);
    unregister();
    return done;
}

void ReplacementFile::discard()
{
    staged_.discard();
    unregister();
}
