#pragma once

// The settings file operations for a path as Qt holds it (the window, the
// tests); om7_storage_qt brings Qt Core with it.

#include <QFile>
#include <QString>

#include "settingsfile.h"

inline FileStatus writeSettingsFile(const QString& path, const Configuration& config)
{
    return writeSettingsFile(QFile::encodeName(path).toStdString(), config);
}

inline FileStatus readSettingsFile(const QString& path, Configuration& config)
{
    return readSettingsFile(QFile::encodeName(path).toStdString(), config);
}

inline FileStatus readSettingsFile(const QString& path, Configuration& config, SettingsFileState& state)
{
    return readSettingsFile(QFile::encodeName(path).toStdString(), config, state);
}

inline SettingsSave saveSettingsFile(const QString& path, const Configuration& config, const SettingsFileState* since)
{
    return saveSettingsFile(QFile::encodeName(path).toStdString(), config, since);
}
