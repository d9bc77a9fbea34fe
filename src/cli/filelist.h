#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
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
//   --files-from LIST  the names in LIST, one a line (LF or CRLF), each as a
//                      FILE would be given; LIST - is standard input
// A fleet of a million meters is too long for a command line, and a loop of
// calls would make as many tables. checkAll() reads every file once, before
// a command writes anything, and keeps its settings packed (about 15 bytes a
// file); with the names, a million files take about 40 MB.
class FileList {
public:
    // Throws a CliError for an unreadable folder or list, a folder or list
    // that names no file, or no file at all.
    explicit FileList(const Args& args);
    ~FileList();
    FileList(const FileList&) = delete;
    FileList& operator=(const FileList&) = delete;

    std::size_t size() const { return ends_.size(); }
    // As the user gave it: FILE, FOLDER/NAME, or the line of the list.
    std::string name(std::size_t i) const;
    void appendName(std::size_t i, std::string& out) const;
    // Reads every file (standard input once), laid over the defaults, and
    // hands it to `check` if given: a bad file stops the command, named, with
    // nothing written. Throws a CliError naming the file.
    void checkAll(void (*check)(const Configuration&) = nullptr);
    // The settings of file `i` as checkAll() read them.
    Configuration read(std::size_t i) const;

private:
    // The entries [first, next folder's first) of a FOLDER: their names are
    // the folder's own, read through its descriptor. Entries given by path
    // have a "folder" of descriptor -1 and no prefix.
    struct Folder {
        std::size_t first;
        std::string prefix;
        int fd;
    };

    void add(std::string_view name);
    void addFolder(const std::string& folder);
    void addList(const std::string& list);
    const Folder& folderOf(std::size_t i) const;
    const char* entry(std::size_t i) const { return names_.data() + (i == 0 ? 0 : ends_[i - 1]); }
    Configuration readNow(std::size_t i, const Configuration& defaults);
    void keep(const Configuration& config);

    std::string names_; // each name ended by a NUL
    std::vector<std::size_t> ends_;
    std::vector<bool> listedRegular_; // the folder's listing said: a regular file
    std::vector<Folder> folders_;
    bool standardInputTaken_ = false;
    // What checkAll() read, packed; files that do not pack (an index outside
    // its list, a Boolean byte other than 0 or 1) are kept whole.
    std::vector<std::uint8_t> packed_;
    std::vector<std::pair<std::size_t, Configuration>> whole_;
    bool checked_ = false;
};
