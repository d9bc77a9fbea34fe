// om7tool pdf: the switch-setting sheet printed into a PDF through the same
// sink as the program's Print command.
#include <cerrno>

#include <QFile>
#include <QPrinter>

#include "commands.h"
#include "printersink.h"
#include "safepath.h"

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
    ReplacementFile file(out);
    if (!file.status())
        throw CliError("cannot write " + out + ": " + file.status().cause);
    StartDrawing();

    bool printed = false;
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QFile::decodeName(file.tempPath().c_str()));
        PrinterSink sink(printer);
        printed = WriteSheet(sink, lines);
    }
    if (!printed) {
        // Qt's PDF writer gives no cause; a full disk is the one we can tell.
        if (file.diskFull())
            throw CliError("cannot write " + out + ": " + CauseOf(ENOSPC));
        throw CliError("cannot print the sheet to " + out);
    }
    if (const FileStatus written = file.Commit(); !written)
        throw CliError("cannot write " + out + ": " + written.cause);
    return 0;
}
