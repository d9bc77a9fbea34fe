#pragma once

#include <QFont>
#include <QPainter>

#include "linesink.h"

class QPrinter;

// Prints lines of fixed-pitch text on a printer: one job per open/close, in
// "Courier" (or the best fixed-pitch face standing in for it), sized so that
// a page holds kPageLines lines of kPageColumns columns within the printer's
// margins.
class PrinterSink : public LineSink {
public:
    static constexpr int kPageLines = 56;
    static constexpr int kPageColumns = 69;

    // `printer` must outlive the sink.
    explicit PrinterSink(QPrinter& printer);
    // Ends a job that a failure left open.
    ~PrinterSink() override;

    PrinterSink(const PrinterSink&) = delete;
    PrinterSink& operator=(const PrinterSink&) = delete;

    bool open() override;
    bool writeLine(const std::string& line) override;
    bool close() override;

    // The face and size of the current or last job, and its line pitch in
    // device pixels.
    QFont font() const { return font_; }
    qreal lineHeight() const { return lineHeight_; }

private:
    bool chooseFont();
    bool printText(const QString& text);
    bool beginPendingPages();
    bool healthy() const;
    bool pdfComplete() const;
    void dropInterruptedJob();

    QPrinter& printer_;
    QPainter painter_;
    QFont font_;
    qreal width_ = 0;
    qreal height_ = 0;
    qreal lineHeight_ = 0;
    qreal ascent_ = 0;
    qreal y_ = 0;          // top of the next line on the current page
    int pendingPages_ = 0; // page breaks not yet made: made before the next ink
};
