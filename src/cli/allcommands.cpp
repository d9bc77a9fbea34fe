// What every command shares, in om7tool and in the drawing helper.
#include <iostream>
#include <utility>

#include <unistd.h>

#include "choicelists.h"
#include "commands.h"
#include "safepath.h"
#include "sheet.h"
#include "switchbank.h"

std::vector<std::string> SheetFor(const std::string& path)
{
    const Configuration config = ReadConfigurationArg(path);
    ExpectAlarmInputsInLists(config);
    return BuildSheet(SetSwitches(config), SheetSourcesFor(config));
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

void ExpectInList(const std::string& field, int value, ChoiceList list)
{
    const int count = ChoiceCount(list);
    if (value < 0 || value >= count)
        throw CliError(field + ' ' + std::to_string(value) + " is outside its list (0.." + std::to_string(count - 1) + ')');
}

void ExpectAlarmInputsInLists(const Configuration& config)
{
    ExpectInList("LineACIndex", config.LineACIndex, ChoiceList::LineAC);
    ExpectInList("PTIndex", config.PTIndex, ChoiceList::PT);
    for (const auto& [alarm, name] : {std::pair{&config.Alarm1, "Alarm1."}, std::pair{&config.Alarm2, "Alarm2."}}) {
        const std::string prefix = name;
        ExpectInList(prefix + "OverIndex", alarm->OverIndex, ChoiceList::OverDetect);
        ExpectInList(prefix + "UnderIndex", alarm->UnderIndex, ChoiceList::UnderDetect);
        ExpectInList(prefix + "UnbalanceIndex", alarm->UnbalanceIndex, ChoiceList::Unbalance);
        ExpectInList(prefix + "ResetThresholdIndex", alarm->ResetThresholdIndex, ChoiceList::ResetThreshold);
    }
}
