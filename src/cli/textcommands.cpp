// Settings as text, and many meters as one table: show, set, diff, table,
// from-table. Every name and value comes from the settings catalogue.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "commands.h"
#include "csv.h"
#include "filelist.h"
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

bool missing(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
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
    // "-" reads standard input and, without -o, writes standard output.
    if (file == "-" || !missing(file))
        config = readConfigurationArg(file);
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
    writeConfigurationArg(out, config);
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
        return differ ? 1 : 0;
    } catch (const std::exception& e) {
        std::cerr << "om7tool diff: " << e.what() << '\n';
        return 2;
    }
}

int table(const Args& args)
{
    FileList files(args);
    files.checkAll();
    StdoutStream out;
    std::string row = "file";
    for (const Setting& s : settings())
        row += ',' + std::string(s.name);
    row += kCsvLineEnd;
    out.write(row);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Configuration config = files.read(i);
        row = csvField(files.name(i));
        for (const Setting& s : settings())
            row += ',' + csvField(valueText(s, config));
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

// Where a row's file goes: inside `dir` (canonical), or a CliError. Every
// existing part of the path is resolved, so a symlink cannot lead out.
fs::path fileInFolder(const fs::path& dir, const std::string& dirArg, const std::string& name)
{
    if (name.empty())
        throw CliError("no file name");
    const fs::path joined = (dir / name).lexically_normal();
    if (!joined.has_filename())
        throw CliError("'" + name + "' names a folder, not a file");
    std::error_code error;
    const fs::path real = fs::weakly_canonical(joined, error);
    if (error)
        throw CliError("'" + name + "': " + causeOf(error.value()));
    const auto [dirEnd, realAt] = std::mismatch(dir.begin(), dir.end(), real.begin(), real.end());
    if (dirEnd != dir.end() || realAt == real.end())
        throw CliError("'" + name + "' leaves the folder " + dirArg);
    struct stat st;
    if (::lstat(real.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            throw CliError("'" + name + "' is a symbolic link that leads nowhere");
        if (!S_ISREG(st.st_mode))
            throw CliError("'" + name + "' " + (S_ISDIR(st.st_mode) ? "is a folder" : "is not a regular file"));
    } else if (::stat(real.parent_path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        throw CliError("'" + name + "': no folder " +
                       (fs::path(dirArg) / name).lexically_normal().parent_path().string());
    }
    return real;
}

struct Row {
    fs::path path;
    std::string shown; // as the user will know it: DIR/NAME
    Configuration config;
};

int fromTable(const Args& argsIn)
{
    Args args = argsIn;
    const std::string dirArg = takeOption(args, "-d").value_or(".");
    expectArgCount(args, 1, "one table");
    const std::string& table = args[0];

    std::error_code error;
    const fs::path dir = fs::canonical(dirArg, error);
    if (error)
        throw CliError("cannot use folder " + dirArg + ": " + causeOf(error.value()));
    if (!fs::is_directory(dir))
        throw CliError("cannot use folder " + dirArg + ": not a folder");

    // Far beyond any fleet (10,000 rows take about 2 MB); a larger file is
    // not a table of ours.
    constexpr std::size_t kLimit = 256u << 20;
    const bool fromStdin = table == "-";
    const std::string source = fromStdin ? "standard input" : table;
    std::vector<std::uint8_t> bytes;
    if (const FileStatus read =
            fromStdin ? readDescriptor(STDIN_FILENO, kLimit + 1, bytes) : readRegularFile(table, kLimit + 1, bytes);
        !read)
        throw CliError("cannot read " + source + ": " + read.cause);
    if (bytes.size() > kLimit)
        throw CliError("cannot read " + source + ": larger than 256 MB");
    const std::vector<CsvRecord> records =
        parseCsv(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), source);
    if (records.empty())
        throw CliError(source + " is empty: it needs a header row with a file column");

    const CsvRecord& header = records.front();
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
            columns[c] = &settingNamed(name);
        } catch (const CliError& e) {
            throw CliError(at(header, c, "") + e.what());
        }
    }
    if (fileColumn == header.fields.size())
        throw CliError(source + " row " + std::to_string(header.row) + ": no column named file");

    // Every row is checked before the first file is written.
    std::vector<Row> rows;
    rows.reserve(records.size() - 1);
    std::map<fs::path, int> rowOfPath;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& record = records[r];
        if (record.fields.size() != header.fields.size())
            throw CliError(source + " row " + std::to_string(record.row) + ": " + std::to_string(record.fields.size()) +
                           " fields, but the header has " + std::to_string(header.fields.size()));
        Row row;
        const std::string& name = record.fields[fileColumn];
        try {
            row.path = fileInFolder(dir, dirArg, name);
        } catch (const CliError& e) {
            throw CliError(at(record, fileColumn, "file") + e.what());
        }
        if (const auto [first, fresh] = rowOfPath.emplace(row.path, record.row); !fresh)
            throw CliError(at(record, fileColumn, "file") + "'" + name + "' is also the file of row " +
                           std::to_string(first->second));
        row.shown = dirArg == "." ? name : (fs::path(dirArg) / name).string();
        LoadDefaults(row.config);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const std::string& value = record.fields[c];
            // An empty cell, like a missing column, keeps the default.
            if (!columns[c] || value.empty())
                continue;
            if (const std::string why = setValueText(*columns[c], value, row.config); !why.empty())
                throw CliError(at(record, c, columns[c]->name) + why);
        }
        rows.push_back(std::move(row));
    }

    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (const FileStatus written = writeSettingsFile(rows[i].path.string(), rows[i].config); !written)
            throw CliError("cannot write " + rows[i].shown + ": " + written.cause + " (" + std::to_string(i) + " of " +
                           std::to_string(rows.size()) + " files written)");
    }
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
