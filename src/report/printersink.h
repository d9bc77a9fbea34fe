#pragma once

#include <memory>

#include <QBuffer>
#include <QByteArray>
#include <QPdfWriter>

#include "cupsjob.h"
#include "linesink.h"
#include "pagewriter.h"
#include "safepath.h"

class QPrinter;

// Prints lines of fixed-pitch text (see PageWriter) on the printer chosen in
// a QPrinter: one job per open/close, titled with the printer's document
// name. The pages are made as a PDF in memory, laid out on the printer's
// page; close() then hands it over and says whether it arrived:
// - a print queue gets it through CupsJob, and the job must be accepted;
// - "Print to File" writes a temporary file beside the target and renames
//   it over the target only when the PDF is complete, so a failure leaves
//   an earlier file as it was. A target that is not a regular file is
//   refused, never opened.
class PrinterSink : public LineSink {
public:
    static constexpr int kPageLines = PageWriter::kPageLines;
    static constexpr int kPageColumns = PageWriter::kPageColumns;

    // `printer` must outlive the sink.
    explicit PrinterSink(QPrinter& printer);
    // Discards a job that a failure left open.
    ~PrinterSink() override;

    PrinterSink(const PrinterSink&) = delete;
    PrinterSink& operator=(const PrinterSink&) = delete;

    bool open() override;
    bool writeLine(const std::string& line) override;
    bool close() override;

    // Jobs go to this print queue, whatever the printer names; its page
    // layout and options still count.
    void sendTo(const QString& queue) { queue_ = queue; }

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

private:
    bool fail(const QString& why);
    void dropInterruptedJob();
    bool toFile() const;

    QPrinter& printer_;
    PageWriter pages_;
    QByteArray pdf_;
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<ReplacementFile> file_;
    std::unique_ptr<CupsJob> job_;
    QString queue_;
    int acceptedJob_ = 0;
    QString error_;
};
