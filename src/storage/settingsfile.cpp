#include "settingsfile.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include "filelayout.h"

FileStatus writeSettingsFile(const std::string& nativePath, const Configuration& config)
{
    // Whatever follows our 76 bytes belongs to someone else: it is kept,
    // copied over by the file system (a large file costs no memory).
    ReplacementFile file(nativePath, kSettingsRules);
    const SettingsBytes bytes = encodeSettingsFile(config);
    file.write(bytes.data(), bytes.size());
    return file.commit();
}

namespace {

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void takeStatus(const struct stat& st, SettingsFileState& state)
{
    state.device = st.st_dev;
    state.inode = st.st_ino;
    state.size = st.st_size;
    state.modified = st.st_mtim;
    state.changed = st.st_ctim;
}

// Up to a settings file's bytes from the start of `fd`.
FileStatus readStart(int fd, std::vector<std::uint8_t>& bytes)
{
    return readDescriptor(fd, kSettingsFileSize, bytes, 0);
}

// What became of the file of `since`, seen through the save's own look at
// the name (the old file it opened and locked, if any).
FileChange changeSince(const ReplacementFile& file, const SettingsFileState& since)
{
    const int fd = file.oldDescriptor();
    if (!since.present)
        return fd < 0 && !file.targetPresent() ? FileChange::None : FileChange::Created;
    if (fd < 0)
        return file.targetPresent() ? FileChange::Replaced : FileChange::Removed;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return FileChange::Changed;
    if (st.st_dev != since.device || st.st_ino != since.inode)
        return FileChange::Replaced;
    if (st.st_size != since.size || !sameTime(st.st_mtim, since.modified) || !sameTime(st.st_ctim, since.changed))
        return FileChange::Changed;
    std::vector<std::uint8_t> now;
    if (file.oldFile() < 0 || !readStart(file.oldFile(), now) || now != since.bytes)
        return FileChange::Changed;
    return FileChange::None;
}

} // namespace

FileStatus readSettingsFile(const std::string& nativePath, Configuration& config, SettingsFileState& state)
{
    FileStatus status;
    const Descriptor fd(openRegularFile(nativePath, status));
    if (!fd) {
        // Nothing by that name, not even a symlink: a name to be made.
        if (struct stat st; ::lstat(nativePath.c_str(), &st) != 0 && errno == ENOENT) {
            state = {};
            state.present = false;
        }
        return status;
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return FileStatus::fromErrno(errno);
    SettingsFileState read;
    takeStatus(st, read);
    if (status = readStart(fd.get(), read.bytes); !status)
        return status;
    overlaySettingsFile(read.bytes, config);
    state = std::move(read);
    return FileStatus::ok();
}

SettingsSave saveSettingsFile(const std::string& nativePath, const Configuration& config,
                              const SettingsFileState* since)
{
    SettingsSave save;
    ReplacementFile file(nativePath, kSettingsRules);
    if (save.status = file.status(); !save.status)
        return save;
    // The lock is held from here: no other update comes between the look
    // and the rename.
    if (since) {
        if (save.change = changeSince(file, *since); save.change != FileChange::None) {
            file.discard();
            save.status = FileStatus::failed("another program changed the file since it was read");
            return save;
        }
    }
    const SettingsBytes bytes = encodeSettingsFile(config);
    file.write(bytes.data(), bytes.size());
    struct stat st;
    if (save.status = file.commit(&st); !save.status)
        return save;
    takeStatus(st, save.state);
    // What we wrote, not a second read: a change made since shows at the
    // next save however fast it came.
    save.state.bytes.assign(bytes.begin(), bytes.end());
    return save;
}

FileStatus readSettingsFile(const std::string& nativePath, Configuration& config)
{
    SettingsFileState state;
    return readSettingsFile(nativePath, config, state);
}

FileStatus SettingsUpdate::read(Configuration& config) const
{
    if (!file_.status())
        return file_.status();
    const int fd = file_.oldFile();
    if (fd < 0) {
        // A new name, or a file we may write but not read.
        struct stat st;
        if (::stat(file_.target().c_str(), &st) == 0)
            return FileStatus::fromErrno(EACCES);
        return FileStatus::ok();
    }
    std::vector<std::uint8_t> bytes;
    if (const FileStatus read = readStart(fd, bytes); !read)
        return read;
    overlaySettingsFile(bytes, config);
    return FileStatus::ok();
}

FileStatus SettingsUpdate::write(const Configuration& config)
{
    const SettingsBytes bytes = encodeSettingsFile(config);
    file_.write(bytes.data(), bytes.size());
    return file_.commit();
}
