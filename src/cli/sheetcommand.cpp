// The switch-setting sheet as text: no drawing, so it runs in om7tool itself.
#include "commands.h"

namespace {

int SheetCommand(const Args& args)
{
    ExpectArgCount(args, 1, "one settings file");
    std::string text;
    for (const std::string& line : SheetFor(args[0])) {
        text += line;
        text += '\n';
    }
    WriteStdout(text);
    return 0;
}

} // namespace

const std::vector<Command>& SheetCommands()
{
    static const std::vector<Command> commands = {
        {"sheet", "FILE", "print the switch-setting sheet as text (pages end in a form feed)", SheetCommand},
    };
    return commands;
}
