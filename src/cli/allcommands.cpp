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

std::vector<std::vector<std::string>> SheetsFor(const Args& files)
{
    if (files.empty())
        throw CliError("expected at least one settings file");
    std::vector<std::vector<std::string>> sheets;
    sheets.reserve(files.size());
    for (const std::string& file : files)
        sheets.push_back(SheetFor(file));
    return sheets;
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
