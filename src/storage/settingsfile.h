#pragma once

#include <QString>

#include "configuration.h"

// Writes the 76 bytes of `config` to `path`. The old file is replaced only
// once every byte of the new one is on disk; bytes beyond offset 75 of an
// existing file are carried over, and a file that is read-only to us is
// refused. Returns false (and leaves any old file as it was) on failure.
bool WriteSettingsFile(const QString& path, const Configuration& config);

// Reads `path` over `config` as far as the file goes (see
// OverlaySettingsFile). Returns false, leaving `config` alone, when the file
// cannot be opened for reading.
bool ReadSettingsFile(const QString& path, Configuration& config);
