#include "settingsfile.h"

#include "filelayout.h"

FileStatus writeSettingsFile(const std::string& nativePath, const Configuration& config)
{
    // Whatever follows our 76 bytes belongs to someone else: it is kept,
    // copied over by the file system (a large file costs no memory).
    ReplacementFile file(nativePath, ReplacementFile::KeepTail::Yes);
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
