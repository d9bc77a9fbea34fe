// What every command shares, in om7tool and in the drawing helper.
#include <iostream>

#include <cerrno>
#include <new>

#include <fcntl.h>
#include <unistd.h>

#include "catalogue.h"
#include "commands.h"
#include "safepath.h"
#include "sheet.h"
#include "switchbank.h"
#include "tripreset.h"
#include "valuetext.h"

std::vector<std::string> sheetFor(const Configuration& config)
{
    expectAlarmInputsInLists(config);
    return sheetAfterOpening(config);
}

int runCommand(const Command& command, const Args& args)
{
    try {
        const int status = command.run(args);
        closeStdout();
        return status;
    } catch (const std::bad_alloc&) {
        std::cerr << "om7tool " << command.name << ": out of memory\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "om7tool " << command.name << ": " << e.what() << '\n';
        return 1;
    }
}

namespace {

bool wroteToStdout = false;
bool stdoutClosed = false;

} // namespace

void reserveStandardDescriptors()
{
    // A closed standard descriptor would go to the next file opened, and text
    // meant for standard output into that file. /dev/null opened the other
    // way round holds its place: using it fails with EBADF, as the closed
    // descriptor would. Inherited by the drawing helper.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

void writeStdout(std::string_view text)
{
    std::cout.flush();
    if (!text.empty())
        wroteToStdout = true;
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

void writeBytesToStdout(const void* data, std::size_t size)
{
    if (::isatty(STDOUT_FILENO))
        throw CliError("will not write binary data to a terminal (use -o FILE or a pipe)");
    wroteToStdout = true;
    if (const FileStatus written = writeDescriptor(STDOUT_FILENO, data, size); !written)
        throw CliError("cannot write to standard output: " + written.cause);
}

void closeStdout()
{
    if (stdoutClosed)
        return;
    stdoutClosed = true;
    std::cout.flush();
    if (!std::cout)
        throw CliError("cannot write to standard output");
    // As gnulib's close_stdout: a standard output that was closed to begin
    // with is no failure for a command that had nothing to say.
    if (::close(STDOUT_FILENO) != 0 && errno != EINTR && (errno != EBADF || wroteToStdout))
        throw CliError("cannot write to standard output: " + causeOf(errno));
}

void expectInList(const Setting& setting, const Configuration& config)
{
    if (std::string text = outsideListText(setting, config); !text.empty())
        throw CliError(text);
}

void expectAlarmInputsInLists(const Configuration& config)
{
    if (std::string text = alarmInputOutsideListText(config); !text.empty())
        throw CliError(text);
}
