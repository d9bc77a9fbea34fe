#include "filelist.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "safepath.h"

namespace {

bool isSettingsFileName(std::string_view name)
{
    if (name.size() < 4 || name.front() == '.')
        return false;
    const std::string_view extension = name.substr(name.size() - 4);
    auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
    std::string folded(extension);
    std::transform(folded.begin(), folded.end(), folded.begin(), lower);
    return folded == ".om7" || folded == ".om2";
}

bool isFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Far beyond any fleet (100,000 names take about 3 MB); a larger file is
// not a list of names.
constexpr std::size_t kListLimit = std::size_t(256) << 20;

} // namespace

FileList::FileList(const Args& args)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--files-from") {
            if (i + 1 >= args.size())
                throw CliError("--files-from needs a file name");
            addList(args[++i]);
        } else if (args[i] != "-" && isFolder(args[i])) {
            addFolder(args[i]);
        } else {
            add(args[i]);
        }
    }
    if (ends_.empty())
        throw CliError("expected at least one settings file");
}

std::string_view FileList::name(std::size_t i) const
{
    const std::size_t start = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(names_).substr(start, ends_[i] - start);
}

void FileList::add(std::string_view name)
{
    if (name == "-") {
        if (standardInputTaken_)
            throw CliError("standard input can be read only once");
        standardInputTaken_ = true;
    }
    names_.append(name);
    ends_.push_back(names_.size());
}

void FileList::addFolder(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        throw CliError("cannot read folder " + shownName(folder) + ": " + causeOf(errno));
    // The names packed as they come (each ended by a NUL), then sorted by
    // their offsets: no string object a name.
    std::string found;
    std::vector<std::size_t> starts;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isSettingsFileName(entry->d_name))
            continue;
        // A subfolder that happens to end in .OM7 is not a settings file.
        if (entry->d_type == DT_DIR)
            continue;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode))
                continue;
        }
        starts.push_back(found.size());
        found.append(entry->d_name);
        found.push_back('\0');
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    if (error)
        throw CliError("cannot read folder " + shownName(folder) + ": " + causeOf(error));
    if (starts.empty())
        throw CliError("no .OM7 or .OM2 files in " + shownName(folder));
    const char* packed = found.c_str();
    std::sort(starts.begin(), starts.end(),
              [packed](std::size_t a, std::size_t b) { return std::strcmp(packed + a, packed + b) < 0; });
    // FOLDER/NAME, as the shell's FOLDER/*.OM7 would give it; the current
    // folder's files by their names alone, as *.OM7 would.
    const std::string prefix = folder == "." || folder == "./" ? std::string()
                               : folder.ends_with('/')         ? folder
                                                               : folder + '/';
    names_.reserve(names_.size() + found.size() + starts.size() * prefix.size());
    ends_.reserve(ends_.size() + starts.size());
    for (const std::size_t start : starts) {
        names_.append(prefix).append(packed + start);
        ends_.push_back(names_.size());
    }
}

void FileList::addList(const std::string& list)
{
    const bool fromStandardInput = list == "-";
    const std::string source = fromStandardInput ? "standard input" : shownName(list);
    if (fromStandardInput) {
        if (standardInputTaken_)
            throw CliError("standard input can be read only once");
        standardInputTaken_ = true;
    }
    std::vector<std::uint8_t> bytes;
    if (const FileStatus read = fromStandardInput ? readDescriptor(STDIN_FILENO, kListLimit + 1, bytes)
                                                  : readRegularFile(list, kListLimit + 1, bytes);
        !read)
        throw CliError("cannot read list " + source + ": " + read.cause);
    if (bytes.size() > kListLimit)
        throw CliError("cannot read list " + source + ": larger than 256 MB");
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::size_t before = ends_.size();
    names_.reserve(names_.size() + text.size());
    ends_.reserve(ends_.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    std::size_t line = 0;
    for (std::size_t start = 0; start < text.size();) {
        ++line;
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view name = text.substr(start, end - start);
        start = end + 1;
        // A list saved on Windows ends its lines in CRLF.
        if (name.ends_with('\r'))
            name.remove_suffix(1);
        if (name.empty())
            continue;
        // A list made with find -print0 is one line of names run together:
        // each name would be cut at its first NUL.
        if (name.find('\0') != std::string_view::npos)
            throw CliError("list " + source + " line " + std::to_string(line) +
                           ": a NUL byte in a name (one name a line)");
        add(name);
    }
    if (ends_.size() == before)
        throw CliError("no file names in list " + source);
}

Configuration FileList::read(std::size_t i)
{
    const std::string_view file = name(i);
    if (file != "-")
        return readConfigurationArg(std::string(file));
    if (!standardInput_)
        standardInput_ = readConfigurationArg("-");
    return *standardInput_;
}

void FileList::checkAll(void (*check)(const Configuration&))
{
    for (std::size_t i = 0; i < size(); ++i) {
        const Configuration config = read(i);
        if (!check)
            continue;
        // Among thousands of files, the one at fault must be named.
        try {
            check(config);
        } catch (const CliError& e) {
            throw CliError(shownName(name(i)) + ": " + e.what());
        }
    }
}
