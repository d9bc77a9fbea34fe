#include "settingsfile.h"

#include "filelayout.h"

FileStatus writeSettingsFile(const std::string& nativePath, const Configuration& config)
{
    ReplacementFile file(nativePath);
    if (!file.status())
        return file.status();

    std::vector<std::uint8_t> tail;
    if (file.targetExists()) {
        // Whatever follows our 76 bytes belongs to someone else: keep it.
        std::vector<std::uint8_t> old;
        if (const FileStatus read = readRegularFile(file.target(), SIZE_MAX, old); !read)
            return read;
        if (old.size() > kSettingsFileSize)
            tail.assign(old.begin() + kSettingsFileSize, old.end());
    }

    const SettingsBytes bytes = encodeSettingsFile(config);
    file.write(bytes.data(), bytes.size());
    file.write(tail.data(), tail.size());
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
