#include "pagewriter.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QTextLayout>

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
    if (font_ != laidOutFont_ || device.logicalDpiX() != laidOutDpiX_ || device.logicalDpiY() != laidOutDpiY_) {
        laidOut_.clear();
        laidOutFont_ = font_;
        laidOutDpiX_ = device.logicalDpiX();
        laidOutDpiY_ = device.logicalDpiY();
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

    // The face is what the sheet asks for; its style stays the plain one a
    // job starts with. A weight or style left unset would be taken from the
    // application's font, which in the window is the forms' bold face, so
    // both are set to the regular ones here, as om7tool prints.
    QFont font(QStringLiteral("Courier"));
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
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

bool PageWriter::printPiece(const Piece& piece)
{
    // A line that no longer fits starts the next page; the page itself is
    // only begun once there is ink for it.
    if (y_ + lineHeight_ > height_ * (1 + 1e-9)) {
        ++pendingPages_;
        y_ = 0;
    }
    if (piece.ink) {
        if (!beginPendingPages())
            return false;
        for (const QGlyphRun& glyphs : piece.glyphs)
            painter_.drawGlyphRun(QPointF(0, y_ + ascent_), glyphs);
        inked_ = true;
    }
    y_ += lineHeight_;
    return painter_.isActive();
}

const PageWriter::LaidOutLine& PageWriter::layOut(const std::string& line)
{
    if (const auto found = laidOut_.find(line); found != laidOut_.end()) {
        found->second.reused = true;
        return found->second.pieces;
    }
    // Bounded, should a huge fleet bring ever new lines (random settings make
    // a few new trip/reset lines a sheet): about 5 MB of laid-out lines. A
    // full cache drops the lines not asked for again since the last time,
    // so a sheet's fixed lines stay.
    if (laidOut_.size() >= 2000) {
        std::erase_if(laidOut_, [](const auto& kept) { return !kept.second.reused; });
        for (auto& [text, kept] : laidOut_)
            kept.reused = false;
    }

    LaidOutLine pieces;
    QString rest = QString::fromUtf8(line);
    QTextOption oneLine;
    oneLine.setWrapMode(QTextOption::NoWrap);
    // Shaped as drawText shapes it; the glyphs placed on the baseline.
    auto shape = [&](const QString& text, Piece& piece) {
        QTextLayout layout(text, font_, device_);
        layout.setTextOption(oneLine);
        layout.beginLayout();
        QTextLine textLine = layout.createLine();
        textLine.setPosition(QPointF(0, 0));
        layout.endLayout();
        const qreal baseline = textLine.ascent();
        piece.glyphs = layout.glyphRuns();
        for (QGlyphRun& glyphs : piece.glyphs) {
            QList<QPointF> positions = glyphs.positions();
            for (QPointF& position : positions)
                position.ry() -= baseline;
            glyphs.setPositions(positions);
        }
        return textLine.horizontalAdvance();
    };
    do {
        Piece piece;
        piece.ink = !rest.isEmpty();
        if (!piece.ink || shape(rest, piece) <= width_) {
            pieces.push_back(std::move(piece));
            break;
        }
        // The longest start of the rest that fits the width, at least one
        // character; what is left goes on in the next line.
        const QFontMetricsF metrics(font_, device_);
        qsizetype n = std::max<qsizetype>(1, rest.size() - 1);
        while (n > 1 && metrics.horizontalAdvance(rest.left(n)) > width_)
            --n;
        shape(rest.left(n), piece);
        pieces.push_back(std::move(piece));
        rest.remove(0, n);
    } while (!rest.isEmpty());
    return laidOut_.emplace(line, Kept{std::move(pieces)}).first->second.pieces;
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

    for (const Piece& piece : layOut(line)) {
        if (!printPiece(piece))
            return false;
    }
    return true;
}

bool PageWriter::end()
{
    if (!painter_.isActive())
        return false;
    pendingPages_ = 0;
    return painter_.end();
}
