#include "pagewriter.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPagedPaintDevice>

#include "sheet.h"

PageWriter::~PageWriter()
{
    abandon();
}

void PageWriter::abandon()
{
    if (painter_.isActive())
        painter_.end();
}

bool PageWriter::begin(QPagedPaintDevice& device)
{
    abandon();
    device_ = &device;
    pendingPages_ = 0;
    y_ = 0;
    inked_ = false;
    if (!painter_.begin(&device))
        return false;
    if (!chooseFont()) {
        abandon();
        return false;
    }
    return true;
}

bool PageWriter::chooseFont()
{
    // The painter's coordinates start at the top left of the printable area
    // and cover it exactly, so the margins are already taken off.
    width_ = device_->width();
    height_ = device_->height();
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
    QFontMetricsF probe(font, device_);
    qreal size =
        probeSize * std::min(width_ / probe.horizontalAdvance(fullLine), height_ / (kPageLines * probe.lineSpacing()));
    for (int attempt = 0; attempt < 100 && size > 0.5; ++attempt, size *= 0.99) {
        font.setPointSizeF(size);
        const QFontMetricsF metrics(font, device_);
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

bool PageWriter::beginPendingPages()
{
    for (; pendingPages_ > 0; --pendingPages_) {
        if (!device_->newPage())
            return false;
    }
    return true;
}

bool PageWriter::printText(const QString& text)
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
        inked_ = true;
    }
    y_ += lineHeight_;
    return painter_.isActive();
}

void PageWriter::startSheet()
{
    if (inked_)
        pendingPages_ = std::max(pendingPages_, 1);
    else
        pendingPages_ = 0;
    y_ = 0;
}

bool PageWriter::writeLine(const std::string& line)
{
    if (!painter_.isActive())
        return false;
    if (line == kFormFeedLine) {
        // The form feed's own line end takes the first line of the new page.
        ++pendingPages_;
        y_ = lineHeight_;
        return true;
    }

    QString rest = QString::fromUtf8(line);
    const QFontMetricsF metrics(font_, device_);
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

bool PageWriter::end()
{
    if (!painter_.isActive())
        return false;
    pendingPages_ = 0;
    return painter_.end();
}
