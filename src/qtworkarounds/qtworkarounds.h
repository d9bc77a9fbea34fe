#pragma once

// Every place where the program relies on a name Qt does not publish: a
// print engine property, the object names of children inside Qt's own
// dialogs, a private slot. Each one says why it is needed, on which Qt
// versions it was checked, and which test fails when Qt changes underneath
// it (tests/ui/test_qtworkarounds.cpp, and for the queue options
// tests/print/test_cupsprint.cpp). Each degrades to doing nothing when the
// name is gone, so a new Qt loses the fix, never the dialog.
//
// Checked on Qt 6.4.2 (Debian 12): the tests pass. Qt 6.8.2 (Debian 13):
// every name below is still in its libraries (libQt6PrintSupport and
// libQt6Widgets 6.8.2), the tests were not run there.

#include <QStringList>

class QAbstractFileIconProvider;
class QAction;
class QFileDialog;
class QPrintDialog;
class QPrintPreviewDialog;
class QPrinter;

namespace QtWorkarounds {

// The print queue's own options (name, value, name, value, ...) that Qt's
// print dialog chose for `printer`: its Properties page, the pages per
// sheet, the page set. We send the job through libcups ourselves, so we
// read them where the dialog leaves them, the print engine property Qt
// calls PPK_CupsOptions (0xfe00, qtbase src/printsupport/kernel/
// qprintengine_pdf_p.h, written by QCUPSSupport::setCupsOptions in qcups.cpp).
// Test: test_cupsprint's dialogLeavesQueueOptions.
QStringList queueOptions(const QPrinter& printer);

// Qt's print dialog shows its page-range group although the options leave
// the page range out; we print the sheet whole. Hides the group box named
// "gbPrintRange" (qprintsettingsoutput.ui). Call when the dialog is shown:
// showing it lays the group out anew.
// Test: test_qtworkarounds' printDialogPageRange.
void hidePageRange(QPrintDialog& dialog);

// Qt's print dialog opens on the default printer again after "Print to
// File", although the destination chosen should stay chosen for the run.
// Selects "Print to File (PDF)" in the destination list named "printers"
// and puts `fileName` in the line edit named "filename" (qprintwidget.ui);
// the item's text is Qt's own, translated in the "QPrintDialog" context.
// False when either is missing. Call when the dialog is shown.
// Test: test_qtworkarounds' printDialogPrintToFile.
bool selectPrintToFile(QPrintDialog& dialog, const QString& fileName);

// Qt's print dialog completes the "Print to File" name over a file system
// model of its own (the one QFileSystemModel inside it, made in
// QUnixPrintWidgetPrivate, qprintdialog_unix.cpp), whose icon provider
// opens every listed file to guess its type: typing /proc/ there hung the
// window in a read of /proc/kmsg, and a slow mount would stall it. Gives
// that model `provider`, which must outlive the dialog. Call right after
// the dialog is made: the folder it lists first (home) arrives later.
// False when the model is missing.
// Test: test_qtworkarounds' printDialogCompleterOpensNoFile.
bool setCompleterIconProvider(QPrintDialog& dialog, QAbstractFileIconProvider* provider);

// "*.*" matched every file where the settings filters were first written;
// Qt's file dialog matches it literally and hides names without a dot.
// After a pick of such a filter in the type list named "fileTypeCombo"
// (qfiledialog.ui) the dialog's file system model is set to show every
// file; the filter keeps its text.
// Test: test_qtworkarounds' fileDialogStarDotStar.
void showAllFilesForStarDotStar(QFileDialog& dialog);

// Qt's file dialog takes its width from its layout, which in the detail
// view leaves the Date Modified column partly outside the list (588 px in
// the desktop's face here; the 624 px of before came from a size hint Qt
// had kept from the list view, which the forms' face at the program start
// now makes it compute again). Widens the dialog until all the columns of
// the tree view named "treeView" (qfiledialog.ui) and a vertical scroll bar
// fit, and keeps the dialog within its screen. Call after configuring,
// before showing.
// Test: test_qtworkarounds' fileDialogColumnsFit and fileDialogFitsTheScreen;
// test_fonts' fileDialogsShowEveryColumn.
void fitFileDialogColumns(QFileDialog& dialog);

// The preview's Print action, taken from Qt: its triggered() signal is no
// longer connected to the dialog's private slot _q_print() (which prints
// through Qt's own path, which does not say whether the job was taken).
// Found by that connection, not by its translated text. Null when no
// action is connected so.
// Test: test_qtworkarounds' previewPrintAction.
QAction* takePreviewPrintAction(QPrintPreviewDialog& dialog);

} // namespace QtWorkarounds
