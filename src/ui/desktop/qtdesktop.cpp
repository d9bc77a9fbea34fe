#include "qtdesktop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QAction>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "cupsjob.h"
#include "dialogaccess.h"
#include "fileicons.h"
#include "filemessages.h"
#include "helpviewer.h"
#include "pagewriter.h"
#include "printersink.h"
#include "printprogress.h"
#include "qtworkarounds.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString kindTitle(QMessageBox::Icon kind)
{
    const std::string_view title = messageTitle(kind == QMessageBox::Warning    ? MessageKind::Warning
                                                : kind == QMessageBox::Critical ? MessageKind::Critical
                                                                                : MessageKind::Information);
    return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
}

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

// Icons by name alone, for every file list of ours: Qt's own provider
// reads files to guess their types. Made once and kept for the run: the
// dialogs do not own it.
NameIconProvider* fileIcons()
{
    static auto* icons = new NameIconProvider;
    return icons;
}

} // namespace

QMessageBox::StandardButton QtDesktop::message(QWidget* parent, const QString& text, QMessageBox::Icon kind,
                                               QMessageBox::StandardButtons buttons)
{
    QMessageBox box(kind, kindTitle(kind), text, buttons, parent);
    // File names come from outside: "<h1>x.om7" is a name, not a heading.
    box.setTextFormat(Qt::PlainText);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void QtDesktop::configureFileDialog(QFileDialog& dialog, bool forSaving, const QStringList& nameFilters,
                                    const QString& defaultSuffix)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(fileIcons());
    dialog.setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // The open dialog takes a name that does not exist too; the read then
    // reports it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(nameFilters);
    if (!nameFilters.isEmpty())
        dialog.selectNameFilter(nameFilters.first());
    dialog.setDefaultSuffix(defaultSuffix);
    // "All Files (*.*)" lists every file, also names without a dot.
    QtWorkarounds::showAllFilesForStarDotStar(dialog);
    captionFileDialogFields(dialog);
}

std::optional<QString> QtDesktop::runFileDialog(QWidget* parent, bool forSaving, const QStringList& nameFilters,
                                                const QString& defaultSuffix)
{
    QFileDialog dialog(parent);
    configureFileDialog(dialog, forSaving, nameFilters, defaultSuffix);
    // Wide enough for the Date Modified column.
    QtWorkarounds::fitFileDialogColumns(dialog);
    if (!lastDirectory_.isEmpty())
        dialog.setDirectory(lastDirectory_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
    lastDirectory_ = QFileInfo(path).absolutePath();
    return path;
}

std::optional<QString> QtDesktop::openFileName(QWidget* parent, const QStringList& nameFilters,
                                               const QString& defaultSuffix)
{
    return runFileDialog(parent, false, nameFilters, defaultSuffix);
}

std::optional<QString> QtDesktop::saveFileName(QWidget* parent, const QStringList& nameFilters,
                                               const QString& defaultSuffix)
{
    return runFileDialog(parent, true, nameFilters, defaultSuffix);
}

bool QtDesktop::choosePrinter(QWidget* parent, QPrinter& printer)
{
    PrintDialogFixes fixes(printer);
    if (!printDialog_ || printDialog_->printer() != &printer || printDialog_->parentWidget() != parent) {
        delete printDialog_;
        printDialog_ = new QPrintDialog(&printer, parent); // the window owns it
        printDialog_->setObjectName(u"PrintDialog1"_s);
        QtWorkarounds::setCompleterIconProvider(*printDialog_, fileIcons());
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

bool QtDesktop::previewSheet(QWidget* parent, QPrinter& printer, const std::vector<std::string>& lines)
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

std::unique_ptr<LineSink> QtDesktop::printerSinkFor(QPrinter& printer)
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

bool QtDesktop::reachPrintService(QWidget* parent)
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

QString QtDesktop::helpFilePath(const QString& helpFile)
{
    return helpFilePath(helpFile, QCoreApplication::applicationDirPath());
}

QString QtDesktop::helpFilePath(const QString& helpFile, const QString& programFolder)
{
    if (QFileInfo(helpFile).isAbsolute())
        return helpFile;
    // Beside the program in a build, in share/xrom7k once installed.
    const QDir programDir(programFolder);
    const QString beside = programDir.filePath(helpFile);
    const QString installed = programDir.filePath(u"../share/xrom7k/"_s + helpFile);
    if (!QFileInfo::exists(beside) && QFileInfo::exists(installed))
        return QDir::cleanPath(installed);
    return beside;
}

HelpViewer& QtDesktop::viewerFor(QWidget* parent)
{
    // Owned by the main window, so that it closes with the program.
    if (!viewer_)
        viewer_ = new HelpViewer(parent);
    return *viewer_;
}

bool QtDesktop::helpContents(QWidget* parent, const QString& helpFile)
{
    return viewerFor(parent).showContents(helpFilePath(helpFile));
}

bool QtDesktop::helpJumpId(QWidget* parent, const QString& helpFile, const QString& context)
{
    HelpViewer& viewer = viewerFor(parent);
    const QString path = helpFilePath(helpFile);
    if (QFileInfo(viewer.helpFile()) != QFileInfo(path) && !viewer.showContents(path))
        return false;
    return viewer.jumpId(context);
}

void QtDesktop::helpOnHelp(QWidget* parent)
{
    viewerFor(parent).showHelpOnHelp();
}
