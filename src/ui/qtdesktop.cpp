/*
 * Carries out the window's requests with Qt's own modal dialogs, and shows help in a viewer window
 * that it makes on demand. Opening and saving both go through RunFileDialog, so they share one
 * remembered folder. The help calls first turn the file name into a path, then hand it to the
 * single viewer held in `viewer_`. That pointer clears itself when the viewer is destroyed, and
 * the next help call makes a new one.
 */
#include "qtdesktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>

#include "helpviewer.h"
#include "printersink.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Question boxes and boxes without an icon also get the "Information" title, through the default
// case.
QString KindTitle(QMessageBox::Icon kind)
{
    switch (kind) {
    case QMessageBox::Warning:
        return QCoreApplication::translate("QtDesktop", "Warning");
    case QMessageBox::Critical:
        return QCoreApplication::translate("QtDesktop", "Error");
    default:
        return QCoreApplication::translate("QtDesktop", "Information");
    }
}

} // namespace

QMessageBox::StandardButton QtDesktop::Message(QWidget* parent, const QString& text, QMessageBox::Icon kind,
                                               QMessageBox::StandardButtons buttons)
{
    QMessageBox box(kind, KindTitle(kind), text, buttons, parent);
    // exec() blocks until the box closes and returns the value of the standard button chosen as an
    // int, hence the cast.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void QtDesktop::ConfigureFileDialog(QFileDialog& dialog, bool forSaving, const QStringList& nameFilters,
                                    const QString& defaultSuffix)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // The open dialog takes a name that does not exist too; the read then
    // reports it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(nameFilters);
    // first() must not be called on an empty list, so a call without filters leaves the dialog's
    // own choice.
    if (!nameFilters.isEmpty())
        dialog.selectNameFilter(nameFilters.first());
    dialog.setDefaultSuffix(defaultSuffix);
}

// Nothing is returned when the user cancels, and the remembered folder then stays as it was. After
// a choice, both the path and its folder are made absolute, so they do not depend on a later
// change of working directory.
std::optional<QString> QtDesktop::RunFileDialog(QWidget* parent, bool forSaving, const QStringList& nameFilters,
                                                const QString& defaultSuffix)
{
    QFileDialog dialog(parent);
    ConfigureFileDialog(dialog, forSaving, nameFilters, defaultSuffix);
    if (!lastDirectory_.isEmpty())
        dialog.setDirectory(lastDirectory_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
    lastDirectory_ = QFileInfo(path).absolutePath();
    return path;
}

std::optional<QString> QtDesktop::OpenFileName(QWidget* parent, const QStringList& nameFilters,
                                               const QString& defaultSuffix)
{
    return RunFileDialog(parent, false, nameFilters, defaultSuffix);
}

std::optional<QString> QtDesktop::SaveFileName(QWidget* parent, const QStringList& nameFilters,
                                               const QString& defaultSuffix)
{
    return RunFileDialog(parent, true, nameFilters, defaultSuffix);
}

bool QtDesktop::ChoosePrinter(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(u"PrintDialog1"_s);
    // The sheet is printed whole: no page range, selection or current page.
    // PrintToFile stays, as it brings the "Print to File (PDF)" destination.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize
                      | QAbstractPrintDialog::PrintCollateCopies);
    // The dialog works on the caller's printer directly, so an accepted choice is already in
    // `printer` on return.
    return dialog.exec() == QDialog::Accepted;
}

std::unique_ptr<LineSink> QtDesktop::PrinterSinkFor(QPrinter& printer)
{
    return std::make_unique<PrinterSink>(printer);
}

QString QtDesktop::HelpFilePath(const QString& helpFile)
{
    return HelpFilePath(helpFile, QCoreApplication::applicationDirPath());
}

// The installed path wins only if it exists and the one beside the program does not. With the
// program in /usr/bin, "../share/xrom7k/" leads to /usr/share/xrom7k once cleanPath has removed
// the "..".
QString QtDesktop::HelpFilePath(const QString& helpFile, const QString& programFolder)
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

// `parent` counts only in the call that makes the viewer; later calls get the existing one,
// whatever window they pass.
HelpViewer& QtDesktop::Viewer(QWidget* parent)
{
    // Owned by the main window, so that it closes with the program.
    if (!viewer_)
        viewer_ = new HelpViewer(parent);
    return *viewer_;
}

bool QtDesktop::HelpContents(QWidget* parent, const QString& helpFile)
{
    return Viewer(parent).ShowContents(HelpFilePath(helpFile));
}

bool QtDesktop::HelpJumpId(QWidget* parent, const QString& helpFile, const QString& context)
{
    HelpViewer& viewer = Viewer(parent);
    const QString path = HelpFilePath(helpFile);
    // Contents are loaded only if the viewer holds a different file, so jumps within one file skip
    // that step. If loading fails, no jump is tried.
    if (QFileInfo(viewer.helpFile()) != QFileInfo(path) && !viewer.ShowContents(path))
        return false;
    return viewer.JumpId(context);
}

void QtDesktop::HelpOnHelp(QWidget* parent)
{
    Viewer(parent).ShowHelpOnHelp();
}
