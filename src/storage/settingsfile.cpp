#include "settingsfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "filelayout.h"

namespace {

bool WriteAll(QSaveFile& file, const char* data, qint64 size)
{
    // A full disk can make write() store fewer bytes without flagging an
    // error, and commit() would then still replace the old file.
    return size == 0 || file.write(data, size) == size;
}

} // namespace

bool WriteSettingsFile(const QString& path, const Configuration& config)
{
    const QFileInfo info(path);
    QByteArray tail;
    if (info.exists()) {
        // An existing file must be one we may write, as it would be when
        // written in place.
        if (!info.isFile() || !info.isWritable())
            return false;
        QFile old(path);
        if (!old.open(QIODevice::ReadOnly))
            return false;
        // Whatever follows our 76 bytes belongs to someone else: keep it.
        if (old.size() > static_cast<qint64>(kSettingsFileSize) && old.seek(kSettingsFileSize))
            tail = old.readAll();
    }

    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return false;

    const SettingsBytes bytes = EncodeSettingsFile(config);
    const bool written = WriteAll(file, reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()))
        && WriteAll(file, tail.constData(), tail.size())
        && file.flush();
    if (!written) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool ReadSettingsFile(const QString& path, Configuration& config)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.read(kSettingsFileSize);
    OverlaySettingsFile(std::span(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                  static_cast<std::size_t>(data.size())),
                        config);
    return true;
}
