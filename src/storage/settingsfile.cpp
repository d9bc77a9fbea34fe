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

FileStatus readSettingsFile(const std::string& nativePath, Configuration& config)
{
    std::vector<std::uint8_t> data;
    if (const FileStatus read = readRegularFile(nativePath, kSettingsFileSize, data); !read)
        return read;
    overlaySettingsFile(data, config);
    return FileStatus::ok();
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
    std::uint8_t bytes[kSettingsFileSize];
    std::size_t have = 0;
    while (have < sizeof bytes) {
        const ssize_t n = ::pread(fd, bytes + have, sizeof bytes - have, static_cast<off_t>(have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return FileStatus::fromErrno(errno);
        if (n == 0)
            break;
        have += static_cast<std::size_t>(n);
    }
    overlaySettingsFile(std::span<const std::uint8_t>(bytes, have), config);
    return FileStatus::ok();
}

FileStatus SettingsUpdate::write(const Configuration& config)
{
    const SettingsBytes bytes = encodeSettingsFile(config);
    file_.write(bytes.data(), bytes.size());
    return file_.commit();
}
