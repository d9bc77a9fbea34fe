#pragma once

#include <stdexcept>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "configuration.h"
#include "valuetext.h"

// A one-line error for stderr; the tool exits with status 1.
struct CliError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using Args = std::vector<std::string>;

struct Command {
    const char* name;
    const char* usage; // arguments, for --help
    const char* summary;
    // Null in om7tool itself for a drawing command: om7tool hands the
    // command line to the drawing helper, which has the real function.
    int (*run)(const Args& args);
};

// om7tool runs on the C++ standard library alone; commands that draw or print live in a
// helper program (om7tool-draw) that loads Qt Gui and PrintSupport, so a
// text command never pays for them. Each group lists itself in its own file.
//   text commands:    corecommands.cpp, textcommands.cpp, sheetcommand.cpp
//   drawing commands: drawingcommands.cpp (one table, built into both)
const std::vector<Command>& coreCommands();
const std::vector<Command>& textCommands();
const std::vector<Command>& sheetCommands();
const std::vector<Command>& drawingCommands();
// from-table, in a file of its own (fromtable.cpp).
int fromTableCommand(const Args& args);

// Every command in the order of --help: text commands, then drawing ones
// (om7tool.cpp; a new group of commands joins the list there).
std::vector<Command> allCommands();

// Shared helpers, so that every command reads and writes files the same way.
Configuration readConfigurationArg(const std::string& path);
void writeConfigurationArg(const std::string& path, const Configuration& config);
// Writes every byte to standard output (for -o -); throws CliError when it
// cannot, or when standard output is a terminal.
void writeBytesToStdout(const void* data, std::size_t size);
// Removes "OPTION VALUE" from args and returns VALUE, or nothing when the
// option is not there; throws when VALUE is missing.
std::optional<std::string> takeOption(Args& args, const std::string& option);
// Removes "-o FILE" from args and returns FILE; throws when it is missing.
std::string takeOutputOption(Args& args);
void expectArgCount(const Args& args, std::size_t count, const char* what);
// The sheet's lines as the window prints them right after opening the file
// (sheetAfterOpening: the record as the pages leave it). A file whose alarm
// labels cannot be computed, which the window cannot print either, is refused.
// Throws when an index the labels read is outside its list.
std::vector<std::string> sheetFor(const Configuration& config);

// shownName, for names from outside in messages, is the core's (valuetext.h).

// Runs one command and turns an error into the tool's one line on stderr.
// A command that succeeded still fails when its output could not be written
// or standard output does not close cleanly.
int runCommand(const Command& command, const Args& args);

// In the drawing helper: starts the Qt application that drawing and
// printing need. A command calls it once its arguments and input are
// checked, so that no Qt object exists before.
void startDrawing();

// Writes to standard output; throws CliError with the cause when it cannot.
void writeStdout(std::string_view text);
// Standard output for a long text made piece by piece: it goes out in
// pieces of about 64 KiB, so a table of 100,000 rows is never whole in memory.
class StdoutStream {
public:
    void write(std::string_view text);
    // Writes what is left.
    void finish();

private:
    std::string pending_;
};
// Flushes and closes standard output: the last place a full disk shows.
// Throws CliError with the cause; once closed, later calls do nothing.
void closeStdout();
// Keeps a closed standard input, output or error from being taken by the
// next file opened (see allcommands.cpp). First thing in main().
void reserveStandardDescriptors();

// "PTIndex 600 is outside its list (0..511)": throws unless the record's
// index for `setting` is an item of its list.
struct Setting;
void expectInList(const Setting& setting, const Configuration& config);
// The indexes an alarm's trip and reset labels read, in the order they are
// read, each checked as above.
void expectAlarmInputsInLists(const Configuration& config);
