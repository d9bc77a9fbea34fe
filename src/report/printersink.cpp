#include "printersink.h"

#include <algorithm>

#include <QFile>
#include <QFontMetricsF>
#include <QPrinter>

#include "sheet.h"

PrinterSink::PrinterSink(QPrinter& printer) : printer_(printer) {}

PrinterSink::~PrinterSink()
{
    dropInterruptedJob();
}

void PrinterSink::dropInterruptedJob()
{
    if (!painter_.isActive())
        return;
    // A half-printed sheet is of no use: discard it where the printer can,
    // and end the job in any case so the printer is free again.
    printer_.abort();
    painter_.end();
}

bool PrinterSink::healthy() const
{
    return painter_.isActive() && printer_.printerState() != QPrinter::Error
           && printer_.printerState() != QPrinter::Aborted;
}

bool PrinterSink::open()
{
    dropInterruptedJob();
    pendingPages_ = 0;
    y_ = 0;
    if (!painter_.begin(&printer_))
        return false;
    if (!chooseFont()) {
        dropInterruptedJob();
        return false;
    }
    return healthy();
}

bool PrinterSink::chooseFont()
{
    // The painter's coordinates start at the top left of the printable area
    // and cover it exactly, so the margins are already taken off.
    width_ = printer_.width();
    height_ = printer_.height();
    if (width_ <= 0 || height_ <= 0)
        return false;

    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    const QString fullLine(kPageColumns, QLatin1Char('M'));

    // Metrics grow almost linearly with the size: scale from a probe, then
    // step down while hinting still makes the page overflow.
    const qreal probeSize = 10;
    font.setPointSizeF(probeSize);
    QFontMetricsF probe(font, &printer_);
    qreal size = probeSize * std::min(width_ / probe.horizontalAdvance(fullLine),
                                      height_ / (kPageLines * probe.lineSpacing()));
    for (int attempt = 0; attempt < 100 && size > 0.5; ++attempt, size *= 0.99) {
        font.setPointSizeF(size);
        const QFontMetricsF metrics(font, &printer_);
        if (metrics.horizontalAdvance(fullLine) <= width_ && kPageLines * metrics.lineSpacing() <= height_) {
            font_ = font;
            lineHeight_ = metrics.lineSpacing();
            ascent_ = metrics.ascent();
            painter_.setFont(font_);
            return true;
        }
    }
    return false;
}

bool PrinterSink::beginPendingPages()
{
    for (; pendingPages_ > 0; --pendingPages_) {
        if (!printer_.newPage())
            return false;
    }
    return true;
}

bool PrinterSink::printText(const QString& text)
{
    // A line that no longer fits starts the next page; the page itself is
    // only begun once there is ink for it.
    if (y_ + lineHeight_ > height_ * (1 + 1e-9)) {
        ++pendingPages_;
        y_ = 0;
    }
    if (!text.isEmpty()) {
        if (!beginPendingPages())
            return false;
        painter_.drawText(QPointF(0, y_ + ascent_), text);
    }
    y_ += lineHeight_;
    return healthy();
}

bool PrinterSink::writeLine(const std::string& line)
{
    if (!healthy())
        return false;
    if (line == kFormFeedLine) {
        // The form feed's own line end takes the first line of the new page.
        ++pendingPages_;
        y_ = lineHeight_;
        return true;
    }

    QString rest = QString::fromUtf8(line);
    const QFontMetricsF metrics(font_, &printer_);
    do {
        // The longest start of the rest that fits the width, at least one
        // character; what is left goes on in the next line.
        qsizetype n = rest.size();
        while (n > 1 && metrics.horizontalAdvance(rest.left(n)) > width_)
            --n;
        if (!printText(rest.left(n)))
            return false;
        rest.remove(0, n);
    } while (!rest.isEmpty());
    return true;
}

bool PrinterSink::close()
{
    if (!healthy())
        return false;
    // The last form feed asks for a page that never receives text: leave it
    // out rather than eject a blank sheet.
    pendingPages_ = 0;
    const bool ended = painter_.end();
    return ended && printer_.printerState() != QPrinter::Error && printer_.printerState() != QPrinter::Aborted
           && pdfComplete();
}

bool PrinterSink::pdfComplete() const
{
    // Qt's PDF writer ignores write errors: on a full disk every step still
    // succeeds. A PDF file counts as printed only when its end made it out.
    if (printer_.outputFormat() != QPrinter::PdfFormat || printer_.outputFileName().isEmpty())
        return true;
    QFile file(printer_.outputFileName());
    const qint64 tail = 16;
    if (!file.open(QIODevice::ReadOnly) || file.size() < tail || !file.seek(file.size() - tail))
        return false;
    return file.read(tail).contains("%%EOF");
}
