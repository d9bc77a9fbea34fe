#pragma once

#include <string>

#include "configuration.h"
#include "safepath.h"

// Plain C++, so that om7tool's text commands load no Qt library; the window
// takes its QString paths through settingsfileqt.h.

// Writes the 76 bytes of `config` to `path`, a path in the system's own
// bytes. The old file is replaced only once every byte of the new one is on
// disk; bytes beyond offset 75 of an existing file are carried over. Only a
// new name or a regular file we may write is taken (through a symlink, its
// target). On failure the old file is as it was and the status gives the
// cause.
FileStatus writeSettingsFile(const std::string& nativePath, const Configuration& config);

// Reads `path` over `config` as far as the file goes (see
// overlaySettingsFile). Only a regular file is read, and opening never waits.
// On failure `config` is left alone and the status gives the cause.
FileStatus readSettingsFile(const std::string& nativePath, Configuration& config);
