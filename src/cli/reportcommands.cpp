// om7tool pdf: the switch-setting sheet printed into a PDF through the same
// sink as the program's Print command.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryFile>

#include "commands.h"
#include "printersink.h"

namespace {

// A new file gets the permissions the user's umask allows, not the private
// ones of a temporary file.
void GivePlainPermissions(const std::filesystem::path& path)
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    std::error_code ignored;
    std::filesystem::permissions(path, static_cast<std::filesystem::perms>(0666 & ~mask), ignored);
}

} // namespace

int PdfCommand(const Args& argsIn)
{
    Args args = argsIn;
    const std::string out = TakeOutputOption(args);
    ExpectArgCount(args, 1, "one settings file besides -o FILE");
    // Everything that can go wrong before printing is settled first.
    const std::vector<std::string> lines = SheetFor(args[0]);

    // Print beside the target and move the result into place only when the
    // whole job worked: a failure leaves neither a partial PDF nor a damaged
    // earlier one.
    const QString target = QFileInfo(QString::fromStdString(out)).absoluteFilePath();
    QTemporaryFile temp(target + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        throw CliError("cannot write " + out + ": " + temp.errorString().toStdString());
    temp.close();

    bool printed = false;
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(temp.fileName());
        PrinterSink sink(printer);
        printed = WriteSheet(sink, lines);
    }
    if (!printed)
        throw CliError("cannot print the sheet to " + out);

    const std::filesystem::path from = temp.fileName().toStdString();
    std::error_code error;
    std::filesystem::rename(from, target.toStdString(), error);
    if (error)
        throw CliError("cannot write " + out + ": " + error.message());
    temp.setAutoRemove(false);
    GivePlainPermissions(target.toStdString());
    return 0;
}
