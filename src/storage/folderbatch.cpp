/*
 * Writes many files below one folder as a batch: stage() puts a file's data under a temporary name
 * beside its target, and commit() syncs the file system once, then renames the temporaries in the
 * order staged. Folders are opened one component at a time and kept by index, so later steps use
 * descriptors, not paths. Where a temporary file will not do, stage() writes into the existing
 * file at once, and dropping the batch does not undo that. Entries and temporaries are parallel
 * lists, the latter also published to the registered list, so both grow and shrink only while
 * signals are held.
 */
#include "folderbatch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names that stay where they are until the batch is done, for the signal
// handler and for renameat.
class NameArena {
public:
    // Blocks are never moved or resized, so earlier pointers stay valid; growing `blocks_` moves
    // only their owners. A name that does not fit starts a new block of 64 KiB, or larger if it
    // needs more, and the rest of the old block stays unused.
    const char* add(std::string_view text)
    {
        const std::size_t need = text.size() + 1;
        if (need > left_) {
            const std::size_t size = std::max<std::size_t>(need, 64 * 1024);
            blocks_.push_back(std::make_unique<char[]>(size));
            at_ = blocks_.back().get();
            left_ = size;
        }
        char* copy = at_;
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = '\0';
        at_ += need;
        left_ -= need;
        return copy;
    }
    void clear()
    {
        blocks_.clear();
        at_ = nullptr;
        left_ = 0;
    }

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* at_ = nullptr;
    std::size_t left_ = 0;
};

FileStatus refusedFor(mode_t mode)
{
    return FileStatus::failed(S_ISDIR(mode) ? "is a folder" : "is not a regular file");
}

} // namespace

struct FolderBatch::State {
    struct Folder {
        int fd;
        bool named;
    };
    struct Entry {
        std::size_t folder;
        const char* name;
    };

    int root;
    // Entry 0 is the batch's root, whose descriptor belongs to the caller; the others are opened
    // and closed here.
    std::vector<Folder> folders;
    std::unordered_map<std::string, std::size_t> folderIndex;
    std::vector<Entry> entries;
    // Parallel to entries; a file written in place has no temporary name.
    std::vector<TemporaryFileList::Entry> temps;
    TemporaryFileList list;
    NameArena names;

    FileStatus folderFor(std::string_view path, std::size_t& index);
    void removeTemporaries(std::size_t from);
    void reset();
};

// Finds or opens the folder `path`, parents first: for "a/b" it opens "a" from the root, then "b"
// from "a". O_NOFOLLOW guards only the last component of an open, so opening "a/b" in one call
// would still follow a link at "a".
FileStatus FolderBatch::State::folderFor(std::string_view path, std::size_t& index)
{
    if (path.empty()) {
        index = 0;
        return FileStatus::ok();
    }
    if (const auto found = folderIndex.find(std::string(path)); found != folderIndex.end()) {
        index = found->second;
        return FileStatus::ok();
    }
    const std::size_t slash = path.rfind('/');
    std::size_t parent = 0;
    if (slash != std::string_view::npos) {
        if (const FileStatus up = folderFor(path.substr(0, slash), parent); !up)
            return up;
    }
    const std::string name(path.substr(slash == std::string_view::npos ? 0 : slash + 1));
    const int parentFd = folders[parent].fd;
    const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, as fstatat may overwrite errno. The second look tells a symbolic link
        // from another non-folder, which the error code alone does not.
        const int error = errno;
        struct stat st;
        if ((error == ELOOP || error == ENOTDIR) && ::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            return FileStatus::failed("the folder " + std::string(path) +
                                      (S_ISLNK(st.st_mode) ? " became a symbolic link" : " is not a folder any more"));
        return FileStatus::fromErrno(error);
    }
    index = folders.size();
    folders.push_back({fd, false});
    folderIndex.emplace(std::string(path), index);
    return FileStatus::ok();
}

void FolderBatch::State::removeTemporaries(std::size_t from)
{
    for (std::size_t i = from; i < temps.size(); ++i) {
        if (temps[i].name)
            ::unlinkat(temps[i].folderFd, temps[i].name, 0);
    }
}

void FolderBatch::State::reset()
{
    {
        const SignalsHeld held;
        list.first = list.count = 0;
        entries.clear();
        temps.clear();
        list.entries = nullptr;
    }
    for (std::size_t i = 1; i < folders.size(); ++i)
        ::close(folders[i].fd);
    folders.resize(1);
    folders[0].named = false;
    folderIndex.clear();
    names.clear();
}

FolderBatch::FolderBatch(int folderFd) : d_(std::make_unique<State>())
{
    d_->root = folderFd;
    d_->folders.push_back({folderFd, false});
    registerTemporaryFileList(&d_->list);
}

FolderBatch::~FolderBatch()
{
    // Files staged but not committed are dropped while the list is still registered, so a signal
    // in between still finds them.
    d_->removeTemporaries(d_->list.first);
    registerTemporaryFileList(nullptr);
    d_->reset();
}

std::size_t FolderBatch::staged() const
{
    return d_->entries.size();
}

bool FolderBatch::full() const
{
    // Every folder stays open until the batch is committed.
    return d_->folders.size() >= 256;
}

FileStatus FolderBatch::stage(std::string_view path, const void* data, std::size_t size)
{
    State& d = *d_;
    const std::size_t slash = path.rfind('/');
    std::size_t folder = 0;
    if (const FileStatus found =
            d.folderFor(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash), folder);
        !found)
        return found;
    const int folderFd = d.folders[folder].fd;
    const char* name = d.names.add(path.substr(slash == std::string_view::npos ? 0 : slash + 1));

    // What is there now decides, not what the check saw: a symlink is
    // replaced, never followed; an existing file is opened without
    // following one.
    struct stat st {};
    int oldFd = -1;
    const FdCloser closeOld(oldFd);
    bool readable = false;
    if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISREG(st.st_mode)) {
            constexpr int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;
            oldFd = ::openat(folderFd, name, O_RDWR | flags);
            readable = oldFd >= 0;
            if (oldFd < 0 && errno == EACCES)
                oldFd = ::openat(folderFd, name, O_WRONLY | flags);
            // ELOOP means the name became a symbolic link since fstatat: `oldFd` stays -1 and the
            // link is replaced as if no file were there.
            if (oldFd < 0 && errno != ELOOP)
                return FileStatus::fromErrno(errno);
            // Asked again of the open file, since the name may have come to mean another one; the
            // owner, size and mode used below are then those of `oldFd`.
            if (oldFd >= 0 && (::fstat(oldFd, &st) != 0 || !S_ISREG(st.st_mode)))
                return refusedFor(st.st_mode);
        } else if (!S_ISLNK(st.st_mode)) {
            return refusedFor(st.st_mode);
        }
    } else if (errno != ENOENT) {
        return FileStatus::fromErrno(errno);
    }
    const bool exists = oldFd >= 0;

    // Held from before the temporary file exists until it is listed or removed, so that a signal
    // cannot leave behind a file the list does not know.
    const SignalsHeld held;
    std::string tempName;
    int fd = createTemporaryFileAt(folderFd, name, exists ? 0600 : 0666, tempName);
    if (fd < 0 && !exists)
        return FileStatus::fromErrno(errno);
    const std::size_t entry = d.entries.size();
    d.entries.push_back({folder, name});
    d.temps.push_back({folderFd, fd >= 0 ? d.names.add(tempName) : nullptr});
    // push_back may have moved the array, so the list needs its new address.
    d.list.entries = d.temps.data();
    d.list.count = d.temps.size();
    auto dropTemporary = [&] {
        ::close(fd);
        fd = -1;
        ::unlinkat(folderFd, d.temps[entry].name, 0);
        d.temps[entry].name = nullptr;
    };
    // Two cases leave only writing in place: the owner cannot be kept, or the old file is not
    // readable and longer than the data, say 100 bytes against 76, so its last 24 could not be
    // copied.
    if (fd >= 0 && exists &&
        (!keepOwner(fd, static_cast<long>(st.st_uid), static_cast<long>(st.st_gid)) ||
         (!readable && static_cast<std::size_t>(st.st_size) > size)))
        dropTemporary();

    FileStatus status;
    if (fd < 0) {
        // In place. A file with other names could be one outside the folder.
        if (st.st_nlink > 1)
            status = FileStatus::failed("it has other hard links and cannot be replaced keeping its owner");
        else
            status = writeInPlace(oldFd, data, size, true);
    } else {
        status = writeDescriptor(fd, data, size);
        if (status && exists && readable)
            status = copyTail(oldFd, fd, static_cast<std::int64_t>(size));
        // A replacement is created with 0600 and gets the old file's permission bits only once its
        // content is complete. The mask leaves out the set-ID and sticky bits.
        if (status && exists && ::fchmod(fd, st.st_mode & 0777) != 0)
            status = FileStatus::fromErrno(errno);
        if (!status)
            dropTemporary();
    }
    if (!status) {
        // Taken off both lists together, which keeps them parallel and the files staged earlier in
        // the batch.
        d.entries.pop_back();
        d.temps.pop_back();
        d.list.count = d.temps.size();
        return status;
    }
    // Synced with the rest of the batch in commit().
    if (fd >= 0) {
        if (const FileStatus closed = closeDescriptor(fd); !closed)
            return closed; // removed with the batch
    }
    return FileStatus::ok();
}

FileStatus FolderBatch::commit(std::size_t& done)
{
    State& d = *d_;
    const std::size_t count = d.entries.size();
    std::size_t synced = count;
    FileStatus status;
    // One syncfs for every file of the batch: measured faster and steadier
    // than fsyncs from 16 threads (10,000 files: median 1.6 s against 4.1 s
    // on a busy disk), since the journal commits once. It also reports a
    // write-back failure of any of them (Linux 5.8 and later).
    if (count > 0 && ::syncfs(d.root) != 0) {
        status = FileStatus::fromErrno(errno);
        synced = 0;
    }

    // Renamed in order, as far as they are on disk.
    done = 0;
    for (; done < synced; ++done) {
        const auto& temp = d.temps[done];
        if (!temp.name)
            continue;
        if (::renameat(temp.folderFd, temp.name, temp.folderFd, d.entries[done].name) != 0) {
            status = FileStatus::fromErrno(errno);
            break;
        }
        d.folders[d.entries[done].folder].named = true;
        // A renamed file has lost its temporary name, so cleaning up must start after it.
        d.list.first = done + 1;
    }
    d.removeTemporaries(done);
    d.list.first = count;
    for (std::size_t f = 0; f < d.folders.size(); ++f) {
        if (!d.folders[f].named)
            continue;
        // A failure lowers `done` to that folder's first entry: with entries in folders 1, 2 and
        // 1, and folder 2 failing, it becomes 1 although all three were renamed. An earlier error
        // is kept, along with its own count.
        if (const FileStatus folderSynced = syncFolder(d.folders[f].fd); !folderSynced && status) {
            // The names in that folder may not last: the first of them failed.
            status = folderSynced;
            done = static_cast<std::size_t>(
                std::find_if(d.entries.begin(), d.entries.end(), [&](const State::Entry& e) { return e.folder == f; }) -
                d.entries.begin());
        }
    }
    d.reset();
    return status;
}
