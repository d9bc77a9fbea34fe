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

// Open descriptors and staged files a batch holds before it commits.
constexpr std::size_t kOpenLimit = 256;
constexpr std::size_t kFileLimit = 65536;

constexpr ReplaceRules kRules{.keepTail = true, .inPlace = true, .sameFile = false};

} // namespace

struct FolderBatch::State {
    // Known for the whole run, open while the batch holds descriptors.
    struct Folder {
        std::string path; // below the top folder
        std::size_t parent;
        std::string name;
        Descriptor fd; // none for the top folder, which is the caller's
        dev_t dev;
        ino_t ino;
        bool named = false;   // got a name in this batch
        bool checked = false; // seen in its place in this commit
    };
    struct Entry {
        std::size_t folder;
        const char* name;
        dev_t dev;
        ino_t ino;
        std::size_t inPlace; // index into inPlace, or npos
    };

    int root;
    std::vector<Folder> folders;
    std::unordered_map<std::string, std::size_t> folderIndex;
    std::size_t openFolders = 0;
    std::vector<Entry> entries;
    // Parallel to entries; a file written in place has no temporary name.
    std::vector<TemporaryFileList::Entry> temps;
    std::vector<std::unique_ptr<StagedFile>> inPlace;
    TemporaryFileList list;
    NameArena names;

    int fdOf(std::size_t folder) const { return folder == 0 ? root : folders[folder].fd.get(); }
    FileStatus folderFor(std::string_view path, std::size_t& index);
    FileStatus open(std::size_t index);
    FileStatus checkPlace(std::size_t index);
    void removeTemporaries(std::size_t from);
    void reset();
};

FileStatus FolderBatch::State::open(std::size_t index)
{
    Folder& f = folders[index];
    if (index == 0 || f.fd)
        return FileStatus::ok();
    if (const FileStatus up = open(f.parent); !up)
        return up;
    const int parentFd = fdOf(f.parent);
    Descriptor fd(::openat(parentFd, f.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        const int error = errno;
        struct stat st;
        if ((error == ELOOP || error == ENOTDIR) && ::fstatat(parentFd, f.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            return FileStatus::failed("the folder " + f.path +
                                      (S_ISLNK(st.st_mode) ? " became a symbolic link" : " is not a folder any more"));
        return FileStatus::fromErrno(error);
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return FileStatus::fromErrno(errno);
    if (f.ino == 0) {
        f.dev = st.st_dev;
        f.ino = st.st_ino;
        removeLeftovers(fd.get());
    } else if (st.st_dev != f.dev || st.st_ino != f.ino) {
        return FileStatus::failed("the folder " + f.path + " was moved or replaced during the run");
    }
    f.fd = std::move(fd);
    ++openFolders;
    return FileStatus::ok();
}

FileStatus FolderBatch::State::folderFor(std::string_view path, std::size_t& index)
{
    if (path.empty()) {
        index = 0;
        return FileStatus::ok();
    }
    if (const auto found = folderIndex.find(std::string(path)); found != folderIndex.end()) {
        index = found->second;
        return open(index);
    }
    const std::size_t slash = path.rfind('/');
    std::size_t parent = 0;
    if (slash != std::string_view::npos) {
        if (const FileStatus up = folderFor(path.substr(0, slash), parent); !up)
            return up;
    }
    const std::size_t at = folders.size();
    folders.push_back({std::string(path), parent,
                       std::string(path.substr(slash == std::string_view::npos ? 0 : slash + 1)), Descriptor(), 0, 0});
    if (const FileStatus opened = open(at); !opened) {
        folders.pop_back();
        return opened;
    }
    folderIndex.emplace(std::string(path), at);
    index = at;
    return FileStatus::ok();
}

// A folder moved away keeps its descriptor: the files would go with it.
FileStatus FolderBatch::State::checkPlace(std::size_t index)
{
    for (std::size_t f = index; f != 0 && !folders[f].checked; f = folders[f].parent) {
        struct stat st;
        if (::fstatat(fdOf(folders[f].parent), folders[f].name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            st.st_dev != folders[f].dev || st.st_ino != folders[f].ino)
            return FileStatus::failed("the folder " + folders[f].path + " was moved or replaced during the run");
        folders[f].checked = true;
    }
    return FileStatus::ok();
}

void FolderBatch::State::removeTemporaries(std::size_t from)
{
    for (std::size_t i = from; i < temps.size(); ++i) {
        if (!temps[i].name)
            continue;
        struct stat st;
        if (::fstatat(temps[i].folderFd, temps[i].name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == entries[i].dev &&
            st.st_ino == entries[i].ino)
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
    inPlace.clear();
    names.clear();
    for (Folder& f : folders)
        f.named = f.checked = false;
    // Folders known stay known: one opened again must be the same folder.
    if (openFolders >= kOpenLimit) {
        for (Folder& f : folders)
            f.fd.reset();
        openFolders = 0;
    }
}

FolderBatch::FolderBatch(int folderFd) : d_(std::make_unique<State>())
{
    d_->root = folderFd;
    d_->folders.push_back({std::string(), 0, std::string(), Descriptor(), 0, 0});
    removeLeftovers(folderFd);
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
    return d_->openFolders + d_->inPlace.size() >= kOpenLimit || d_->entries.size() >= kFileLimit;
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
    const int folderFd = d.fdOf(folder);
    const std::string name(path.substr(slash == std::string_view::npos ? 0 : slash + 1));

    auto staged = std::make_unique<StagedFile>();
    const SignalsHeld held;
    if (!staged->stage(folderFd, name, kRules))
        return staged->status();
    const std::size_t entry = d.entries.size();
    const char* temp = staged->tempName().empty() ? nullptr : d.names.add(staged->tempName());
    d.entries.push_back({folder, d.names.add(name), staged->tempDevice(), staged->tempInode(), std::string::npos});
    d.temps.push_back({folderFd, temp});
    d.list.entries = d.temps.data();
    d.list.count = d.temps.size();
    FileStatus status = staged->write(data, size);
    // Synced with the rest of the batch in commit().
    if (status)
        status = staged->finish(false);
    if (!status) {
        d.entries.pop_back();
        d.temps.pop_back();
        d.list.count = d.temps.size();
        return status;
    }
    if (staged->writesInPlace()) {
        d.temps[entry].name = nullptr;
        d.entries[entry].inPlace = d.inPlace.size();
        d.inPlace.push_back(std::move(staged));
        return FileStatus::ok();
    }
    // The batch holds the name from here; the file is closed, not removed.
    if (const FileStatus closed = staged->handOver(); !closed) {
        d.removeTemporaries(entry);
        d.entries.pop_back();
        d.temps.pop_back();
        d.list.count = d.temps.size();
        return closed;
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
    if (count > d.inPlace.size() && ::syncfs(d.root) != 0) {
        status = FileStatus::fromErrno(errno);
        synced = 0;
    }

    // Renamed (or written in place) in order, as far as they are on disk
    // and their folders are where they were.
    done = 0;
    for (; done < synced; ++done) {
        const State::Entry& e = d.entries[done];
        if (status = d.checkPlace(e.folder); !status)
            break;
        if (e.inPlace != std::string::npos) {
            status = d.inPlace[e.inPlace]->commit();
        } else {
            const auto& temp = d.temps[done];
            status = renameVerified(temp.folderFd, temp.name, e.dev, e.ino, e.name, nullptr);
            if (status)
                d.folders[e.folder].named = true;
        }
        if (!status)
            break;
        d.list.first = done + 1;
    }
    d.removeTemporaries(done);
    d.list.first = count;
    for (std::size_t f = 0; f < d.folders.size(); ++f) {
        if (!d.folders[f].named)
            continue;
        if (const FileStatus folderSynced = syncFolder(d.fdOf(f)); !folderSynced && status) {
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
