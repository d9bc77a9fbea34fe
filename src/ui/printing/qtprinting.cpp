#include "qtprinting.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "pagewriter.h"
#include "previewaccess.h"
#include "printersink.h"
#include "printprogress.h"
#include "qtworkarounds.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// What Qt's print dialog gets wrong for us, put right once it is shown
// (showing it lays the widgets out anew): it shows a page range although the
// options leave it out, and after "Print to File" it opens on the default
// printer again, while the destination chosen should stay chosen for the run.
class PrintDialogFixes : public QObject {
public:
    // Made before the dialog, which sets the printer to its first choice.
    explicit PrintDialogFixes(const QPrinter& printer)
        : toFile_(printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString())
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QPrintDialog*>(watched);
        if (event->type() != QEvent::Show || !dialog)
            return false;
        QtWorkarounds::hidePageRange(*dialog);
        if (!toFile_.isEmpty())
            QtWorkarounds::selectPrintToFile(*dialog, toFile_);
        return false;
    }

private:
    QString toFile_;
};

} // namespace

bool QtPrinting::choosePrinter(QWidget* parent, QPrinter& printer)
{
    PrintDialogFixes fixes(printer);
    if (!printDialog_ || printDialog_->printer() != &printer || printDialog_->parentWidget() != parent) {
        delete printDialog_;
        printDialog_ = new QPrintDialog(&printer, parent); // the window owns it
        printDialog_->setObjectName(u"PrintDialog1"_s);
        QtWorkarounds::setCompleterIconProvider(*printDialog_, fileIcons_);
        // The sheet is printed whole: no page range, selection or current
        // page. PrintToFile stays, as it brings the "Print to File (PDF)"
        // destination.
        printDialog_->setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize |
                                 QAbstractPrintDialog::PrintCollateCopies);
    }
    QPrintDialog& dialog = *printDialog_;
    dialog.installEventFilter(&fixes);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (printDialog_) // the window may have gone while the dialog was open
        dialog.removeEventFilter(&fixes);
    if (!parent)
        delete printDialog_; // nobody else would
    return accepted;
}

bool QtPrinting::previewSheet(QWidget* parent, QPrinter& printer, const std::vector<std::string>& lines)
{
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(u"PrintPreview"_s);
    dialog.setWindowTitle(printer.docName());
    openPreviewToKeyboard(dialog);
    // The same layout as the job itself: PageWriter on the printer's page.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&lines](QPrinter* target) {
        PageWriter pages;
        if (!pages.begin(*target))
            return;
        for (const std::string& line : lines) {
            if (!pages.writeLine(line))
                return;
        }
        pages.end();
    });
    // The preview's own Print button would print through Qt's path, which
    // does not say whether the job was taken: it hands over to the caller.
    bool print = false;
    if (QAction* action = QtWorkarounds::takePreviewPrintAction(dialog)) {
        QObject::connect(action, &QAction::triggered, &dialog, [&] {
            print = true;
            dialog.accept();
        });
    }
    dialog.exec();
    return print;
}

std::unique_ptr<LineSink> QtPrinting::printerSinkFor(QPrinter& printer)
{
    // The window goes on painting while the job goes out, and the user may
    // stop a print service that does not answer.
    return std::make_unique<PrinterSink>(printer, [](const std::function<bool()>& done,
                                                     const std::function<void()>& stop) {
        waitForPrintService(
            QApplication::activeWindow(),
            QCoreApplication::translate("PrintProgress", "Sending the switch settings to the printer..."), done, stop);
    });
}

bool QtPrinting::reachPrintService(QWidget* parent)
{
    // At every Print the queues as the service lists them now, asked in a
    // child; a healthy service answers in milliseconds, and one that takes
    // seconds would keep the print dialog waiting for each of its many
    // requests. The relay for Qt's own requests starts meanwhile.
    CupsChild asking;
    asking.start({u"queues"_s}, std::min(cupsTimeoutMs(), 3000));
    route_.prepare();
    waitForPrintService(
        parent, QCoreApplication::translate("PrintProgress", "Asking the print service for its printers..."),
        [&] {
            const bool routed = route_.pump();
            return asking.pump(0) && routed;
        },
        [&] {
            asking.stop();
            route_.stop();
        });
    if (asking.stopped())
        return false;
    const std::optional<CupsQueues> queues = queuesOf(asking);
    route_.use(queues.has_value());
    // Qt's dialog lists the queues once, when it is made: a new list (an
    // outage over, a queue added) needs a new dialog.
    const QStringList names = queues ? queues->names : QStringList();
    if (names != dialogQueues_) {
        delete printDialog_;
        dialogQueues_ = names;
    }
    return true;
}
