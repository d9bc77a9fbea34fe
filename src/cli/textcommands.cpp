// Settings as text, and many meters as one table: show, set, diff, table,
// from-table. Every name and value comes from the settings catalogue.
#include <algorithm>
#include <array>
#include <filesystem>
#include <iostream>
#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commands.h"
#include "csv.h"
#include "filelayout.h"
#include "filelist.h"
#include "safepath.h"
#include "settingsfile.h"
#include "settingtext.h"
#include "switchbank.h"

namespace {

namespace fs = std::filesystem;

// Looks for the flag anywhere among the arguments and takes out its first occurrence only. A
// second one stays behind and is counted as an ordinary argument, so "show --json --json FILE"
// fails the count check in show.
bool takeFlag(Args& args, const char* flag)
{
    const auto found = std::find(args.begin(), args.end(), flag);
    if (found == args.end())
        return false;
    args.erase(found);
    return true;
}

// Quotes, backslashes and bytes below 0x20 are escaped; all other bytes, those of UTF-8 sequences
// included, pass through as they are.
std::string jsonString(std::string_view text)
{
    std::string json = "\"";
    for (const char ch : text) {
        // Where char is signed, a byte from 0x80 up is negative: without the cast it would pass
        // for a control character and index hex out of bounds.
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

// A setting without a choice list becomes a bare true or false. One with a list becomes an object
// of index and text; an index outside the list is still shown, with null as its text.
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
        // The last setting is told by its address, so s must stay a reference into the same
        // container as all. JSON allows no comma after the last member.
        if (json)
            text += "  " + jsonString(s.name) + ": " + jsonValue(s, config) + (&s == &all.back() ? "\n" : ",\n");
        else
            text += std::string(s.name) + '=' + valueText(s, config) + '\n';
    }
    writeStdout(json ? text + "}\n" : text);
    return 0;
}

// Nothing at all by that name, not even a symbolic link: with -o, set
// starts from the defaults there, as it does in place.
bool noSuchName(const std::string& path)
{
    // lstat does not follow links, so a dangling link counts as existing. Any error but ENOENT,
    // such as a folder that may not be searched, also gives false, and set then goes on to read
    // the file.
    struct stat st;
    return path != "-" && ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// Assignments are applied to config in memory, in the order given, so a later one for the same
// setting wins. Writing comes after the loop: one bad name or value leaves the output as it was.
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
    // The defaults must be in place before either branch below: a missing source file leaves them
    // as the starting point.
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
    } else if (!noSuchName(file)) {
        config = readConfigurationArg(file);
    }
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& assignment = args[i];
        // The first equals sign splits the argument, so "A=b=c" is the name A with the value
        // "b=c".
        const std::size_t equals = assignment.find('=');
        if (equals == std::string::npos)
            throw CliError("'" + assignment + "' is not NAME=VALUE");
        const Setting& s = settingNamed(std::string_view(assignment).substr(0, equals));
        // setValueText returns the reason for a refusal; an empty string means the value was
        // taken.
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
    // Every failure is turned into status 2 here, so that it cannot be mistaken for the 1 that
    // means a difference.
    try {
        expectArgCount(args, 2, "two settings files");
        const Configuration a = readConfigurationArg(args[0]);
        const Configuration b = readConfigurationArg(args[1]);
        std::string text;
        for (const Setting& s : settings()) {
            if (!sameValue(s, a, b))
                text += std::string(s.name) + ": " + valueText(s, a) + " -> " + valueText(s, b) + '\n';
        }
        // Taken before the switch lines are added: the status depends on the settings alone.
        const bool differ = !text.empty();
        const SwitchBank bankA = SetSwitches(a);
        const SwitchBank bankB = SetSwitches(b);
        for (int p = 1; p <= 15; ++p) {
            for (int sw = 1; sw <= 8; ++sw) {
                const std::string from = switchState(bankA, p, sw);
                const std::string to = switchState(bankB, p, sw);
                // Positions are printed as one hex digit: position 10, switch 3 gives "switch A.3:
                // off -> ON".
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
    // The setting's index is a template argument, so whether it is a flag or has a list is settled
    // at compile time and each instance holds only its own branch.
    template <std::size_t I> void append(std::string& row, const Configuration& config)
    {
        constexpr const Setting& s = settings()[I];
        if constexpr (!s.list.has_value()) {
            row.append(s.flagIn(config) ? std::string_view(",true") : std::string_view(",false"));
        } else {
            const int index = s.indexIn(config);
            // Kept per choice list, not per setting: settings that share a list share its cells.
            // This holds only while valueText depends on nothing but the list and the index.
            auto& made = made_[static_cast<std::size_t>(*s.list)];
            // Made at the list's first cell: one file needs few of its items.
            if (made.empty())
                made.resize(static_cast<std::size_t>(choiceCount(*s.list)));
            // An index outside the list has no slot, so its cell is made afresh for each row.
            if (index < 0 || static_cast<std::size_t>(index) >= made.size()) {
                row += ',';
                appendCsvField(row, valueText(s, config));
                return;
            }
            std::string& cell = made[static_cast<std::size_t>(index)];
            // Empty means not made yet; a finished cell has at least its comma.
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

// The header follows settings() and the rows follow forEachSetting: both must go in the same
// order, or values land under the wrong names. Each file is read, written as a row and dropped
// before the next.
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
    // Declared outside the loop, like row, so that the buffers are reused from file to file.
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
         "write a settings file for every row of a CSV table, into DIR (default: here)", fromTableCommand},
    };
    return commands;
}
