#include "printersink.h"

#include <algorithm>

#include <QFile>
#include <QPrinter>

#include "qtworkarounds.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype kPdfTail = 16;

// True when `pdf` is a whole PDF file: Qt's writer reports success whatever
// became of its output, so the end marker is checked.
bool pdfComplete(const QByteArray& head, const QByteArray& tail, qint64 size)
{
    return head.startsWith("%PDF-") && size > kPdfTail && tail.contains("%%EOF");
}

bool pdfComplete(const QByteArray& pdf)
{
    return pdfComplete(pdf.left(5), pdf.right(kPdfTail), pdf.size());
}

// The job's options as the print dialog set them on `printer`: copies,
// collation, sides, page order, grey, paper and the queue's own options from
// its properties. The PDF itself always holds the sheet once, in order.
CupsJob::Options jobOptions(const QPrinter& printer)
{
    CupsJob::Options options;
    const QStringList queueOptions = QtWorkarounds::queueOptions(printer);
    for (qsizetype i = 0; i + 1 < queueOptions.size(); i += 2)
        options.append({queueOptions[i], queueOptions[i + 1]});
    options.append({u"copies"_s, QString::number(std::max(1, printer.copyCount()))});
    options.append({u"multiple-document-handling"_s, printer.collateCopies()
                                                         ? u"separate-documents-collated-copies"_s
                                                         : u"separate-documents-uncollated-copies"_s});
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        options.append({u"sides"_s, u"one-sided"_s});
        break;
    case QPrinter::DuplexLongSide:
        options.append({u"sides"_s, u"two-sided-long-edge"_s});
        break;
    case QPrinter::DuplexShortSide:
        options.append({u"sides"_s, u"two-sided-short-edge"_s});
        break;
    case QPrinter::DuplexAuto:
        break;
    }
    if (printer.pageOrder() == QPrinter::LastPageFirst)
        options.append({u"outputorder"_s, u"reverse"_s});
    if (printer.colorMode() == QPrinter::GrayScale)
        options.append({u"print-color-mode"_s, u"monochrome"_s});
    // A named paper only: the PDF's own pages give a custom one.
    const QPageSize paper = printer.pageLayout().pageSize();
    if (paper.isValid() && paper.id() != QPageSize::Custom)
        options.append({u"media"_s, paper.key()});
    return options;
}

} // namespace

// The PDF writer's output, into the replacement file as it comes, in pieces
// of 64 KiB (the writer writes a few bytes at a time): what it wrote first
// and last is kept for the completeness check, and the first write that
// fails is kept as the cause (the writer itself ignores it).
class ReplacementDevice : public QIODevice {
public:
    explicit ReplacementDevice(ReplacementFile& file) : file_(file)
    {
        pending_.reserve(kPiece);
        open(QIODevice::WriteOnly);
    }

    bool isSequential() const override { return true; }
    const FileStatus& status() const { return status_; }
    bool complete() const { return pdfComplete(head_, tail_, written_); }

    // Writes what is still held; false when that or an earlier write failed.
    bool flushPending()
    {
        if (status_ && !pending_.isEmpty())
            status_ = file_.write(pending_.constData(), static_cast<std::size_t>(pending_.size()));
        pending_.clear();
        return static_cast<bool>(status_);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (!status_)
            return -1;
        pending_.append(data, size);
        if (pending_.size() >= kPiece && !flushPending())
            return -1;
        if (head_.size() < 5)
            head_.append(data, std::min<qint64>(size, 5 - head_.size()));
        tail_.append(data + std::max<qint64>(0, size - kPdfTail), std::min<qint64>(size, kPdfTail));
        if (tail_.size() > kPdfTail)
            tail_.remove(0, tail_.size() - kPdfTail);
        written_ += size;
        return size;
    }

private:
    static constexpr qsizetype kPiece = 64 * 1024;

    ReplacementFile& file_;
    FileStatus status_;
    QByteArray pending_;
    QByteArray head_;
    QByteArray tail_;
    qint64 written_ = 0;
};

PrinterSink::PrinterSink(QPrinter& printer, Waiter waiter) : printer_(&printer), waiter_(std::move(waiter))
{
}

PrinterSink::PrinterSink(PrintTarget target, Waiter waiter) : target_(std::move(target)), waiter_(std::move(waiter))
{
}

PrinterSink::~PrinterSink()
{
    dropInterruptedJob();
}

bool PrinterSink::toFile() const
{
    return !target_.file.isEmpty();
}

PrintTarget PrinterSink::targetOf(const QPrinter& printer) const
{
    PrintTarget target;
    target.title = printer.docName();
    target.layout = printer.pageLayout();
    target.resolution = printer.resolution();
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        target.file = printer.outputFileName();
    } else {
        target.queue = printer.printerName();
        target.options = jobOptions(printer);
    }
    return target;
}

bool PrinterSink::fail(const QString& why)
{
    error_ = why;
    dropInterruptedJob();
    return false;
}

std::string PrinterSink::failureNote() const
{
    return silent_ ? (kServiceSilent + u'.').toStdString() : std::string();
}

void PrinterSink::dropInterruptedJob()
{
    // A half-made sheet is of no use: the painting and the temporary file
    // go. No job exists on a queue before close() sends it.
    pages_.abandon();
    writer_.reset();
    buffer_.reset();
    fileDevice_.reset();
    file_.reset(); // the temporary file goes, the target stays
    pdf_.clear();
}

bool PrinterSink::open()
{
    dropInterruptedJob();
    error_.clear();
    acceptedJob_ = 0;
    stopped_ = false;
    silent_ = false;
    serviceFailed_ = false;
    if (printer_)
        target_ = targetOf(*printer_);

    if (target_.file.isEmpty() && target_.queue.isEmpty())
        return fail(u"no file to print to"_s);
    if (toFile()) {
        // Refuses a target that is not a regular file without opening it.
        file_ = std::make_unique<ReplacementFile>(QFile::encodeName(target_.file).toStdString());
        if (!file_->status())
            return fail(QString::fromStdString(file_->status().cause));
    }

    if (file_) {
        fileDevice_ = std::make_unique<ReplacementDevice>(*file_);
        writer_ = std::make_unique<QPdfWriter>(fileDevice_.get());
    } else {
        buffer_ = std::make_unique<QBuffer>(&pdf_);
        buffer_->open(QIODevice::WriteOnly);
        writer_ = std::make_unique<QPdfWriter>(buffer_.get());
    }
    writer_->setTitle(target_.title);
    writer_->setCreator(u"XR OM7000 Configuration Utility"_s);
    writer_->setResolution(target_.resolution);
    if (!writer_->setPageLayout(target_.layout))
        return fail(u"the printer's page cannot be laid out"_s);
    if (!pages_.begin(*writer_))
        return fail(u"the sheet does not fit the printer's page"_s);
    return true;
}

bool PrinterSink::writeLine(const std::string& line)
{
    if (!pages_.active())
        return false;
    // A full disk stops a long PDF at once, not after its last page.
    if (fileDevice_ && !fileDevice_->status())
        return fail(QString::fromStdString(fileDevice_->status().cause));
    return pages_.writeLine(line) || fail(u"cannot draw the sheet"_s);
}

bool PrinterSink::sendToQueue()
{
    // Made and sent in one go, once the document is ready: no job waits on
    // the queue while the sheet is drawn. The job runs in a child; the
    // waiter keeps the caller's event loop going as it follows it.
    CupsJob job;
    const QString document = target_.title.isEmpty() ? u"sheet"_s : target_.title;
    job.start(target_.queue, target_.title, target_.options, pdf_, document);
    if (waiter_)
        waiter_([&job] { return job.pump(0); }, [&job] { job.stop(); });
    while (!job.pump(1000)) {
    }
    if (!job.accepted()) {
        stopped_ = job.stopped();
        silent_ = !stopped_ && job.silent();
        serviceFailed_ = job.serviceFailed();
        return fail(job.error());
    }
    acceptedJob_ = job.id();
    return true;
}

bool PrinterSink::close()
{
    if (!pages_.active())
        return false;
    if (!pages_.end())
        return fail(u"cannot finish the sheet"_s);
    writer_.reset();
    buffer_.reset();
    if (fileDevice_ && !fileDevice_->flushPending())
        return fail(QString::fromStdString(fileDevice_->status().cause));
    if (fileDevice_ ? !fileDevice_->complete() : !pdfComplete(pdf_))
        return fail(u"the PDF is incomplete"_s);

    if (file_) {
        fileDevice_.reset();
        if (FileStatus committed = file_->commit(); !committed)
            return fail(QString::fromStdString(committed.cause));
        file_.reset();
    } else if (!sendToQueue()) {
        return false;
    }
    pdf_.clear();
    return true;
}
