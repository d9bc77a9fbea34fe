#include "settingsfile.h"

#include <QFile>

#include "filelayout.h"

namespace {

std::string NativePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

FileStatus WriteSettingsFile(const QString& path, const Configuration& config)
{
    return WriteSettingsFile(NativePath(path), config);
}

FileStatus ReadSettingsFile(const QString& path, Configuration& config)
{
    return ReadSettingsFile(NativePath(path), config);
}

FileStatus WriteSettingsFile(const std::string& nativePath, const Configuration& config)
{
    ReplacementFile file(nativePath);
    if (!file.status())
        return file.status();

    std::vector<std::uint8_t> tail;
    if (file.targetExists()) {
        // Whatever follows our 76 bytes belongs to someone else: keep it.
        std::vector<std::uint8_t> old;
        if (const FileStatus read = ReadRegularFile(file.target(), SIZE_MAX, old); !read)
            return read;
        if (old.size() > kSettingsFileSize)
            tail.assign(old.begin() + kSettingsFileSize, old.end());
    }

    const SettingsBytes bytes = EncodeSettingsFile(config);
    file.Write(bytes.data(), bytes.size());
    file.Write(tail.data(), tail.size());
    return file.Commit();
}

FileStatus ReadSettingsFile(const std::string& nativePath, Configuration& config)
{
    std::vector<std::uint8_t> data;
    if (const FileStatus read = ReadRegularFile(nativePath, kSettingsFileSize, data); !read)
        return read;
    OverlaySettingsFile(data, config);
    return FileStatus::Ok();
}
