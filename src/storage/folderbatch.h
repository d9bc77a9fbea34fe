#pragma once

// Many files written below one folder (from-table), safe against whoever
// else writes in that folder meanwhile, and durable at the cost of a few
// syncs for the whole batch. Plain POSIX.
//
// Every path is taken relative to one open descriptor of the folder, and
// each subfolder is opened once, with O_NOFOLLOW, below its parent's
// descriptor and held for the whole run: a folder swapped for a symlink
// stops the batch instead of leading out, and one moved or swapped for
// another folder stops it at the next commit (or when it is opened again)
// rather than receive files elsewhere. Each file is staged over its name by
// the rules of replace.h (a symlink that appeared there is replaced, never
// followed; in place only where replacing cannot keep the owner or the
// folder takes no new file, and never for a file with other hard links).
//
//   FolderBatch batch(folderFd);
//   for each file: batch.stage(path, bytes, size)   (and commit() when full())
//   batch.commit(done)
//
// stage() writes the new file under a hidden temporary name; commit() syncs
// every staged file in one go (syncfs of the folder's file system), checks
// that each folder still is where it was, renames them all in the order
// staged (or writes in place then), and syncs each folder that got a name.
// A crash leaves each name old or complete. Temporary files not renamed go
// away with the object, and on SIGINT, SIGTERM and SIGHUP (see
// removeTemporaryFilesOnSignals); those of a killed run go with the next.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "safepath.h"

class FolderBatch {
public:
    // `folderFd` stays the caller's and must stay open.
    explicit FolderBatch(int folderFd);
    ~FolderBatch();
    FolderBatch(const FolderBatch&) = delete;
    FolderBatch& operator=(const FolderBatch&) = delete;

    // A new version of the file at `path` ("NAME" or "FOLDER/.../NAME", no
    // "." or ".." and no empty part) holding `size` bytes of `data`; the old
    // file's bytes beyond them are kept, its mode, owner and group too.
    // Where a replacement would lose the owner or the folder takes no new
    // file, a file with no other hard link is written in place at commit,
    // in its turn.
    FileStatus stage(std::string_view path, const void* data, std::size_t size);

    // Whether the batch holds as many files or open descriptors as it
    // should: commit now.
    bool full() const;

    // Syncs, renames, syncs the folders. `done` says how many of the staged
    // files are in place (all of them on success); on failure the rest are
    // removed. The batch is empty afterwards, ready for more.
    FileStatus commit(std::size_t& done);

    // The staged files waiting for commit().
    std::size_t staged() const;

private:
    struct State;
    std::unique_ptr<State> d_;
};
