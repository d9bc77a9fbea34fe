#pragma once

// The one way a file is replaced: stage, then commit. Plain POSIX.
//
// stage() looks at the name in an open folder without following a symlink,
// opens the old file (never through a symlink), and makes the new file
// beside it under a hidden temporary name with O_EXCL. The new bytes go to
// that descriptor; finish() gives it the old file's tail, owner, group and
// mode through the same descriptor; commit() renames the temporary name onto
// the name only once it has checked that the temporary name still names the
// file it made, then syncs the folder. Nothing is ever reopened by name.
//
// The rules, the same for every writer:
// - A symlink at the name is replaced, never followed (a caller that follows
//   symlinks resolves the path first: see ReplacementFile).
// - Anything there but a regular file or a symlink is refused, and so is a
//   file of the kernel's (procfs, sysfs).
// - The new file keeps the old one's mode, owner and group.
// - Only where the caller allows it (settings files), the old file is
//   written in place instead, when replacing is impossible (the folder
//   takes no new file, or the old bytes to be kept cannot be read) or
//   would hand the file over (the new file cannot get the old one's owner
//   or group); never a file with other hard links, whose other names would
//   change too. Otherwise such a file is refused with the cause, whole.
// - A file with other hard links is replaced like any other: its other
//   names keep the old contents.

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

#include "descriptor.h"
#include "filestatus.h"

struct ReplaceRules {
    // The old file's bytes beyond those written stay, holes and all, copied
    // from descriptor to descriptor (a settings file keeps whatever follows
    // its 76 bytes, however large).
    bool keepTail = false;
    // Where replacing is impossible or would hand the file over, write the
    // old file in place (see above). Then only the bytes written change, and
    // a crash part-way may leave some of them written.
    bool inPlace = false;
    // One update at a time: the old file is locked (flock) from stage() to
    // the end, and commit() fails unless the name still names the file
    // staged over (or, for a new name, is still free).
    bool sameFile = false;
};

// What a name held when it was looked at.
struct NameHeld {
    bool present = false;
    dev_t dev = 0;
    ino_t ino = 0;
};

class StagedFile {
public:
    StagedFile() = default;
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // `folderFd` stays the caller's and must stay open until the end. The
    // caller holds signals (SignalsHeld) while this runs if it registers
    // the temporary file for removal on them.
    FileStatus stage(int folderFd, const std::string& name, const ReplaceRules& rules);
    // The two halves of stage(): what the name holds (the wait for the lock
    // included), then the temporary file.
    FileStatus look(int folderFd, const std::string& name, const ReplaceRules& rules);
    FileStatus create();

    FileStatus write(const void* data, std::size_t size);
    // The tail, owner and mode; the new file synced when `sync` (a batch
    // syncs its whole file system at once instead).
    FileStatus finish(bool sync);
    // Renames (or writes in place) and syncs the folder; finishes first if
    // that was not done. With `committed`, the written file's status just
    // after the rename or the write.
    FileStatus commit(struct stat* committed = nullptr);
    // Removes the temporary file; the name stays as it was.
    void discard();
    // For a batch, after finish(): closes the new file and leaves its
    // temporary name to the caller, who renames it (renameVerified) or
    // removes it. A close that fails says so, and the name is still handed.
    FileStatus handOver();

    const FileStatus& status() const { return status_; }
    // The old file open for reading, or -1 (none, or unreadable).
    int oldFile() const { return readable_ ? old_.get() : -1; }
    // The old file open at all (perhaps for writing only), or -1.
    int oldDescriptor() const { return old_.get(); }
    // What the name held when it was looked at (a symlink counts).
    const NameHeld& held() const { return held_; }
    bool writesInPlace() const { return inPlace_; }
    // Empty when there is none (in place, refused, or done).
    const std::string& tempName() const { return tempName_; }
    dev_t tempDevice() const { return tempDev_; }
    ino_t tempInode() const { return tempIno_; }

private:
    FileStatus fail(FileStatus status);
    bool mayWriteInPlace() const;
    void dropTemporary();

    FileStatus status_;
    ReplaceRules rules_;
    int folder_ = -1;
    std::string name_;
    std::string tempName_;
    Descriptor fd_;
    Descriptor old_;
    bool readable_ = false;
    bool inPlace_ = false;
    bool finished_ = false;
    NameHeld held_;
    dev_t tempDev_ = 0;
    ino_t tempIno_ = 0;
    unsigned oldMode_ = 0;
    uid_t oldUid_ = 0;
    gid_t oldGid_ = 0;
    nlink_t oldLinks_ = 0;
    std::int64_t oldSize_ = 0;
    std::int64_t written_ = 0;
    std::string pending_; // the bytes for an in-place write
};

// Renames `tempName` onto `name` in `folderFd` once the temporary name is
// seen to name the file (dev, ino) still; with `expected`, only while the
// name holds what it held then (or, not present, is free). Checks after the
// rename that the name holds the new file, and gives that look in `after`
// when asked. Every failure says why.
FileStatus renameVerified(int folderFd, const char* tempName, dev_t dev, ino_t ino, const char* name,
                          const NameHeld* expected, struct stat* after = nullptr);

// fsync of a folder, so that the names renamed in it last; a file system
// that cannot sync folders is no failure.
FileStatus syncFolder(int folderFd);

// Removes from the folder the temporary files of our runs that are gone (a
// run killed mid-save): only regular files of our own user whose name says
// they belong to a run of this machine's process space that no longer
// runs; never a live run's, never another user's.
void removeLeftovers(int folderFd);

// Whether `fd` is a file of the kernel's (procfs, sysfs and the like):
// reading some has effects, and none holds settings.
bool isKernelFile(int fd);
inline constexpr const char* kKernelFile = "is a kernel interface, not a file of data";
