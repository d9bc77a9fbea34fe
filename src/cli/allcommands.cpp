// What every command shares, in om7tool and in the drawing helper.
#include <iostream>

#include <unistd.h>

#include "catalogue.h"
#include "commands.h"
#include "safepath.h"
#include "sheet.h"
#include "switchbank.h"
#include "tripreset.h"

std::vector<std::string> SheetFor(const std::string& path)
{
    const Configuration config = ReadConfigurationArg(path);
    ExpectAlarmInputsInLists(config);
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
        const int status = command.run(args);
        CloseStdout();
        return status;
    } catch (const std::exception& e) {
        std::cerr << "om7tool " << command.name << ": " << e.what() << '\n';
        return 1;
    }
}

void WriteStdout(const std::string& text)
{
    std::cout.flush();
    if (const FileStatus written = WriteDescriptor(STDOUT_FILENO, text.data(), text.size()); !written)
        throw CliError("cannot write to standard output: " + written.cause);
}

void CloseStdout()
{
    std::cout.flush();
    if (!std::cout)
        throw CliError("cannot write to standard output");
    if (const FileStatus closed = CloseDescriptor(STDOUT_FILENO); !closed)
        throw CliError("cannot write to standard output: " + closed.cause);
}

void ExpectInList(const Setting& setting, const Configuration& config)
{
    const int value = setting.indexIn(config);
    const int count = ChoiceCount(setting.list);
    if (value < 0 || value >= count)
        throw CliError(setting.name + ' ' + std::to_string(value) + " is outside its list (0.." + std::to_string(count - 1)
                       + ')');
}

void ExpectAlarmInputsInLists(const Configuration& config)
{
    for (int alarm = 0; alarm < 2; ++alarm) {
        for (const Setting* setting : TripResetSettings(alarm))
            ExpectInList(*setting, config);
    }
}
