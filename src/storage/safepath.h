#pragma once

// The one way the program and om7tool open a path. Reading takes only a
// regular file and never waits on the open (a FIFO, a device, a folder or a
// file of the kernel's is refused); writing goes to a new name or over an
// existing regular file, through the symlinks the kernel's protection of
// shared folders would follow, via a temporary file beside it (replace.h).
// Plain POSIX, so that every part can use it, Qt or not.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

#include "descriptor.h"
#include "filestatus.h"
#include "replace.h"
#include "signalcleanup.h"

// Reads at most `limit` bytes of the regular file at `path` into `bytes`.
FileStatus readRegularFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes);

// Opens the regular file at `path` for reading, as readRegularFile does;
// -1 with the cause in `status` otherwise.
int openRegularFile(const std::string& path, FileStatus& status);

// Reads at most `limit` bytes from an open descriptor: from where it stands
// (standard input, say), or with `from`, from that offset of a file, its
// own position left alone (a file read twice through one descriptor).
FileStatus readDescriptor(int fd, std::size_t limit, std::vector<std::uint8_t>& bytes, off_t from = -1);

// Where a path leads for writing: the path itself, or where its symlinks
// lead, following each only where the kernel's protected_symlinks rule
// would (in a world-writable sticky folder such as /tmp, a link is followed
// only if it is the writer's own or the folder owner's), whatever the
// machine's setting. A symlink that leads nowhere is refused, as cp
// refuses it: writing would make a file where someone else pointed.
FileStatus resolveForWriting(const std::string& path, std::string& target);

// A new version of the file at a path, written beside it and renamed into
// place only when complete, so a failure never damages the old file: the
// path resolved as above, then the name staged over and committed by the
// rules of replace.h.
//
//   ReplacementFile out(path);
//   if (!out.status()) ... out.status().cause
//   out.write(data, size);
//   FileStatus done = out.commit();
//
// The temporary file (".NAME.RUN.XXXXXX", hidden) goes away when the object
// does, unless committed, and on SIGINT, SIGTERM and SIGHUP once
// removeTemporaryFilesOnSignals() ran; one that a killed run left is removed
// by the next run into the folder.
class ReplacementFile {
public:
    explicit ReplacementFile(const std::string& path, const ReplaceRules& rules = {});
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Refused or failed so far? Every later call keeps the first cause.
    const FileStatus& status() const;
    // The file that will be replaced: the path, or where its symlinks lead.
    const std::string& target() const { return target_; }
    // The old file, open for reading (locked with ReplaceRules::sameFile);
    // -1 when there is none or it cannot be read.
    int oldFile() const { return staged_.oldFile(); }
    // The old file open at all (perhaps for writing only), or -1; and
    // whether the target's name held anything (a symlink counts).
    int oldDescriptor() const { return staged_.oldDescriptor(); }
    bool targetPresent() const { return staged_.held().present; }

    FileStatus write(const void* data, std::size_t size);
    // Flushes the new file to disk, renames it over the target and syncs the
    // folder; in place, writes the bytes over the old ones and syncs them.
    // `committed` as StagedFile::commit.
    FileStatus commit(struct stat* committed = nullptr);
    // Drops the temporary file; the target stays as it was.
    void discard();

private:
    void unregister();

    FileStatus refused_;
    std::string target_;
    Descriptor folder_;
    StagedFile staged_;
    std::string temp_; // the temporary file's path, for the signal cleanup
    int slot_ = -1;
};
