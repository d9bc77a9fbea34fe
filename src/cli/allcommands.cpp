// What every command shares, in om7tool and in the drawing helper.
#include <iostream>

#include "commands.h"
#include "sheet.h"
#include "switchbank.h"

std::vector<std::string> SheetFor(const std::string& path)
{
    const Configuration config = ReadConfigurationArg(path);
    return BuildSheet(SetSwitches(config), config, SheetLabelsFor(config));
}

int RunCommand(const Command& command, const Args& args)
{
    try {
        return command.run(args);
    } catch (const std::exception& e) {
        std::cerr << "om7tool " << command.name << ": " << e.what() << '\n';
        return 1;
    }
}
