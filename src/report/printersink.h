#pragma once

#include <functional>
#include <memory>

#include <QBuffer>
#include <QByteArray>
#include <QPageLayout>
#include <QPdfWriter>

#include "cupsjob.h"
#include "linesink.h"
#include "pagewriter.h"
#include "safepath.h"

class QPrinter;
class ReplacementDevice;

// Where a sheet goes and on what page, for a program without a QPrinter
// (which would ask the print service for its default printer).
struct PrintTarget {
    QString title;
    // A4 with margins of 10 points at 1200 dpi, as a QPrinter's PDF output.
    QPageLayout layout{QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10), QPageLayout::Point};
    int resolution = 1200;
    QString file;  // a PDF file, when set
    QString queue; // else this print queue
    CupsJob::Options options;
};

// Prints lines of fixed-pitch text (see PageWriter) on the printer chosen in
// a QPrinter, or on a PrintTarget: one job per open/close, titled with the
// printer's document name. The pages are made as a PDF laid out on the
// printer's page; close() then hands it over and says whether it arrived:
// - a print queue gets it through CupsJob, and the job must be accepted.
//   The job runs in a child process with a deadline (see CupsJob); the
//   waiter, if any, keeps a window going meanwhile and may stop it;
// - "Print to File" writes the PDF into a temporary file beside the target
//   as it is made (a thousand sheets never lie in memory) and renames it
//   over the target only when the PDF is complete, so a failure leaves an
//   earlier file as it was. A target that is not a regular file is
//   refused, never opened.
class PrinterSink : public LineSink {
public:
    static constexpr int kPageLines = PageWriter::kPageLines;
    static constexpr int kPageColumns = PageWriter::kPageColumns;

    // Returns once `done()` is true; may call `stop()` first (a Cancel
    // button), after which the job ends within a moment.
    using Waiter = std::function<void(const std::function<bool()>& done, const std::function<void()>& stop)>;

    // `printer` must outlive the sink.
    explicit PrinterSink(QPrinter& printer, Waiter waiter = {});
    explicit PrinterSink(PrintTarget target, Waiter waiter = {});
    // Discards a job that a failure left open.
    ~PrinterSink() override;

    PrinterSink(const PrinterSink&) = delete;
    PrinterSink& operator=(const PrinterSink&) = delete;

    bool open() override;
    bool writeLine(const std::string& line) override;
    bool close() override;

    // Several sheets in one job: the next one starts on a fresh page.
    void startSheet() { pages_.startSheet(); }

    // The face and size of the current or last job, and its line pitch in
    // device pixels.
    QFont font() const { return pages_.font(); }
    qreal lineHeight() const { return pages_.lineHeight(); }
    // The print system's id of the last job that a queue accepted.
    int jobId() const { return acceptedJob_; }
    // What went wrong in the last failed job, in a few words.
    const QString& error() const { return error_; }
    // The last job was stopped through the waiter.
    bool stoppedByUser() const override { return stopped_; }
    // The last job failed because the print service did not answer or
    // could not be reached, not because of its queue.
    bool serviceFailed() const { return serviceFailed_; }
    // A sentence for the user beyond the failure box: that the print
    // service did not answer in time.
    std::string failureNote() const override;

private:
    bool fail(const QString& why);
    void dropInterruptedJob();
    bool toFile() const;
    PrintTarget targetOf(const QPrinter& printer) const;
    bool sendToQueue();

    QPrinter* printer_ = nullptr;
    PrintTarget target_;
    Waiter waiter_;
    PageWriter pages_;
    QByteArray pdf_;
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<ReplacementFile> file_;
    std::unique_ptr<ReplacementDevice> fileDevice_;
    int acceptedJob_ = 0;
    bool stopped_ = false;
    bool silent_ = false;
    bool serviceFailed_ = false;
    QString error_;
};
