// Settings as text, and many meters as one table: show, set, diff, table,
// from-table. Every name and value comes from the settings catalogue.
#include <algorithm>
#include <array>
#include <deque>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <unordered_map>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commands.h"
#include "csv.h"
#include "filelayout.h"
#include "filelist.h"
#include "folderbatch.h"
#include "safepath.h"
#include "settingsfile.h"
#include "settingtext.h"
#include "switchbank.h"

namespace {

namespace fs = std::filesystem;

bool takeFlag(Args& args, const char* flag)
{
    const auto found = std::find(args.begin(), args.end(), flag);
    if (found == args.end())
        return false;
    args.erase(found);
    return true;
}

std::string jsonString(std::string_view text)
{
    std::string json = "\"";
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            json += '\\';
            json += ch;
        } else if (byte < 0x20) {
            static const char* hex = "0123456789abcdef";
            json += "\\u00";
            json += hex[byte >> 4];
            json += hex[byte & 15];
        } else {
            json += ch;
        }
    }
    return json + '"';
}

std::string jsonValue(const Setting& s, const Configuration& config)
{
    if (!s.list)
        return s.flagIn(config) ? "true" : "false";
    const int index = s.indexIn(config);
    const bool inList = index >= 0 && index < choiceCount(*s.list);
    return "{\"index\": " + std::to_string(index) + ", \"text\": " + (inList ? jsonString(s.textIn(config)) : "null") +
           "}";
}

int show(const Args& argsIn)
{
    Args args = argsIn;
    const bool json = takeFlag(args, "--json");
    expectArgCount(args, 1, "one settings file");
    const Configuration config = readConfigurationArg(args[0]);
    std::string text = json ? "{\n" : "";
    const auto& all = settings();
    for (const Setting& s : all) {
        if (json)
            text += "  " + jsonString(s.name) + ": " + jsonValue(s, config) + (&s == &all.back() ? "\n" : ",\n");
        else
            text += std::string(s.name) + '=' + valueText(s, config) + '\n';
    }
    writeStdout(json ? text + "}\n" : text);
    return 0;
}

int set(const Args& argsIn)
{
    Args args = argsIn;
    std::string out = takeOption(args, "-o").value_or("");
    if (args.size() < 2)
        throw CliError("expected a settings file and at least one NAME=VALUE");
    const std::string& file = args[0];
    if (out.empty())
        out = file;
    Configuration config;
    LoadDefaults(config);
    // A file changed in place is one update, locked from the read to the
    // rename; "-" reads standard input and, without -o, writes standard
    // output.
    std::optional<SettingsUpdate> update;
    if (file == out && file != "-") {
        update.emplace(file);
        if (!update->status())
            throw CliError("cannot write " + file + ": " + update->status().cause);
        if (const FileStatus read = update->read(config); !read)
            throw CliError("cannot read " + file + ": " + read.cause);
    } else {
        config = readConfigurationArg(file);
    }
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& assignment = args[i];
        const std::size_t equals = assignment.find('=');
        if (equals == std::string::npos)
            throw CliError("'" + assignment + "' is not NAME=VALUE");
        const Setting& s = settingNamed(std::string_view(assignment).substr(0, equals));
        if (const std::string why = setValueText(s, std::string_view(assignment).substr(equals + 1), config);
            !why.empty())
            throw CliError(std::string(s.name) + ": " + why);
    }
    if (!update) {
        writeConfigurationArg(out, config);
        return 0;
    }
    if (const FileStatus written = update->write(config); !written)
        throw CliError("cannot write " + out + ": " + written.cause);
    return 0;
}

std::string switchState(const SwitchBank& bank, int position, int switchNumber)
{
    return switchOn(bank, position, switchNumber) ? "ON" : "off";
}

// Status 0 when the settings are the same, 1 when they differ, 2 on
// trouble, as diff(1) has it.
int diff(const Args& args)
{
    try {
        expectArgCount(args, 2, "two settings files");
        const Configuration a = readConfigurationArg(args[0]);
        const Configuration b = readConfigurationArg(args[1]);
        std::string text;
        for (const Setting& s : settings()) {
            if (!sameValue(s, a, b))
                text += std::string(s.name) + ": " + valueText(s, a) + " -> " + valueText(s, b) + '\n';
        }
        const bool differ = !text.empty();
        const SwitchBank bankA = SetSwitches(a);
        const SwitchBank bankB = SetSwitches(b);
        for (int p = 1; p <= 15; ++p) {
            for (int sw = 1; sw <= 8; ++sw) {
                const std::string from = switchState(bankA, p, sw);
                const std::string to = switchState(bankB, p, sw);
                if (from != to)
                    text += std::string("switch ") + "0123456789ABCDEF"[p] + '.' + std::to_string(sw) + ": " + from +
                            " -> " + to + '\n';
            }
        }
        writeStdout(text);
        closeStdout(); // trouble there is status 2 too
        return differ ? 1 : 0;
    } catch (const std::exception& e) {
        std::cerr << "om7tool diff: " << e.what() << '\n';
        return 2;
    }
}

// The table's cells, a comma and the value as valueText and csvField make
// it, each made once: a fleet's table repeats the same few hundred texts a
// million times.
class Cells {
public:
    Cells()
    {
        for (int l = 0; l < kChoiceListCount; ++l)
            made_[static_cast<std::size_t>(l)].resize(
                static_cast<std::size_t>(choiceCount(static_cast<ChoiceList>(l))));
    }

    template <std::size_t I> void append(std::string& row, const Configuration& config)
    {
        constexpr const Setting& s = settings()[I];
        if constexpr (!s.list.has_value()) {
            row.append(s.flagIn(config) ? std::string_view(",true") : std::string_view(",false"));
        } else {
            const int index = s.indexIn(config);
            auto& made = made_[static_cast<std::size_t>(*s.list)];
            if (index < 0 || static_cast<std::size_t>(index) >= made.size()) {
                row += ',';
                appendCsvField(row, valueText(s, config));
                return;
            }
            std::string& cell = made[static_cast<std::size_t>(index)];
            if (cell.empty()) {
                cell = ',';
                appendCsvField(cell, valueText(s, config));
            }
            row.append(cell);
        }
    }

private:
    std::array<std::vector<std::string>, kChoiceListCount> made_;
};

int table(const Args& args)
{
    FileList files(args);
    files.checkAll();
    StdoutStream out;
    std::string row = "file";
    for (const Setting& s : settings())
        row.append(1, ',').append(s.name);
    row += kCsvLineEnd;
    out.write(row);
    Cells cells;
    std::string name;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Configuration config = files.read(i);
        name.clear();
        files.appendName(i, name);
        row.clear();
        appendCsvField(row, name);
        forEachSetting([&]<std::size_t I>() { cells.append<I>(row, config); });
        row += kCsvLineEnd;
        out.write(row);
    }
    out.finish();
    return 0;
}

std::string columnLetters(std::size_t column)
{
    std::string letters;
    for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

bool hasControlCharacter(std::string_view text, unsigned& found)
{
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte == 0x7F) {
            found = byte;
            return true;
        }
    }
    return false;
}

// Where the rows' files go, checked against `dir` (canonical) before anything
// is written. Every existing part of a path is resolved, so a symlink cannot
// lead out; what it finds is only a check, since the folder may change
// before the files are written (FolderBatch never follows a symlink then).
class RowPaths {
public:
    RowPaths(fs::path dir, std::string dirArg) : dir_(std::move(dir)), dirArg_(std::move(dirArg)) {}

    // The file's path relative to `dir`, or a CliError.
    std::string resolve(const std::string& name)
    {
        if (name.empty())
            throw CliError("no file name");
        if (unsigned byte = 0; hasControlCharacter(name, byte)) {
            static const char* hex = "0123456789ABCDEF";
            throw CliError(std::string("the file name holds a control character (0x") + hex[byte >> 4] +
                           hex[byte & 15] + ")");
        }
        const fs::path joined = (dir_ / name).lexically_normal();
        if (!joined.has_filename())
            throw CliError(inQuotes(name) + " names a folder, not a file");
        fs::path real = folderOf(name, joined.parent_path()) / joined.filename();
        struct stat st;
        bool exists = ::lstat(real.c_str(), &st) == 0;
        if (exists && S_ISLNK(st.st_mode)) {
            std::error_code error;
            real = fs::weakly_canonical(real, error);
            if (error)
                throw CliError(inQuotes(name) + ": " + causeOf(error.value()));
            inside(name, real);
            exists = ::lstat(real.c_str(), &st) == 0;
            if (exists && S_ISLNK(st.st_mode))
                throw CliError(inQuotes(name) + " is a symbolic link that leads nowhere");
        }
        if (exists && !S_ISREG(st.st_mode))
            throw CliError(inQuotes(name) + " " + (S_ISDIR(st.st_mode) ? "is a folder" : "is not a regular file"));
        if (!exists && (::stat(real.parent_path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
            throw CliError(inQuotes(name) + ": no folder " +
                           (fs::path(dirArg_) / name).lexically_normal().parent_path().string());
        return real.lexically_relative(dir_).string();
    }

private:
    // A fleet has many files in few folders: each folder is resolved once.
    const fs::path& folderOf(const std::string& name, const fs::path& folder)
    {
        const auto found = folders_.find(folder.native());
        if (found != folders_.end())
            return found->second;
        std::error_code error;
        fs::path real = fs::weakly_canonical(folder, error);
        if (error)
            throw CliError(inQuotes(name) + ": " + causeOf(error.value()));
        if (real != dir_)
            inside(name, real);
        return folders_.emplace(folder.native(), std::move(real)).first->second;
    }

    void inside(const std::string& name, const fs::path& real) const
    {
        const auto [dirEnd, realAt] = std::mismatch(dir_.begin(), dir_.end(), real.begin(), real.end());
        if (dirEnd != dir_.end() || realAt == real.end())
            throw CliError(inQuotes(name) + " leaves the folder " + dirArg_);
    }

    fs::path dir_;
    std::string dirArg_;
    std::map<std::string, fs::path> folders_;
};

// A row as from-table keeps it until every row is checked: its names and its
// 76 bytes, so that 100,000 rows take a few MB.
struct Row {
    std::string_view name; // as the table has it
    std::string_view path; // relative to DIR, resolved
    SettingsBytes bytes;
};

int fromTable(const Args& argsIn)
{
    Args args = argsIn;
    const std::string dirArg = takeOption(args, "-d").value_or(".");
    expectArgCount(args, 1, "one table");
    const std::string& table = args[0];

    // The folder is opened once: every file is written through this
    // descriptor, whatever the path to it becomes meanwhile.
    int dirFd = ::open(dirArg.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        throw CliError("cannot use folder " + dirArg + ": " + (errno == ENOTDIR ? "not a folder" : causeOf(errno)));
    const Descriptor closeDir(dirFd);
    std::error_code error;
    const fs::path dir = fs::canonical(dirArg, error);
    if (error)
        throw CliError("cannot use folder " + dirArg + ": " + causeOf(error.value()));
    struct stat opened, named;
    if (::fstat(dirFd, &opened) != 0 || ::stat(dir.c_str(), &named) != 0 || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino)
        throw CliError("cannot use folder " + dirArg + ": it changed while it was opened");

    // Far beyond any fleet (100,000 rows of every setting take about 60 MB);
    // a larger file is not a table of ours. Read as a stream: memory goes to
    // the rows, not to the text.
    constexpr std::size_t kLimit = 256u << 20;
    const bool fromStdin = table == "-";
    const std::string source = fromStdin ? "standard input" : table;
    int tableFd = STDIN_FILENO;
    if (!fromStdin) {
        FileStatus opened;
        tableFd = openRegularFile(table, opened);
        if (tableFd < 0)
            throw CliError("cannot read " + source + ": " + opened.cause);
    }
    int ownTableFd = fromStdin ? -1 : tableFd;
    const Descriptor closeTable(ownTableFd);
    CsvReader reader(tableFd, source, kLimit);

    CsvRecord header;
    if (!reader.next(header))
        throw CliError(source + " is empty: it needs a header row with a file column");
    // Spreadsheets set to some languages save "CSV" with semicolons.
    if (header.fields.size() == 1 && header.fields[0].find(';') != std::string::npos)
        throw CliError(source + " row 1: the columns are separated by ';': save the table with commas");
    auto at = [&](const CsvRecord& record, std::size_t column, std::string_view name) {
        return source + " row " + std::to_string(record.row) + ", column " + columnLetters(column) +
               (name.empty() ? "" : " (" + std::string(name) + ")") + ": ";
    };
    std::size_t fileColumn = header.fields.size();
    std::vector<const Setting*> columns(header.fields.size(), nullptr);
    std::map<std::string, std::size_t> seen;
    for (std::size_t c = 0; c < header.fields.size(); ++c) {
        const std::string& name = header.fields[c];
        if (name.empty())
            throw CliError(at(header, c, "") + "the column has no name");
        if (const auto [first, fresh] = seen.emplace(name, c); !fresh)
            throw CliError(at(header, c, name) + "the same name as column " + columnLetters(first->second));
        if (name == "file") {
            fileColumn = c;
            continue;
        }
        try {
            columns[c] = &settingNamed(name, {"file"});
        } catch (const CliError& e) {
            throw CliError(at(header, c, "") + e.what());
        }
    }
    if (fileColumn == header.fields.size())
        throw CliError(source + " row " + std::to_string(header.row) + ": no column named file");

    // Every row is checked before the first file is written.
    Configuration defaults;
    LoadDefaults(defaults);
    RowPaths paths(dir, dirArg);
    std::deque<std::string> names; // never moved: the rows look into them
    std::vector<Row> rows;
    std::unordered_map<std::string_view, int> rowOfPath;
    for (CsvRecord record; reader.next(record);) {
        if (record.fields.size() != header.fields.size())
            throw CliError(source + " row " + std::to_string(record.row) + ": " + std::to_string(record.fields.size()) +
                           " fields, but the header has " + std::to_string(header.fields.size()));
        const std::string& name = record.fields[fileColumn];
        std::string path;
        try {
            path = paths.resolve(name);
        } catch (const CliError& e) {
            throw CliError(at(record, fileColumn, "file") + e.what());
        }
        Configuration config = defaults;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const std::string& value = record.fields[c];
            // An empty cell, like a missing column, keeps the default.
            if (!columns[c] || value.empty())
                continue;
            if (const std::string why = setValueText(*columns[c], value, config); !why.empty())
                throw CliError(at(record, c, columns[c]->name) + why);
        }
        Row row{.name = names.emplace_back(name), .path = {}, .bytes = encodeSettingsFile(config)};
        row.path = path == name ? row.name : std::string_view(names.emplace_back(std::move(path)));
        if (const auto [first, fresh] = rowOfPath.emplace(row.path, record.row); !fresh)
            throw CliError(at(record, fileColumn, "file") + inQuotes(name) + " is also the file of row " +
                           std::to_string(first->second));
        rows.push_back(row);
    }
    rowOfPath = {};

    // Written in batches: every file of a batch under a temporary name, all
    // synced at once, then renamed. A failure keeps what was renamed before.
    const auto shown = [&](std::size_t i) {
        const std::string name(i < rows.size() ? rows[i].name : std::string_view());
        return dirArg == "." ? name : (fs::path(dirArg) / name).string();
    };
    FolderBatch batch(dirFd);
    std::size_t written = 0;
    auto commit = [&](std::size_t failedRow, const FileStatus& failed) {
        std::size_t done = 0;
        const FileStatus status = batch.commit(done);
        written += done;
        if (status && failed)
            return;
        const std::size_t row = status ? failedRow : written;
        throw CliError("cannot write " + shown(row) + ": " + (status ? failed : status).cause + " (" +
                       std::to_string(written) + " of " + std::to_string(rows.size()) + " files written)");
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (const FileStatus staged = batch.stage(rows[i].path, rows[i].bytes.data(), rows[i].bytes.size()); !staged)
            commit(i, staged);
        if (batch.full())
            commit(0, FileStatus::ok());
    }
    commit(0, FileStatus::ok());
    return 0;
}

} // namespace

const std::vector<Command>& textCommands()
{
    static const std::vector<Command> commands = {
        {"show", "[--json] FILE", "print every setting as NAME=VALUE (or one JSON object)", show},
        {"set", "FILE NAME=VALUE... [-o OUT]",
         "change settings by name and write FILE (or OUT); a missing FILE starts from the defaults", set},
        {"diff", "A B",
         "print the settings and switches in which two files differ (status 0 same, 1 different, 2 trouble)", diff},
        {"table", "FILE|FOLDER... [--files-from LIST]",
         "print the settings of many files as one CSV table, a row per file", table},
        {"from-table", "TABLE.csv [-d DIR]",
         "write a settings file for every row of a CSV table, into DIR (default: here)", fromTable},
    };
    return commands;
}
