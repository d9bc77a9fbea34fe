#include "filelist.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue.h"
#include "filelayout.h"
#include "safepath.h"

namespace {

bool isSettingsFileName(std::string_view name)
{
    // Names starting with a dot are left out, and the length test keeps the substr() below in
    // range.
    if (name.size() < 4 || name.front() == '.')
        return false;
    const std::string_view extension = name.substr(name.size() - 4);
    auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
    std::string folded(extension);
    std::transform(folded.begin(), folded.end(), folded.begin(), lower);
    return folded == ".om7" || folded == ".om2";
}

bool isFolderPath(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A file's settings packed: a Boolean in one bit, an index in nine (the
// 512 items of CT and PT), after one bit that says the file is kept whole
// instead; 231 bits. The places are fixed when compiled, so packing and
// unpacking are straight code.
constexpr unsigned kIndexBits = 9;

constexpr unsigned bitsOf(std::size_t i)
{
    return settings()[i].list ? kIndexBits : 1;
}

constexpr unsigned placeOf(std::size_t i)
{
    unsigned at = 1;
    for (std::size_t k = 0; k < i; ++k)
        at += bitsOf(k);
    return at;
}

constexpr std::size_t kPackedBytes = (placeOf(kSettingCount) + 7) / 8;

struct Packed {
    std::uint64_t word[(kPackedBytes + 7) / 8] = {};

    template <std::size_t I> void put(unsigned value)
    {
        constexpr unsigned at = placeOf(I), width = bitsOf(I);
        word[at / 64] |= std::uint64_t(value) << (at % 64);
        if constexpr (at % 64 + width > 64)
            word[at / 64 + 1] |= std::uint64_t(value) >> (64 - at % 64);
    }
    template <std::size_t I> unsigned take() const
    {
        constexpr unsigned at = placeOf(I), width = bitsOf(I);
        std::uint64_t value = word[at / 64] >> (at % 64);
        if constexpr (at % 64 + width > 64)
            value |= word[at / 64 + 1] << (64 - at % 64);
        return static_cast<unsigned>(value & ((1u << width) - 1));
    }
};

// The values that pack, 0 to limit - 1, per setting.
const std::array<int, kSettingCount>& packLimits()
{
    static const std::array<int, kSettingCount> limits = [] {
        std::array<int, kSettingCount> l{};
        for (std::size_t i = 0; i < kSettingCount; ++i) {
            const Setting& s = settings()[i];
            l[i] = std::min(s.list ? choiceCount(*s.list) : 2, 1 << bitsOf(i));
        }
        return l;
    }();
    return limits;
}

FileStatus refusedFor(mode_t mode)
{
    return FileStatus::failed(S_ISDIR(mode) ? "is a folder" : "is not a regular file");
}

// Reads at most 76 bytes of the regular file `name` in `folder` (AT_FDCWD:
// a path). `listedRegular`: the folder's listing said it is one, so it is
// opened at once (never through a symlink); otherwise it is looked at
// first, as opening some devices has effects. Either way it must be a
// regular file once open.
FileStatus readSettingsAt(int folder, const char* name, bool listedRegular, std::uint8_t* bytes, std::size_t& size)
{
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    struct stat st;
    int fd = listedRegular ? ::openat(folder, name, kFlags | O_NOFOLLOW) : -1;
    if (fd < 0 && (!listedRegular || errno == ELOOP)) {
        // Not listed as a regular file, or a symlink took its place.
        if (::fstatat(folder, name, &st, 0) != 0)
            return FileStatus::fromErrno(errno);
        if (!S_ISREG(st.st_mode))
            return refusedFor(st.st_mode);
        fd = ::openat(folder, name, kFlags);
    }
    if (fd < 0)
        return FileStatus::fromErrno(errno);
    FileStatus status;
    if (::fstat(fd, &st) != 0) {
        status = FileStatus::fromErrno(errno);
    } else if (!S_ISREG(st.st_mode)) {
        status = refusedFor(st.st_mode);
    } else {
        size = 0;
        while (size < kSettingsFileSize) {
            const ssize_t n = ::read(fd, bytes + size, kSettingsFileSize - size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                status = FileStatus::fromErrno(errno);
                break;
            }
            if (n == 0)
                break;
            size += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    return status;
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
        } else if (args[i] != "-" && isFolderPath(args[i])) {
            addFolder(args[i]);
        } else {
            add(args[i]);
        }
    }
    if (ends_.empty())
        throw CliError("expected at least one settings file");
}

FileList::~FileList()
{
    for (const Folder& folder : folders_) {
        if (folder.fd >= 0)
            ::close(folder.fd);
    }
}

const FileList::Folder& FileList::folderOf(std::size_t i) const
{
    const auto after = std::upper_bound(folders_.begin(), folders_.end(), i,
                                        [](std::size_t at, const Folder& f) { return at < f.first; });
    return *(after - 1);
}

void FileList::appendName(std::size_t i, std::string& out) const
{
    const std::size_t start = i == 0 ? 0 : ends_[i - 1];
    out.append(folderOf(i).prefix).append(names_, start, ends_[i] - start - 1);
}

std::string FileList::name(std::size_t i) const
{
    std::string name;
    appendName(i, name);
    return name;
}

void FileList::add(std::string_view name)
{
    if (name == "-") {
        if (standardInputTaken_)
            throw CliError("standard input can be read only once");
        standardInputTaken_ = true;
    }
    if (folders_.empty() || folders_.back().fd >= 0)
        folders_.push_back({ends_.size(), {}, -1});
    names_.append(name).push_back('\0');
    ends_.push_back(names_.size());
    listedRegular_.push_back(false);
}

void FileList::addFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The listing has a descriptor of its own; the folder's stays open, and
    // its files are read through it.
    const int listed = fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        const int error = errno;
        if (listed >= 0)
            ::close(listed);
        if (fd >= 0)
            ::close(fd);
        throw CliError("cannot read folder " + shownName(folder) + ": " + causeOf(error));
    }
    // The names packed as they come, each after a byte that says whether the
    // listing calls it a regular file and before a NUL, then sorted by their
    // offsets: no string object a name.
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
        found.push_back(entry->d_type == DT_REG ? 'r' : '?');
        starts.push_back(found.size());
        found.append(entry->d_name);
        found.push_back('\0');
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    if (error || starts.empty()) {
        ::close(fd);
        throw CliError(error ? "cannot read folder " + shownName(folder) + ": " + causeOf(error)
                             : "no .OM7 or .OM2 files in " + shownName(folder));
    }
    const char* packed = found.c_str();
    std::sort(starts.begin(), starts.end(),
              [packed](std::size_t a, std::size_t b) { return std::strcmp(packed + a, packed + b) < 0; });
    // FOLDER/NAME, as the shell's FOLDER/*.OM7 would give it; the current
    // folder's files by their names alone, as *.OM7 would.
    std::string prefix = folder == "." || folder == "./" ? std::string()
                         : folder.ends_with('/')         ? folder
                                                         : folder + '/';
    folders_.push_back({ends_.size(), std::move(prefix), fd});
    names_.reserve(names_.size() + found.size());
    ends_.reserve(ends_.size() + starts.size());
    listedRegular_.reserve(listedRegular_.size() + starts.size());
    for (const std::size_t start : starts) {
        names_.append(packed + start).push_back('\0');
        ends_.push_back(names_.size());
        listedRegular_.push_back(packed[start - 1] == 'r');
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

Configuration FileList::readNow(std::size_t i, const Configuration& defaults)
{
    const char* file = entry(i);
    if (std::strcmp(file, "-") == 0 && folderOf(i).fd < 0)
        return readConfigurationArg("-");
    std::uint8_t bytes[kSettingsFileSize];
    std::size_t size = 0;
    const int folder = folderOf(i).fd;
    if (const FileStatus read =
            readSettingsAt(folder < 0 ? AT_FDCWD : folder, file, folder >= 0 && listedRegular_[i], bytes, size);
        !read)
        throw CliError("cannot read " + shownName(name(i)) + ": " + read.cause);
    Configuration config = defaults;
    overlaySettingsFile(std::span<const std::uint8_t>(bytes, size), config);
    return config;
}

void FileList::keep(const Configuration& config)
{
    const auto& limits = packLimits();
    Packed packed;
    bool packs = true;
    forEachSetting([&]<std::size_t I>() {
        constexpr const Setting& s = settings()[I];
        int value;
        if constexpr (s.list.has_value())
            value = s.indexIn(config);
        else
            value = s.flagIn(config);
        packs = packs && value >= 0 && value < limits[I];
        packed.put<I>(static_cast<unsigned>(value) & ((1u << bitsOf(I)) - 1));
    });
    if (!packs) {
        packed = {};
        packed.word[0] = 1;
        whole_.emplace_back(packed_.size() / kPackedBytes, config);
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(packed.word);
    packed_.insert(packed_.end(), bytes, bytes + kPackedBytes);
}

Configuration FileList::read(std::size_t i) const
{
    if (!checked_)
        throw std::logic_error("FileList::read before checkAll");
    Packed packed;
    std::memcpy(packed.word, packed_.data() + i * kPackedBytes, kPackedBytes);
    if (packed.word[0] & 1) {
        const auto found = std::lower_bound(whole_.begin(), whole_.end(), i,
                                            [](const auto& kept, std::size_t at) { return kept.first < at; });
        return found->second;
    }
    Configuration config;
    forEachSetting([&]<std::size_t I>() {
        constexpr const Setting& s = settings()[I];
        const unsigned value = packed.take<I>();
        if constexpr (s.list.has_value())
            s.indexIn(config) = static_cast<std::int16_t>(value);
        else
            s.flagIn(config) = static_cast<std::uint8_t>(value);
    });
    return config;
}

void FileList::checkAll(void (*check)(const Configuration&))
{
    Configuration defaults;
    LoadDefaults(defaults);
    packed_.clear();
    whole_.clear();
    packed_.reserve(size() * kPackedBytes);
    for (std::size_t i = 0; i < size(); ++i) {
        const Configuration config = readNow(i, defaults);
        // Among thousands of files, the one at fault must be named.
        if (check) {
            try {
                check(config);
            } catch (const CliError& e) {
                throw CliError(shownName(name(i)) + ": " + e.what());
            }
        }
        keep(config);
    }
    checked_ = true;
    // Every file is read: the folders are of no more use.
    for (Folder& folder : folders_) {
        if (folder.fd >= 0)
            ::close(folder.fd);
        folder.fd = -2;
    }
}
