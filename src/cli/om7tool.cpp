// Command-line companion of the configuration utility, for technicians and
// scripts. Every command is a thin layer over the program's own libraries.
// This program links the C++ standard library alone; the drawing commands run
// in the helper.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>

#include <unistd.h>

#include "commands.h"
#include "safepath.h"
#include "utf8locale.h"

std::vector<Command> allCommands()
{
    std::vector<Command> all;
    for (const auto* group : {&coreCommands(), &textCommands(), &sheetCommands(), &drawingCommands()})
        all.insert(all.end(), group->begin(), group->end());
    return all;
}

namespace {

std::string usage()
{
    std::ostringstream out;
    out << "usage: om7tool COMMAND [ARGS]\n\n"
           "Settings files for the XR OM7000 (.OM7) and XR Omnimet II (.OM2) meters.\n"
           "A FILE read is laid over the default settings, as the program does.\n\n"
           "commands:\n";
    for (const Command& c : allCommands())
        out << "  om7tool " << c.name << ' ' << c.usage << "\n      " << c.summary << '\n';
    out << "  om7tool --help\n      show this help\n";
    out << "  om7tool --version\n      show the version\n";
    out << "\nA FILE of - is standard input; -o - writes to standard output.\n";
    out << "table, sheet, pdf and print take many files: a FOLDER stands for its .OM7 and .OM2\n"
           "files (by name, not its subfolders), --files-from LIST for the names in LIST, one a\n"
           "line (LIST - is standard input).\n";
    out << "\nSettings are named as show prints them (CTIndex, Alarm1.OverIndex, ...); a value is\n"
           "true or false, its item's text, or #N when an earlier item has the same text.\n"
           "\nexample: settings for many meters, made in a spreadsheet\n"
           "  om7tool table SITE1.OM7 > fleet.csv      then a row per meter, saved as CSV\n"
           "  om7tool from-table fleet.csv -d meters   checks every row, then writes the files\n"
           "  om7tool pdf meters -o all.pdf            every sheet of the folder in one PDF\n";
    return out.str();
}

// Installed, the helper sits in the package's libexec folder; in the build
// tree, beside om7tool.
std::filesystem::path drawingHelper()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    const std::filesystem::path dir = self.parent_path();
    for (const std::filesystem::path& candidate : {dir / OM7_DRAWING_HELPER_RELATIVE, dir / OM7_DRAWING_HELPER_NAME}) {
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

[[noreturn]] void runInDrawingHelper(char** argv)
{
    const std::filesystem::path helper = drawingHelper();
    if (helper.empty()) {
        std::cerr << "om7tool " << argv[1] << ": the drawing helper " OM7_DRAWING_HELPER_NAME " is not installed\n";
        std::exit(1);
    }
    // The helper, which starts Qt, inherits the environment. The text
    // commands need no locale: setting one up took as long as a show.
    useUtf8Locale();
    // argv[0] stays "om7tool": the helper speaks as om7tool.
    ::execv(helper.c_str(), argv);
    std::cerr << "om7tool " << argv[1] << ": cannot run " << helper.string() << ": " << std::strerror(errno) << '\n';
    std::exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    reserveStandardDescriptors();
    Args args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << usage();
        return 1;
    }
    const bool version = args[0] == "--version" || args[0] == "-v";
    if (version || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        try {
            writeStdout(version ? std::string("om7tool " OM7_VERSION "\n") : usage());
            closeStdout();
        } catch (const CliError& e) {
            std::cerr << "om7tool: " << e.what() << '\n';
            return 1;
        }
        return 0;
    }
    removeTemporaryFilesOnSignals();
    for (const Command& c : allCommands()) {
        if (args[0] != c.name)
            continue;
        if (!c.run)
            runInDrawingHelper(argv);
        // No Qt application object: the text commands need none, and so
        // Qt's own options (-platform, -style) never meet one.
        return runCommand(c, Args(args.begin() + 1, args.end()));
    }
    std::cerr << "om7tool: unknown command '" << args[0] << "' (om7tool --help lists them)\n";
    return 1;
}
