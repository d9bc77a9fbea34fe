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
#include "filelist.h"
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

QString titleFor(std::string_view file)
{
    return u"XR OM7000 switch settings - "_s +
           QFileInfo(QString::fromUtf8(file.data(), static_cast<qsizetype>(file.size()))).fileName();
}

// The sheets of files[first, last) as one job; each sheet is made as it is
// printed, so a thousand files never lie in memory as sheets.
bool writeSheets(PrinterSink& sink, FileList& files, std::size_t first, std::size_t last)
{
    if (!sink.open())
        return false;
    for (std::size_t i = first; i < last; ++i) {
        sink.startSheet();
        for (const std::string& line : sheetFor(files.read(i))) {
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
    FileList files(args);
    files.checkAll(expectAlarmInputsInLists);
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
    QString title = titleFor(files.name(0));
    if (files.size() > 1)
        title += u" and %1 more"_s.arg(files.size() - 1);
    printer.setDocName(title);

    // The sink writes beside the target and renames only a complete PDF.
    PrinterSink sink(printer);
    if (!writeSheets(sink, files, 0, files.size()))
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
    FileList files(args);
    files.checkAll(expectAlarmInputsInLists);
    startDrawing();
    if (queue.isEmpty()) {
        queue = defaultCupsQueue();
        if (queue.isEmpty())
            throw CliError("no default print queue: name one with -P QUEUE");
    }

    const QPageSize pageSize = paper ? *paper : defaultPaper(queue);
    int status = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string name(files.name(i));
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(queue);
        printer.setPageSize(pageSize);
        printer.setDocName(titleFor(name));
        PrinterSink sink(printer);
        sink.sendTo(queue);
        if (writeSheets(sink, files, i, i + 1)) {
            writeStdout(name + ": " + queue.section(u'/', 0, 0).toStdString() + '-' + std::to_string(sink.jobId()) +
                        '\n');
        } else {
            std::cerr << "om7tool print: " << name << ": " << sink.error().toStdString() << '\n';
            status = 1;
        }
    }
    return status;
}
