// om7tool pdf and print: switch-setting sheets into one PDF, or as jobs on a
// print queue, through the same sink as the program's Print command.
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <iostream>
#include <optional>

#include <langinfo.h>

#include <QFileInfo>
#include <QLocale>
#include <QPageSize>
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

bool plainC(const QByteArray& name)
{
    return name.isEmpty() || name == "C" || name == "POSIX" || name.startsWith("C.");
}

// The paper of the user's locale (LC_ALL, LC_PAPER, LANG), if it names one.
std::optional<QPageSize> localePaper()
{
    // Qt has set the locale from the environment; an installed one knows
    // its paper.
    const char* active = std::setlocale(LC_PAPER, nullptr);
    if (active && !plainC(active)) {
        const auto height = static_cast<int>(reinterpret_cast<std::intptr_t>(nl_langinfo(_NL_PAPER_HEIGHT)));
        const auto width = static_cast<int>(reinterpret_cast<std::intptr_t>(nl_langinfo(_NL_PAPER_WIDTH)));
        if (width > 0 && height > 0)
            return QPageSize(QSizeF(width, height), QPageSize::Millimeter);
    }
    // One that is not installed still names its territory: Letter in the
    // Americas that use it and the Philippines, A4 elsewhere.
    QByteArray named;
    for (const char* variable : {"LC_ALL", "LC_PAPER", "LANG"}) {
        named = qgetenv(variable);
        if (!named.isEmpty())
            break;
    }
    if (plainC(named))
        return std::nullopt;
    const QLocale locale(QString::fromLatin1(named));
    if (locale.language() == QLocale::C)
        return std::nullopt;
    static constexpr QLocale::Territory kLetter[] = {
        QLocale::UnitedStates, QLocale::Canada,    QLocale::Mexico,   QLocale::PuertoRico,
        QLocale::Philippines,  QLocale::Chile,     QLocale::Colombia, QLocale::Venezuela,
        QLocale::CostaRica,    QLocale::Guatemala, QLocale::Panama,   QLocale::DominicanRepublic,
        QLocale::ElSalvador,   QLocale::Nicaragua, QLocale::Honduras,
    };
    for (QLocale::Territory letter : kLetter) {
        if (locale.territory() == letter)
            return QPageSize(QPageSize::Letter);
    }
    return QPageSize(QPageSize::A4);
}

// A PDF needs no printer: --paper, else the locale's paper, else the
// default printer's if the print service tells it within a second, else A4.
QPageSize pdfPaper()
{
    if (std::optional<QPageSize> paper = localePaper())
        return *paper;
    if (std::optional<QueuePaper> queue = cupsQueuePaper({}, 1000))
        return queue->size;
    return QPageSize(QPageSize::A4);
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

    // No QPrinter: it would ask the print service for its default printer.
    PrintTarget pdf;
    pdf.file = target;
    pdf.layout.setPageSize(paper ? *paper : pdfPaper());
    pdf.title = titleFor(files.name(0));
    if (files.size() > 1)
        pdf.title += u" and %1 more"_s.arg(files.size() - 1);

    // The sink writes beside the target and renames only a complete PDF.
    PrinterSink sink(pdf);
    if (!writeSheets(sink, files, 0, files.size()))
        throw CliError("cannot write " + (staging ? "a temporary copy in " + QDir::tempPath().toStdString() : out) +
                       ": " + sink.error().toStdString());
    if (staging) {
        // Handed on in pieces, as it was made: a PDF of any size.
        FileStatus opened;
        const int fd = openRegularFile(QFile::encodeName(target).toStdString(), opened);
        if (fd < 0)
            throw CliError("cannot read back the PDF: " + opened.cause);
        const Descriptor closePdf(fd);
        std::vector<std::uint8_t> piece;
        for (;;) {
            if (const FileStatus read = readDescriptor(fd, std::size_t(1) << 16, piece); !read)
                throw CliError("cannot read back the PDF: " + read.cause);
            if (piece.empty())
                break;
            writeBytesToStdout(piece.data(), piece.size());
        }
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
        QString why;
        const std::optional<QString> found = defaultCupsQueue(why);
        if (!found)
            throw CliError(why.toStdString());
        if (found->isEmpty())
            throw CliError("no default print queue: name one with -P QUEUE");
        queue = *found;
    }

    // The queue's paper and margins, unless --paper says otherwise; a
    // service that does not tell in time prints nothing.
    PrintTarget target;
    target.queue = queue;
    QString serviceError;
    const std::optional<QueuePaper> queuePaper = cupsQueuePaper(queue, cupsTimeoutMs(), &serviceError);
    const QPageSize pageSize = paper           ? *paper
                               : queuePaper    ? queuePaper->size
                               : localePaper() ? *localePaper()
                                               : QPageSize(QPageSize::A4);
    QMarginsF margins = target.layout.margins(QPageLayout::Millimeter);
    if (queuePaper) {
        margins = QMarginsF(std::max(margins.left(), queuePaper->margins.left()),
                            std::max(margins.top(), queuePaper->margins.top()),
                            std::max(margins.right(), queuePaper->margins.right()),
                            std::max(margins.bottom(), queuePaper->margins.bottom()));
    }
    target.layout = QPageLayout(pageSize, QPageLayout::Portrait, margins, QPageLayout::Millimeter);
    target.options = {{u"media"_s, pageSize.key()}};

    int status = 0;
    std::string outputError;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string name(files.name(i));
        // Once the service has failed to answer or cannot be reached, each
        // further file would only wait as long again: each is named, none
        // is tried.
        if (!serviceError.isEmpty()) {
            std::cerr << "om7tool print: " << name << ": not printed: " << serviceError.toStdString() << '\n';
            status = 1;
            continue;
        }
        target.title = titleFor(name);
        PrinterSink sink(target);
        if (!writeSheets(sink, files, i, i + 1)) {
            std::cerr << "om7tool print: " << name << ": " << sink.error().toStdString() << '\n';
            status = 1;
            if (sink.serviceFailed())
                serviceError = sink.error().section(u';', 0, 0);
            continue;
        }
        // The job is in: a standard output that cannot say so stops
        // nothing, the other files are printed too.
        try {
            writeStdout(name + ": " + queue.section(u'/', 0, 0).toStdString() + '-' + std::to_string(sink.jobId()) +
                        '\n');
        } catch (const CliError& e) {
            if (outputError.empty())
                outputError = e.what();
        }
    }
    if (!outputError.empty()) {
        std::cerr << "om7tool print: " << outputError << '\n';
        status = 1;
    }
    return status;
}
