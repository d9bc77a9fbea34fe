// The switch-setting sheets as text: no drawing, so it runs in om7tool itself.
#include "commands.h"
#include "sheet.h"

namespace {

int sheetCommand(const Args& args)
{
    std::string text;
    for (const std::vector<std::string>& sheet : sheetsFor(args)) {
        for (const std::string& line : sheet) {
            text += line;
            text += '\n';
        }
    }
    // The last form feed would make a printer eject a blank page.
    const std::string lastFeed = kFormFeedLine + '\n';
    if (text.ends_with(lastFeed))
        text.resize(text.size() - lastFeed.size());
    writeStdout(text);
    return 0;
}

} // namespace

const std::vector<Command>& sheetCommands()
{
    static const std::vector<Command> commands = {
        {"sheet", "FILE...", "print the switch-setting sheets as text, a form feed between pages", sheetCommand},
    };
    return commands;
}
