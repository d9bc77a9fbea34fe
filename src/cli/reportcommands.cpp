// om7tool pdf and print: switch-setting sheets into one PDF, or as jobs on a
// print queue, through the same sink as the program's Print command.
#include <cerrno>
#include <iostream>
#include <optional>

#include <QFileInfo>
#include <QLocale>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QDir>
#include <QFile>

#include "commands.h"
#include "cupsjob.h"
#include "printersink.h"
#include "safepath.h"
#include "sheet.h"

using namespace Qt::Literals::StringLiterals;

namespace {

std::optional<QPageSize> takePaperOption(Args& args)
{
    const std::optional<std::string> paper = takeOption(args, "--paper");
    if (!paper)
        return std::nullopt;
    const QString name = QString::fromStdString(*paper).toLower();
    if (name == u"a4")
        return QPageSize(QPageSize::A4);
    if (name == u"letter")
        return QPageSize(QPageSize::Letter);
    if (name == u"legal")
        return QPageSize(QPageSize::Legal);
    throw CliError("--paper must be A4, Letter or Legal, not '" + *paper + "'");
}

// Where nothing says otherwise: the paper of the given queue, or of the
// default one, else the locale's.
QPageSize defaultPaper(const QString& queue)
{
    const QPrinterInfo info = queue.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(queue);
    if (!info.isNull() && info.defaultPageSize().isValid())
        return info.defaultPageSize();
    return QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize(QPageSize::Letter)
                                                                              : QPageSize(QPageSize::A4);
}

QString titleFor(const std::string& file)
{
    return u"XR OM7000 switch settings - "_s + QFileInfo(QString::fromStdString(file)).fileName();
}

bool writeSheets(PrinterSink& sink, const std::vector<std::vector<std::string>>& sheets)
{
    if (!sink.open())
        return false;
    for (const std::vector<std::string>& sheet : sheets) {
        sink.startSheet();
        for (const std::string& line : sheet) {
            if (!sink.writeLine(line))
                return false;
        }
    }
    return sink.close();
}

// A folder of our own under the temporary folder; it goes away with what
// is in it when the object does, or with the process on a signal.
struct StagingFolder {
    std::string path = QFile::encodeName(QDir::tempPath() + u"/om7tool-XXXXXX"_s).toStdString();
    int slot = makeTemporaryFolder(path);

    StagingFolder()
    {
        if (slot < 0)
            throw CliError("cannot make a temporary folder: " + causeOf(errno));
    }
    ~StagingFolder()
    {
        QDir(QFile::decodeName(path.c_str())).removeRecursively();
        unregisterTemporaryPath(slot);
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
};

} // namespace

int pdfCommand(const Args& argsIn)
{
    Args args = argsIn;
    const std::string out = takeOutputOption(args);
    const std::optional<QPageSize> paper = takePaperOption(args);
    const std::vector<std::vector<std::string>> sheets = sheetsFor(args);
    startDrawing();

    // Standard output gets the PDF once it is complete in a private folder,
    // made and registered for Ctrl+C with no gap between the two.
    QString target = QFileInfo(QString::fromStdString(out)).absoluteFilePath();
    std::optional<StagingFolder> staging;
    std::optional<RemovedOnSignal> stagedFile;
    if (out == "-") {
        staging.emplace();
        target = QFile::decodeName(staging->path.c_str()) + u"/sheet.pdf"_s;
        stagedFile.emplace(QFile::encodeName(target).toStdString());
    }

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(target);
    printer.setPageSize(paper ? *paper : defaultPaper({}));
    QString title = titleFor(args[0]);
    if (args.size() > 1)
        title += u" and %1 more"_s.arg(args.size() - 1);
    printer.setDocName(title);

    // The sink writes beside the target and renames only a complete PDF.
    PrinterSink sink(printer);
    if (!writeSheets(sink, sheets))
        throw CliError("cannot write " + (out == "-" ? std::string("to standard output") : out) + ": " +
                       sink.error().toStdString());
    if (staging) {
        std::vector<std::uint8_t> pdf;
        if (const FileStatus read = readRegularFile(target.toStdString(), std::size_t(1) << 30, pdf); !read)
            throw CliError("cannot read back the PDF: " + read.cause);
        writeBytesToStdout(pdf.data(), pdf.size());
    }
    return 0;
}

int printCommand(const Args& argsIn)
{
    Args args = argsIn;
    const std::optional<QPageSize> paper = takePaperOption(args);
    QString queue = QString::fromStdString(takeOption(args, "-P").value_or(std::string()));
    const std::vector<std::vector<std::string>> sheets = sheetsFor(args);
    startDrawing();
    if (queue.isEmpty()) {
        queue = defaultCupsQueue();
        if (queue.isEmpty())
            throw CliError("no default print queue: name one with -P QUEUE");
    }

    const QPageSize pageSize = paper ? *paper : defaultPaper(queue);
    int status = 0;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(queue);
        printer.setPageSize(pageSize);
        printer.setDocName(titleFor(args[i]));
        PrinterSink sink(printer);
        sink.sendTo(queue);
        if (writeSheets(sink, {sheets[i]})) {
            writeStdout(args[i] + ": " + queue.section(u'/', 0, 0).toStdString() + '-' + std::to_string(sink.jobId()) +
                        '\n');
        } else {
            std::cerr << "om7tool print: " << args[i] << ": " << sink.error().toStdString() << '\n';
            status = 1;
        }
    }
    return status;
}
