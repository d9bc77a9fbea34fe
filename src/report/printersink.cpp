#include "printersink.h"

#include <algorithm>
#include <thread>

#include <QFile>
#include <QPrinter>

#include "qtworkarounds.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// True when `pdf` is a whole PDF file: Qt's writer reports success whatever
// became of its output, so the end marker is checked.
bool pdfComplete(const QByteArray& pdf)
{
    const qsizetype tail = 16;
    return pdf.startsWith("%PDF-") && pdf.size() > tail && pdf.right(tail).contains("%%EOF");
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
    if (queue_.isEmpty() && printer.outputFormat() == QPrinter::PdfFormat) {
        target.file = printer.outputFileName();
    } else {
        target.queue = queue_.isEmpty() ? printer.printerName() : queue_;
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

    buffer_ = std::make_unique<QBuffer>(&pdf_);
    buffer_->open(QIODevice::WriteOnly);
    writer_ = std::make_unique<QPdfWriter>(buffer_.get());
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
    return pages_.writeLine(line) || fail(u"cannot draw the sheet"_s);
}

bool PrinterSink::sendToQueue()
{
    // Made and sent in one go, once the document is ready: no job waits on
    // the queue while the sheet is drawn. The thread keeps the caller's
    // event loop going; the job's own timeouts bound how long it takes.
    CupsJob job;
    const QString document = target_.title.isEmpty() ? u"sheet"_s : target_.title;
    bool sent = false;
    std::thread sender([&] { sent = job.send(target_.queue, target_.title, target_.options, pdf_, document); });
    if (waiter_)
        waiter_([&job] { return job.done(); }, [&job] { job.stop(); });
    sender.join();
    if (!sent) {
        stopped_ = job.stopped();
        silent_ = !stopped_ && job.error().startsWith(kServiceSilent);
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
    if (!pdfComplete(pdf_))
        return fail(u"the PDF is incomplete"_s);

    if (file_) {
        if (FileStatus written = file_->write(pdf_.constData(), static_cast<std::size_t>(pdf_.size())); !written)
            return fail(QString::fromStdString(written.cause));
        if (FileStatus committed = file_->commit(); !committed)
            return fail(QString::fromStdString(committed.cause));
        file_.reset();
    } else if (!sendToQueue()) {
        return false;
    }
    pdf_.clear();
    return true;
}
