#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include <sys/types.h>

#include "configuration.h"
#include "filemessages.h"
#include "safepath.h"

// Plain C++, so that om7tool's text commands load no Qt library; the window
// takes its QString paths through settingsfileqt.h.

// The rules for a settings file: whatever follows our 76 bytes is kept, and
// the old file is written in place where replacing it is impossible or
// would hand it over (see replace.h); one update at a time.
inline constexpr ReplaceRules kSettingsRules{.keepTail = true, .inPlace = true, .sameFile = true};

// Writes the 76 bytes of `config` to `path`, a path in the system's own
// bytes. The old file is replaced only once every byte of the new one is on
// disk; bytes beyond offset 75 of an existing file are carried over. Only a
// new name or a regular file we may write is taken (through a symlink, its
// target, as resolveForWriting allows). On failure the old file is as it was
// and the status gives the cause.
FileStatus writeSettingsFile(const std::string& nativePath, const Configuration& config);

// Reads `path` over `config` as far as the file goes (see
// overlaySettingsFile). Only a regular file is read, and opening never waits.
// On failure `config` is left alone and the status gives the cause.
FileStatus readSettingsFile(const std::string& nativePath, Configuration& config);

// Which file a path led to when it was read or written, and what it held
// then, so that a later save can tell whether another program changed it
// meanwhile. Taken from the descriptor that read or wrote it.
struct SettingsFileState {
    // False for a name that held nothing when it was read: then a file
    // found there at the save is another program's.
    bool present = true;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    // Its first bytes, up to a whole settings file: what a save overwrites.
    // A change within the clock's last tick still shows here.
    std::vector<std::uint8_t> bytes;
};

// As readSettingsFile, and the state of the file read. A read that fails
// because the path names nothing at all still tells that (`present`
// false); any other failure leaves `state` alone.
FileStatus readSettingsFile(const std::string& nativePath, Configuration& config, SettingsFileState& state);

// A save that overwrites no other program's change. With `since` (the state
// taken when the file was read or last saved), the file at the path must be
// that file in that state still, checked under the lock the save takes;
// otherwise nothing is written and `change` says what became of it. Without
// it, as writeSettingsFile. On success `state` is the file's new state.
struct SettingsSave {
    FileStatus status;
    FileChange change = FileChange::None;
    SettingsFileState state;
};
SettingsSave saveSettingsFile(const std::string& nativePath, const Configuration& config,
                              const SettingsFileState* since);

// A settings file read, changed and written back as one update (om7tool
// set): the file is locked (flock) from the read to the rename, and the
// rename happens only while the name still names the file read. Of two
// updates at once, the second waits for the first and then reads what the
// first wrote, so both changes land; one that finds the file replaced by a
// writer that takes no lock fails with "the file changed during the save".
class SettingsUpdate {
public:
    explicit SettingsUpdate(const std::string& nativePath) : file_(nativePath, kSettingsRules) {}

    // Whether the file can be updated at all; the cause otherwise.
    const FileStatus& status() const { return file_.status(); }
    // Lays what the file holds over `config`; a new name leaves it alone.
    FileStatus read(Configuration& config) const;
    FileStatus write(const Configuration& config);

private:
    ReplacementFile file_;
};
