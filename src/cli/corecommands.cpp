/*
 * Backs the defaults, encode, decode and labels commands, together with the argument helpers they
 * share. A command that writes a file copies its arguments, takes -o FILE out of the copy and then
 * counts what is left, so the helpers must run in that order. Settings travel as a Configuration
 * that starts from the defaults and is overlaid from a file or from switch words. Failures are
 * thrown as CliError, and a handler that completes returns 0.
 */
#include <cstdio>
#include <utility>

#include <unistd.h>

#include "commands.h"
#include "filelayout.h"
#include "safepath.h"
#include "settingsfile.h"
#include "switchbank.h"
#include "switchwords.h"
#include "tripreset.h"

// "-" is standard input for a FILE and standard output for -o; a file of
// that name is "./-".
Configuration readConfigurationArg(const std::string& path)
{
    // Start from the defaults and lay the file over them, as the program does.
    Configuration config;
    LoadDefaults(config);
    if (path == "-") {
        // The flag lasts for the whole process, so a second "-" gets a clear error instead of an
        // input that has already been drained.
        static bool taken = false;
        if (taken)
            throw CliError("standard input can be read only once");
        taken = true;
        std::vector<std::uint8_t> bytes;
        if (const FileStatus read = readDescriptor(STDIN_FILENO, kSettingsFileSize, bytes); !read)
            throw CliError("cannot read standard input: " + read.cause);
        overlaySettingsFile(bytes, config);
        return config;
    }
    if (const FileStatus read = readSettingsFile(path, config); !read)
        throw CliError("cannot read " + shownName(path) + ": " + read.cause);
    return config;
}

void writeConfigurationArg(const std::string& path, const Configuration& config)
{
    if (path == "-") {
        const SettingsBytes bytes = encodeSettingsFile(config);
        writeBytesToStdout(bytes.data(), bytes.size());
        return;
    }
    if (const FileStatus written = writeSettingsFile(path, config); !written)
        throw CliError("cannot write " + shownName(path) + ": " + written.cause);
}

// Takes out the first match together with its value, so that later checks see only what remains; a
// repeat of the option stays in args. The value is accepted as it stands, even when it looks like
// another option.
std::optional<std::string> takeOption(Args& args, const std::string& option)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != option)
            continue;
        if (i + 1 >= args.size())
            throw CliError(option + " needs a value");
        std::string value = args[i + 1];
        // The value was copied first because erase shifts the later arguments down over these two
        // places. The bounds check above keeps the + 2 within the vector.
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        return value;
    }
    return std::nullopt;
}

// Works as takeOption does for "-o", except that a missing option is an error rather than an empty
// result.
std::string takeOutputOption(Args& args)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o") {
            if (i + 1 >= args.size())
                throw CliError("-o needs a file name");
            std::string out = args[i + 1];
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                       args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            return out;
        }
    }
    throw CliError("missing -o FILE");
}

// Call this after the options have been taken out, or they count as arguments too.
void expectArgCount(const Args& args, std::size_t count, const char* what)
{
    if (args.size() != count)
        throw CliError(std::string("expected ") + what + ", got " + std::to_string(args.size()) + " argument(s)");
}

namespace {

int defaultSettings(const Args& argsIn)
{
    Args args = argsIn;
    const std::string out = takeOutputOption(args);
    expectArgCount(args, 0, "no argument besides -o FILE");
    Configuration config;
    LoadDefaults(config);
    writeConfigurationArg(out, config);
    return 0;
}

int encode(const Args& args)
{
    expectArgCount(args, 1, "one settings file");
    writeStdout(formatSwitchWords(SetSwitches(readConfigurationArg(args[0]))) + '\n');
    return 0;
}

// Turns two hex digits into 0 to 255: "A7" gives 10 * 16 + 7 = 167. The length is tested first, so
// text[1] is not touched in a shorter word. The position is only for the message and must be 0 to
// 15, as it indexes the digit string.
int parseHexWord(const std::string& text, int position)
{
    const auto digit = hexDigit;
    if (text.size() != 2 || digit(text[0]) < 0 || digit(text[1]) < 0) {
        static const char* hex = "0123456789ABCDEF";
        throw CliError("word for position " + std::string(1, hex[position]) + " is not two hex digits: '" + text + "'");
    }
    return digit(text[0]) * 16 + digit(text[1]);
}

int decode(const Args& argsIn)
{
    Args args = argsIn;
    const std::string out = takeOutputOption(args);
    expectArgCount(args, 15, "fifteen hex words for positions 1 to F");
    // Position 0 is not on the command line and stays zero, so args[0] belongs to position 1. The
    // output of encode starts with position 0, and that word must be dropped before the rest is
    // passed here.
    SwitchBank bank{};
    for (int p = 1; p <= 15; ++p)
        bank[static_cast<std::size_t>(p)] =
            static_cast<std::uint16_t>(parseHexWord(args[static_cast<std::size_t>(p - 1)], p));
    Configuration config;
    // Whatever ReadSwitches does not set keeps its default value.
    LoadDefaults(config);
    ReadSwitches(bank, config);
    writeConfigurationArg(out, config);
    return 0;
}

int labels(const Args& args)
{
    expectArgCount(args, 1, "one settings file");
    const Configuration config = readConfigurationArg(args[0]);
    expectAlarmInputsInLists(config);
    // The six lines are gathered before anything is written, so an error on the second alarm
    // leaves no partial output.
    std::string text;
    for (int alarm = 0; alarm < 2; ++alarm) {
        const TripResetLabels labels = tripResetLabelsFor(config, alarm);
        text += labels.over + '\n' + labels.under + '\n' + labels.unbalance + '\n';
    }
    writeStdout(text);
    return 0;
}

} // namespace

const std::vector<Command>& coreCommands()
{
    // The handlers are local to this file; other code reaches them through this table, which is
    // built on the first call.
    static const std::vector<Command> commands = {
        {"defaults", "-o FILE", "write the default settings file", defaultSettings},
        {"encode", "FILE", "print the sixteen switch words (hex, position 0 first)", encode},
        {"decode", "-o FILE W1 ... W15", "decode fifteen hex words (positions 1 to F) into a settings file", decode},
        {"labels", "FILE", "print the six alarm trip/reset texts (Alarm1 over, under, unbalance, then Alarm2)", labels},
    };
    return commands;
}
