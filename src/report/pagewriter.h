#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPainter>

class QPagedPaintDevice;

// Lays lines of fixed-pitch text out on the pages of a paint device (a PDF
// being made, a print preview): "Courier" (or the best fixed-pitch face
// standing in for it), sized so that a page holds kPageLines lines of
// kPageColumns columns within the device's margins. A line holding only "\f"
// ends the page; a line too wide goes on in the next line.
class PageWriter {
public:
    static constexpr int kPageLines = 56;
    static constexpr int kPageColumns = 69;

    ~PageWriter();

    // Starts painting on `device`, which must outlive the painting. Ends a
    // painting still going first.
    bool begin(QPagedPaintDevice& device);
    bool writeLine(const std::string& line);
    // The next text starts at the top of a fresh page, as a new document
    // would: several sheets in one job each look the same.
    void startSheet();
    // Finishes the painting; a page that a last form feed asked for but
    // that received no text is left out.
    bool end();
    // Stops a painting without finishing it.
    void abandon();
    bool active() const { return painter_.isActive(); }

    // The face and size of the current or last painting, and its line pitch
    // in device pixels.
    QFont font() const { return font_; }
    qreal lineHeight() const { return lineHeight_; }

private:
    // A line as it goes on the pages: the pieces it is cut into to fit the
    // width, each as the glyphs to draw from its baseline. Shaping was most
    // of the cost of a PDF (every line measured, then shaped again to be
    // drawn), and a fleet's sheets repeat most of their lines: each distinct
    // line is laid out once for the face and size in use.
    struct Piece {
        QList<QGlyphRun> glyphs;
        bool ink = false; // some text, if only blanks: the page is begun for it
    };
    using LaidOutLine = std::vector<Piece>;

    bool chooseFont();
    const LaidOutLine& layOut(const std::string& line);
    bool printPiece(const Piece& piece);
    bool beginPendingPages();

    QPagedPaintDevice* device_ = nullptr;
    QPainter painter_;
    QFont font_;
    qreal width_ = 0;
    qreal height_ = 0;
    qreal lineHeight_ = 0;
    qreal ascent_ = 0;
    qreal y_ = 0;          // top of the next line on the current page
    int pendingPages_ = 0; // page breaks not yet made: made before the next ink
    bool inked_ = false;   // some text is on the pages already
    struct Kept {
        LaidOutLine pieces;
        bool reused = false; // asked for again since the last cleanup
    };
    std::unordered_map<std::string, Kept> laidOut_;
    QFont laidOutFont_; // the face, size and resolution laidOut_ is for
    int laidOutDpiX_ = 0;
    int laidOutDpiY_ = 0;
};
