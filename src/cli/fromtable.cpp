// om7tool from-table: a settings file for every row of a CSV table, in three
// steps: read the header, check every row, write every row. The rows checked
// are kept, packed, while they fit in a few MB (a fleet of 100,000 meters
// does), and written from there; a longer table is read again to write it,
// so a table of any length up to the 256 MB limit takes a few dozen MB.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commands.h"
#include "csv.h"
#include "filelayout.h"
#include "folderbatch.h"
#include "safepath.h"
#include "settingtext.h"

namespace {

namespace fs = std::filesystem;

// Far beyond any fleet (100,000 rows of every setting take about 60 MB);
// a larger file is not a table of ours.
constexpr std::size_t kTableLimit = 256u << 20;

std::string columnLetters(std::size_t column)
{
    std::string letters;
    for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

// The table as the rows' checks and writes see it: its source's name for
// messages, and a descriptor that can be read from the start again. A table
// on a pipe is copied, as it is checked, into a private file that nobody
// else can change before the rows are written.
class Table {
public:
    explicit Table(const std::string& arg) : source_(arg == "-" ? "standard input" : shownName(arg))
    {
        if (arg == "-") {
            fd_ = STDIN_FILENO;
        } else {
            FileStatus opened;
            owned_ = openRegularFile(arg, opened);
            if (owned_ < 0)
                throw CliError("cannot read " + source_ + ": " + opened.cause);
            fd_ = owned_;
        }
        start_ = ::lseek(fd_, 0, SEEK_CUR);
        if (start_ < 0) {
            spool();
            start_ = 0;
        }
    }
    ~Table()
    {
        if (owned_ >= 0)
            ::close(owned_);
    }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const std::string& source() const { return source_; }

    // A reader from the first byte.
    CsvReader read() const
    {
        if (::lseek(fd_, start_, SEEK_SET) < 0)
            throw CliError("cannot read " + source_ + ": " + causeOf(errno));
        return CsvReader(fd_, source_, kTableLimit);
    }

private:
    // Standard input that cannot be read twice: copied whole into an
    // unlinked file of the temporary folder (at most the size limit).
    void spool()
    {
        const char* dir = std::getenv("TMPDIR");
        struct stat st;
        const std::string folder = dir && *dir && ::stat(dir, &st) == 0 && S_ISDIR(st.st_mode) ? dir : "/tmp";
        int copy = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (copy < 0) {
            std::string path = folder + "/om7tool-table-XXXXXX";
            copy = ::mkostemp(path.data(), O_CLOEXEC);
            if (copy >= 0)
                ::unlink(path.c_str());
        }
        if (copy < 0)
            throw CliError("cannot keep a copy of " + source_ + " in " + folder + ": " + causeOf(errno));
        std::vector<char> buffer(1 << 16);
        std::size_t total = 0;
        for (;;) {
            const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                ::close(copy);
                throw CliError("cannot read " + source_ + ": " + causeOf(errno));
            }
            if (n == 0)
                break;
            total += static_cast<std::size_t>(n);
            if (total > kTableLimit) {
                ::close(copy);
                throw CliError("cannot read " + source_ + ": larger than " + std::to_string(kTableLimit >> 20) + " MB");
            }
            if (const FileStatus written = writeDescriptor(copy, buffer.data(), static_cast<std::size_t>(n));
                !written) {
                ::close(copy);
                throw CliError("cannot keep a copy of " + source_ + " in " + folder + ": " + written.cause);
            }
        }
        owned_ = fd_ = copy;
    }

    std::string source_;
    int fd_ = -1;
    int owned_ = -1;
    off_t start_ = 0;
};

// The header: which column is the file's, and which setting each other
// column sets.
struct Columns {
    std::size_t file = 0;
    std::vector<const Setting*> settings; // null for the file column
    std::size_t count() const { return settings.size(); }
};

class Rows {
public:
    Rows(const Table& table, std::string dirArg) : table_(table), dirArg_(std::move(dirArg)) {}

    std::string at(const CsvRecord& record, std::size_t column, std::string_view name) const
    {
        return table_.source() + " row " + std::to_string(record.row) + ", column " + columnLetters(column) +
               (name.empty() ? "" : " (" + std::string(name) + ")") + ": ";
    }

    Columns readHeader(CsvReader& reader) const
    {
        CsvRecord header;
        if (!reader.next(header))
            throw CliError(table_.source() + " is empty: it needs a header row with a file column");
        // Spreadsheets set to some languages save "CSV" with semicolons.
        if (header.fields.size() == 1 && header.fields[0].find(';') != std::string::npos)
            throw CliError(table_.source() + " row 1: the columns are separated by ';': save the table with commas");
        Columns columns;
        columns.file = header.fields.size();
        columns.settings.assign(header.fields.size(), nullptr);
        std::map<std::string, std::size_t> seen;
        for (std::size_t c = 0; c < header.fields.size(); ++c) {
            const std::string& name = header.fields[c];
            if (name.empty())
                throw CliError(at(header, c, "") + "the column has no name");
            if (const auto [first, fresh] = seen.emplace(name, c); !fresh)
                throw CliError(at(header, c, name) + "the same name as column " + columnLetters(first->second));
            if (name == "file") {
                columns.file = c;
                continue;
            }
            try {
                columns.settings[c] = &settingNamed(name, {"file"});
            } catch (const CliError& e) {
                throw CliError(at(header, c, "") + e.what());
            }
        }
        if (columns.file == header.fields.size())
            throw CliError(table_.source() + " row " + std::to_string(header.row) + ": no column named file");
        return columns;
    }

    // The row's settings over the defaults, or a CliError naming the cell.
    SettingsBytes settingsOf(const CsvRecord& record, const Columns& columns, const Configuration& defaults) const
    {
        if (record.fields.size() != columns.count())
            throw CliError(table_.source() + " row " + std::to_string(record.row) + ": " +
                           std::to_string(record.fields.size()) + " fields, but the header has " +
                           std::to_string(columns.count()));
        Configuration config = defaults;
        for (std::size_t c = 0; c < columns.count(); ++c) {
            const std::string& value = record.fields[c];
            // An empty cell, like a missing column, keeps the default.
            if (!columns.settings[c] || value.empty())
                continue;
            if (const std::string why = setValueText(*columns.settings[c], value, config); !why.empty())
                throw CliError(at(record, c, columns.settings[c]->name) + why);
        }
        return encodeSettingsFile(config);
    }

    // The file's path below DIR, taken as written: "." and ".." parts are
    // worked out by the letters, so no row reaches above DIR, and nothing
    // on the file system is asked.
    std::string pathOf(const CsvRecord& record, const Columns& columns) const
    {
        const std::string& name = record.fields[columns.file];
        try {
            if (name.empty())
                throw CliError("no file name");
            for (const char ch : name) {
                const auto byte = static_cast<unsigned char>(ch);
                if (byte < 0x20 || byte == 0x7F) {
                    static const char* hex = "0123456789ABCDEF";
                    throw CliError(std::string("the file name holds a control character (0x") + hex[byte >> 4] +
                                   hex[byte & 15] + ")");
                }
            }
            // A plain name is its own normal form.
            if (name.find('/') == std::string::npos && name != "." && name != "..")
                return name;
            const fs::path path = fs::path(name).lexically_normal();
            if (path.is_absolute() || (!path.empty() && *path.begin() == ".."))
                throw CliError(inQuotes(name) + " leaves the folder " + shownName(dirArg_));
            if (!path.has_filename() || path == ".")
                throw CliError(inQuotes(name) + " names a folder, not a file");
            return path.string();
        } catch (const CliError& e) {
            throw CliError(at(record, columns.file, "file") + e.what());
        }
    }

private:
    const Table& table_;
    std::string dirArg_;
};

// The folders of the rows' files, walked down from DIR's descriptor one
// part at a time and never through a symlink: what the check finds is what
// FolderBatch will write through. A folder is opened once and kept while
// few are open.
class FolderWalk {
public:
    FolderWalk(int dirFd, std::string dirArg) : dirFd_(dirFd), dirArg_(std::move(dirArg)) {}
    ~FolderWalk() { closeAll(); }
    FolderWalk(const FolderWalk&) = delete;
    FolderWalk& operator=(const FolderWalk&) = delete;

    // Throws a CliError (without the row) when `path`'s folder or file is
    // not one from-table may write.
    void check(const std::string& name, const std::string& path)
    {
        const std::size_t slash = path.rfind('/');
        const int folder = slash == std::string::npos ? dirFd_ : folderFd(name, path.substr(0, slash));
        const std::string leaf = path.substr(slash == std::string::npos ? 0 : slash + 1);
        struct stat st;
        if (::fstatat(folder, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                throw CliError(inQuotes(name) + ": " + causeOf(errno));
            return;
        }
        // A symlink at the name is replaced by the new file, never followed.
        if (S_ISDIR(st.st_mode))
            throw CliError(inQuotes(name) + " is a folder");
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            throw CliError(inQuotes(name) + " is not a regular file");
    }

private:
    int folderFd(const std::string& name, const std::string& folder)
    {
        if (const auto found = open_.find(folder); found != open_.end())
            return found->second;
        const std::size_t slash = folder.rfind('/');
        const int parent = slash == std::string::npos ? dirFd_ : folderFd(name, folder.substr(0, slash));
        const std::string part = folder.substr(slash == std::string::npos ? 0 : slash + 1);
        const int fd = ::openat(parent, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            struct stat st;
            const bool there = ::fstatat(parent, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
            if (error == ENOENT)
                throw CliError(inQuotes(name) + ": no folder " +
                               shownName((fs::path(dirArg_) / folder).lexically_normal().string()));
            if (there && S_ISLNK(st.st_mode))
                throw CliError(inQuotes(name) + ": the folder " + shownName(folder) +
                               " is a symbolic link (from-table follows none)");
            if (there && !S_ISDIR(st.st_mode))
                throw CliError(inQuotes(name) + ": " + shownName(folder) + " is not a folder");
            throw CliError(inQuotes(name) + ": " + causeOf(error));
        }
        // Tables of one folder a row would hold a descriptor each.
        if (open_.size() >= 256)
            closeAll();
        open_.emplace(folder, fd);
        return fd;
    }

    void closeAll()
    {
        for (const auto& [folder, fd] : open_)
            ::close(fd);
        open_.clear();
    }

    int dirFd_;
    std::string dirArg_;
    std::unordered_map<std::string, int> open_;
};

// Which rows name the same file, without keeping every row's path: each path
// goes into a filter of fixed size (16 MiB) that answers "maybe seen" or
// "not seen"; only the paths it may have seen are looked at again, exactly,
// in a second reading of the table.
class SamePaths {
public:
    SamePaths() : bits_(kBits / 64) {}

    void add(std::string_view path)
    {
        const std::uint64_t h = hash(path);
        bool seen = true;
        for (int k = 0; k < kProbes; ++k) {
            const std::uint64_t bit = probe(h, k);
            std::uint64_t& word = bits_[bit / 64];
            const std::uint64_t mask = std::uint64_t(1) << (bit % 64);
            seen = seen && (word & mask);
            word |= mask;
        }
        if (seen)
            maybe_.push_back(h);
    }

    bool anyMaybe() const { return !maybe_.empty(); }

    // Reads rows up to (not including) row `before` (0: all of them) and
    // throws for the first that names the file of an earlier row.
    void throwFirstRepeat(const Table& table, const Rows& rows, int before)
    {
        std::sort(maybe_.begin(), maybe_.end());
        maybe_.erase(std::unique(maybe_.begin(), maybe_.end()), maybe_.end());
        CsvReader reader = table.read();
        const Columns columns = rows.readHeader(reader);
        std::unordered_map<std::string, int> rowOf;
        for (CsvRecord record; (before == 0 || reader.row() < before) && reader.next(record);) {
            if (record.fields.size() != columns.count())
                continue;
            const std::string path = rows.pathOf(record, columns);
            if (!std::binary_search(maybe_.begin(), maybe_.end(), hash(path)))
                continue;
            if (const auto [first, fresh] = rowOf.emplace(path, record.row); !fresh)
                throw CliError(rows.at(record, columns.file, "file") + inQuotes(record.fields[columns.file]) +
                               " is also the file of row " + std::to_string(first->second));
        }
    }

private:
    static constexpr std::uint64_t kBits = std::uint64_t(1) << 27;
    static constexpr int kProbes = 4;

    static std::uint64_t hash(std::string_view text)
    {
        // FNV-1a, then mixed so that its high and low halves both spread.
        std::uint64_t h = 0xcbf29ce484222325u;
        for (const char ch : text)
            h = (h ^ static_cast<unsigned char>(ch)) * 0x100000001b3u;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdu;
        h ^= h >> 33;
        return h;
    }
    static std::uint64_t probe(std::uint64_t h, int k)
    {
        return ((h & 0xffffffffu) + static_cast<std::uint64_t>(k) * ((h >> 32) | 1)) % kBits;
    }

    std::vector<std::uint64_t> bits_;
    std::vector<std::uint64_t> maybe_;
};

// The rows checked, each file's name as the table has it, its path and its
// bytes, while they fit in kKeptLimit; past that none is kept. Room is made
// by doubling, and never past the limit.
class KeptRows {
public:
    void add(std::string_view name, std::string_view path, const SettingsBytes& bytes)
    {
        if (!keeping_)
            return;
        if (!makeRoom(name.size() + path.size())) {
            keeping_ = false;
            text_ = {};
            rows_ = {};
            return;
        }
        text_.append(name).append(path);
        rows_.push_back({static_cast<std::uint32_t>(name.size()), static_cast<std::uint32_t>(path.size()), bytes});
    }
    bool all() const { return keeping_; }

    // Row by row from the first: the name, the path and the bytes.
    template <typename Each> void forEach(Each each) const
    {
        std::size_t at = 0;
        for (const Row& row : rows_) {
            const std::string_view name(text_.data() + at, row.nameSize);
            const std::string_view path(text_.data() + at + row.nameSize, row.pathSize);
            at += row.nameSize + row.pathSize;
            each(name, path, row.bytes);
        }
    }

private:
    static constexpr std::size_t kKeptLimit = 16u << 20;
    struct Row {
        std::uint32_t nameSize;
        std::uint32_t pathSize;
        SettingsBytes bytes;
    };

    // Room for one more row and `textSize` more bytes of names, if the rows
    // and their text then stay within the limit.
    bool makeRoom(std::size_t textSize)
    {
        std::size_t rowRoom = rows_.capacity();
        std::size_t textRoom = text_.capacity();
        if (rows_.size() == rowRoom)
            rowRoom = std::max<std::size_t>(1024, 2 * rowRoom);
        if (text_.size() + textSize > textRoom)
            textRoom = std::max({2 * textRoom, text_.size() + textSize, std::size_t(16384)});
        if (rowRoom * sizeof(Row) + textRoom > kKeptLimit)
            return false;
        rows_.reserve(rowRoom);
        text_.reserve(textRoom);
        return true;
    }

    bool keeping_ = true;
    std::string text_;
    std::vector<Row> rows_;
};

} // namespace

int fromTableCommand(const Args& argsIn)
{
    Args args = argsIn;
    const std::string dirArg = takeOption(args, "-d").value_or(".");
    expectArgCount(args, 1, "one table");

    // The folder is opened once: every file is checked and written through
    // this descriptor, whatever the path to it becomes meanwhile.
    const int dirFd = ::open(dirArg.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        throw CliError("cannot use folder " + shownName(dirArg) + ": " +
                       (errno == ENOTDIR ? "not a folder" : causeOf(errno)));
    const Descriptor closeDir(dirFd);

    Table table(args[0]);
    const Rows rows(table, dirArg);
    Configuration defaults;
    LoadDefaults(defaults);

    // Every row is checked before the first file is written.
    std::size_t count = 0;
    KeptRows kept;
    {
        CsvReader reader = table.read();
        const Columns columns = rows.readHeader(reader);
        FolderWalk folders(dirFd, dirArg);
        SamePaths same;
        CsvRecord record;
        try {
            while (reader.next(record)) {
                // The file column first: a bad name is named before a bad value.
                std::string path;
                if (record.fields.size() == columns.count()) {
                    path = rows.pathOf(record, columns);
                    try {
                        folders.check(record.fields[columns.file], path);
                    } catch (const CliError& e) {
                        throw CliError(rows.at(record, columns.file, "file") + e.what());
                    }
                    same.add(path);
                }
                const SettingsBytes bytes = rows.settingsOf(record, columns, defaults);
                kept.add(record.fields[columns.file], path, bytes);
                ++count;
            }
        } catch (const CliError&) {
            // A row that repeats an earlier one's file, before this one, is
            // the first fault.
            if (same.anyMaybe())
                same.throwFirstRepeat(table, rows, record.row);
            throw;
        }
        if (same.anyMaybe())
            same.throwFirstRepeat(table, rows, 0);
    }

    // Written in batches: every file of a batch under a temporary name, all
    // synced at once, then renamed. A failure keeps what was renamed before.
    const auto shown = [&](const std::string& name) {
        return shownName(dirArg == "." ? name : (fs::path(dirArg) / name).string());
    };
    FolderBatch batch(dirFd);
    std::size_t written = 0;
    std::vector<std::string> batchNames; // as the table has them, for messages
    auto commit = [&](const std::string_view* failedName, const FileStatus& failed) {
        std::size_t done = 0;
        const FileStatus status = batch.commit(done);
        const std::string doneName = done < batchNames.size() ? batchNames[done] : std::string();
        written += done;
        batchNames.clear();
        if (status && failed)
            return;
        throw CliError("cannot write " + shown(status ? std::string(*failedName) : doneName) + ": " +
                       (status ? failed : status).cause + " (" + std::to_string(written) + " of " +
                       std::to_string(count) + " files written)");
    };
    const auto write = [&](std::string_view name, std::string_view path, const SettingsBytes& bytes) {
        batchNames.emplace_back(name);
        if (const FileStatus staged = batch.stage(path, bytes.data(), bytes.size()); !staged) {
            batchNames.pop_back();
            commit(&name, staged);
        }
        if (batch.full())
            commit(nullptr, FileStatus::ok());
    };
    if (kept.all()) {
        kept.forEach(write);
        commit(nullptr, FileStatus::ok());
        return 0;
    }

    CsvReader reader = table.read();
    const Columns columns = rows.readHeader(reader);
    std::size_t seen = 0;
    const auto changed = [&] {
        return CliError(table.source() + " changed during the run (" + std::to_string(written) + " of " +
                        std::to_string(count) + " files written)");
    };
    for (CsvRecord record; reader.next(record);) {
        // The table was checked; a row that fails now, or one more than it
        // had, came since.
        if (seen == count) {
            commit(nullptr, FileStatus::ok());
            throw changed();
        }
        std::string path;
        SettingsBytes bytes;
        try {
            bytes = rows.settingsOf(record, columns, defaults);
            path = rows.pathOf(record, columns);
        } catch (const CliError& e) {
            commit(nullptr, FileStatus::ok());
            throw CliError(std::string(e.what()) + " (the table changed during the run; " + std::to_string(written) +
                           " of " + std::to_string(count) + " files written)");
        }
        ++seen;
        write(record.fields[columns.file], path, bytes);
    }
    commit(nullptr, FileStatus::ok());
    if (seen != count)
        throw changed();
    return 0;
}
