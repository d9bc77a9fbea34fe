#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "configuration.h"

// The settings files of a command that takes many (table, sheet, pdf,
// print), in the order given:
//   FILE               a settings file; - is standard input
//   FOLDER             its .OM7 and .OM2 files (the extension in any case),
//                      sorted by name byte by byte, named FOLDER/NAME (NAME
//                      alone in .); not its subfolders, and not hidden
//                      files, as the shell's *.OM7 leaves them out
//   --files-from LIST  the names in LIST, one a line, each as a FILE would
//                      be given; LIST - is standard input
// A fleet of 100,000 meters is too long for a command line, and a loop of
// calls would make as many tables. Only the names are held, packed one after
// the other; a file's settings are read when asked for, so memory grows by a
// few dozen bytes a file, never by a file's settings or its output.
class FileList {
public:
    // Throws a CliError for an unreadable folder or list, a folder or list
    // that names no file, or no file at all.
    explicit FileList(const Args& args);

    std::size_t size() const { return ends_.size(); }
    // As the user gave it: FILE, FOLDER/NAME, or the line of the list.
    std::string_view name(std::size_t i) const;
    // The file's settings laid over the defaults, read now (standard input
    // once, then kept). Throws a CliError naming the file.
    Configuration read(std::size_t i);
    // Reads every file, and hands it to `check` if given, before a command
    // writes anything: a bad file stops it with nothing written.
    void checkAll(void (*check)(const Configuration&) = nullptr);

private:
    void add(std::string_view name);
    void addFolder(const std::string& folder);
    void addList(const std::string& list);

    std::string names_;
    std::vector<std::size_t> ends_;
    std::optional<Configuration> standardInput_;
    bool standardInputTaken_ = false;
};
