// What every command shares, in om7tool and in the drawing helper.
#include <iostream>

#include <unistd.h>

#include "catalogue.h"
#include "commands.h"
#include "safepath.h"
#include "sheet.h"
#include "switchbank.h"
#include "tripreset.h"

std::vector<std::string> sheetFor(const Configuration& config)
{
    expectAlarmInputsInLists(config);
    return BuildSheet(SetSwitches(config), config, sheetLabelsFor(config));
}

int runCommand(const Command& command, const Args& args)
{
    try {
        const int status = command.run(args);
        closeStdout();
        return status;
    } catch (const std::exception& e) {
        std::cerr << "om7tool " << command.name << ": " << e.what() << '\n';
        return 1;
    }
}

void writeStdout(const std::string& text)
{
    std::cout.flush();
    if (const FileStatus written = writeDescriptor(STDOUT_FILENO, text.data(), text.size()); !written)
        throw CliError("cannot write to standard output: " + written.cause);
}

void StdoutStream::write(std::string_view text)
{
    pending_.append(text);
    if (pending_.size() >= 64 * 1024) {
        writeStdout(pending_);
        pending_.clear();
    }
}

void StdoutStream::finish()
{
    writeStdout(pending_);
    pending_.clear();
}

void closeStdout()
{
    std::cout.flush();
    if (!std::cout)
        throw CliError("cannot write to standard output");
    if (const FileStatus closed = closeDescriptor(STDOUT_FILENO); !closed)
        throw CliError("cannot write to standard output: " + closed.cause);
}

void expectInList(const Setting& setting, const Configuration& config)
{
    const int value = setting.indexIn(config);
    const int count = choiceCount(*setting.list);
    if (value < 0 || value >= count)
        throw CliError(std::string(setting.name) + ' ' + std::to_string(value) + " is outside its list (0.." +
                       std::to_string(count - 1) + ')');
}

void expectAlarmInputsInLists(const Configuration& config)
{
    for (int alarm = 0; alarm < 2; ++alarm) {
        for (const SettingId id : tripResetSettings(alarm))
            expectInList(setting(id), config);
    }
}
