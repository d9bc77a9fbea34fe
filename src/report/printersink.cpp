#include "printersink.h"

#include <algorithm>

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

PrinterSink::PrinterSink(QPrinter& printer) : printer_(printer)
{
}

PrinterSink::~PrinterSink()
{
    dropInterruptedJob();
}

bool PrinterSink::toFile() const
{
    return queue_.isEmpty() && printer_.outputFormat() == QPrinter::PdfFormat;
}

bool PrinterSink::fail(const QString& why)
{
    error_ = why;
    dropInterruptedJob();
    return false;
}

void PrinterSink::dropInterruptedJob()
{
    // A half-made sheet is of no use: the painting, the temporary file and
    // a job still waiting for its document all go.
    pages_.abandon();
    writer_.reset();
    buffer_.reset();
    file_.reset(); // the temporary file goes, the target stays
    job_.reset();
    pdf_.clear();
}

bool PrinterSink::open()
{
    dropInterruptedJob();
    error_.clear();
    acceptedJob_ = 0;
    const QString title = printer_.docName();

    if (toFile()) {
        const QString target = printer_.outputFileName();
        if (target.isEmpty())
            return fail(u"no file to print to"_s);
        // Refuses a target that is not a regular file without opening it.
        file_ = std::make_unique<ReplacementFile>(QFile::encodeName(target).toStdString());
        if (!file_->status())
            return fail(QString::fromStdString(file_->status().cause));
    } else {
        job_ = std::make_unique<CupsJob>();
        if (!job_->create(queue_.isEmpty() ? printer_.printerName() : queue_, title, jobOptions(printer_)))
            return fail(job_->error());
    }

    buffer_ = std::make_unique<QBuffer>(&pdf_);
    buffer_->open(QIODevice::WriteOnly);
    writer_ = std::make_unique<QPdfWriter>(buffer_.get());
    writer_->setTitle(title);
    writer_->setCreator(u"XR OM7000 Configuration Utility"_s);
    writer_->setResolution(printer_.resolution());
    if (!writer_->setPageLayout(printer_.pageLayout()))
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
    } else {
        const QString document = printer_.docName().isEmpty() ? u"sheet"_s : printer_.docName();
        if (!job_->submit(pdf_, document))
            return fail(job_->error());
        acceptedJob_ = job_->id();
        job_.reset();
    }
    pdf_.clear();
    return true;
}
