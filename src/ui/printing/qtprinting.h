#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QStringList>

#include "cupsjob.h"
#include "linesink.h"

class QAbstractFileIconProvider;
class QPrintDialog;
class QPrinter;
class QWidget;

// Printing as Qt offers it: QPrintDialog, QPrintPreviewDialog and the
// printer sink, on a printer of the caller's. The print module's print side
// runs on one of these.
class QtPrinting {
public:
    // The print dialog's "Print to File" completer takes its icons from
    // `fileIcons` (which must outlive this): Qt's own provider reads files.
    explicit QtPrinting(QAbstractFileIconProvider* fileIcons) : fileIcons_(fileIcons) {}

    QtPrinting(const QtPrinting&) = delete;
    QtPrinting& operator=(const QtPrinting&) = delete;

    // As PrintSide's.
    bool reachPrintService(QWidget* parent);
    // The print dialog on `printer`; false when the user made no choice.
    bool choosePrinter(QWidget* parent, QPrinter& printer);
    // The print preview of `lines` as they print on `printer`.
    bool previewSheet(QWidget* parent, QPrinter& printer, const std::vector<std::string>& lines);
    // Where the lines of a sheet go on `printer` (which outlives the sink).
    std::unique_ptr<LineSink> printerSinkFor(QPrinter& printer);

private:
    QAbstractFileIconProvider* fileIcons_;
    // One print dialog per window and printer, kept for the run: a new one
    // searches the icon theme again for every icon it shows.
    QPointer<QPrintDialog> printDialog_;
    // The queues the print service listed when the dialog was made.
    QStringList dialogQueues_;
    QtPrintRoute route_;
};
