#include "qtdesktop.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "dialogaccess.h"
#include "fileicons.h"
#include "filemessages.h"
#include "handover.h"
#include "helpviewer.h"
#include "printside.h"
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

// Icons by name alone, for every file list of ours: Qt's own provider
// reads files to guess their types. Made once and kept for the run: the
// dialogs do not own it.
NameIconProvider* fileIcons()
{
    static auto* icons = new NameIconProvider;
    return icons;
}

// A message box that, as it closes, hands the focus over to whatever the
// answer opens next, with nothing of the window under it heard between.
class MessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

    void done(int result) override
    {
        handOverFocus(parentWidget());
        QMessageBox::done(result);
    }
};

// The same for a file dialog: the "saved" box follows Save As.
class FileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void done(int result) override
    {
        handOverFocus(parentWidget());
        QFileDialog::done(result);
    }
};

} // namespace

QtDesktop::QtDesktop() = default;

QtDesktop::QtDesktop(QString printModule) : printModule_(std::move(printModule))
{
}

QtDesktop::~QtDesktop()
{
    // The module stays loaded: sinks and dialogs of its making may outlive
    // the desktop for a moment, and Qt keeps its classes' names.
    printSide_.reset();
}

QMessageBox::StandardButton QtDesktop::message(QWidget* parent, const QString& text, QMessageBox::Icon kind,
                                               QMessageBox::StandardButtons buttons)
{
    // The menu that asked for it closes first: nothing of the window under
    // them is heard before the box.
    handOverFocus(parent);
    MessageBox box(kind, kindTitle(kind), text, buttons, parent);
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
    // Made quietly: a reader that hears the burst of news of its making may
    // miss the dialog itself.
    handOverFocus(parent);
    FileDialog dialog(parent);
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

QString QtDesktop::printModulePath()
{
    const QString self = QFileInfo(u"/proc/self/exe"_s).symLinkTarget();
    return QDir::isAbsolutePath(self) ? printModulePath(QFileInfo(self).absolutePath()) : QString();
}

QString QtDesktop::printModulePath(const QString& programFolder)
{
    // Without its own folder (no /proc) the program has nowhere safe to look.
    if (!QDir::isAbsolutePath(programFolder))
        return {};
    const QDir programDir(programFolder);
    const QString installed = QDir::cleanPath(programDir.filePath(u"" OM7_PRINT_MODULE_RELATIVE ""_s));
    const QString built = QDir::cleanPath(programDir.filePath(u"../lib/" OM7_PRINT_MODULE_NAME ""_s));
    if (!QFileInfo::exists(installed) && QFileInfo::exists(built))
        return built;
    return installed;
}

PrintSide* QtDesktop::printSide(QWidget* parent)
{
    if (printSide_)
        return printSide_.get();
    // Only an absolute path: the loader then searches no folder for it.
    if (!printModule_)
        printModule_ = printModulePath();
    const QString& path = *printModule_;
    QString why;
    if (!moduleHandle_ && QDir::isAbsolutePath(path))
        moduleHandle_ = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!QDir::isAbsolutePath(path)) {
        why = QCoreApplication::translate("QtDesktop", "its module is looked for beside the program, whose folder "
                                                       "is not known.");
    } else if (!moduleHandle_) {
        const char* error = ::dlerror();
        why = QCoreApplication::translate("QtDesktop", "its module could not be opened (%1).")
                  .arg(error ? QString::fromLocal8Bit(error) : path);
    } else if (auto make = reinterpret_cast<MakePrintSide>(::dlsym(moduleHandle_, kMakePrintSideName)); !make) {
        why = QCoreApplication::translate("QtDesktop", "%1 is not a print module of this program.").arg(path);
    } else {
        printSide_.reset(make(OM7_VERSION, fileIcons()));
        if (!printSide_)
            why = QCoreApplication::translate("QtDesktop", "%1 belongs to another version of this program.").arg(path);
    }
    if (!printSide_) {
        message(parent, QCoreApplication::translate("QtDesktop", "Printing is not available: %1").arg(why),
                QMessageBox::Critical, QMessageBox::Ok);
    }
    return printSide_.get();
}

bool QtDesktop::reachPrintService(QWidget* parent)
{
    PrintSide* side = printSide(parent);
    return side && side->reachPrintService(parent);
}

bool QtDesktop::choosePrinter(QWidget* parent, const QString& docName)
{
    PrintSide* side = printSide(parent);
    return side && side->choosePrinter(parent, docName);
}

bool QtDesktop::previewSheet(QWidget* parent, const QString& docName, const std::vector<std::string>& lines)
{
    PrintSide* side = printSide(parent);
    return side && side->previewSheet(parent, docName, lines);
}

std::unique_ptr<LineSink> QtDesktop::printerSink()
{
    return printSide_ ? printSide_->printerSink() : nullptr;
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
