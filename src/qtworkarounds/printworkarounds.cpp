// The print dialog's and the preview's part of qtworkarounds.h: apart from
// the file dialog's, so that only what prints links Qt's print support.
#include "qtworkarounds.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrintPreviewDialog>
#include <QPrinter>

using namespace Qt::Literals::StringLiterals;

namespace QtWorkarounds {

QStringList queueOptions(const QPrinter& printer)
{
    constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
    return printer.printEngine()->property(kCupsOptions).toStringList();
}

void hidePageRange(QPrintDialog& dialog)
{
    if (auto* range = dialog.findChild<QWidget*>(u"gbPrintRange"_s))
        range->hide();
}

bool setCompleterIconProvider(QPrintDialog& dialog, QAbstractFileIconProvider* provider)
{
    const QList<QFileSystemModel*> models = dialog.findChildren<QFileSystemModel*>();
    for (QFileSystemModel* model : models)
        model->setIconProvider(provider);
    return !models.isEmpty();
}

bool selectPrintToFile(QPrintDialog& dialog, const QString& fileName)
{
    auto* printers = dialog.findChild<QComboBox*>(u"printers"_s);
    auto* name = dialog.findChild<QLineEdit*>(u"filename"_s);
    const int toFile =
        printers ? printers->findText(QCoreApplication::translate("QPrintDialog", "Print to File (PDF)")) : -1;
    if (toFile < 0 || !name)
        return false;
    printers->setCurrentIndex(toFile);
    name->setText(fileName);
    return true;
}

QAction* takePreviewPrintAction(QPrintPreviewDialog& dialog)
{
    // disconnect() by signature is true only for the connection that was
    // there: Qt's own Print action, whatever its text in this language.
    for (QAction* action : dialog.findChildren<QAction*>())
        if (QObject::disconnect(action, SIGNAL(triggered(bool)), &dialog, SLOT(_q_print())))
            return action;
    return nullptr;
}

} // namespace QtWorkarounds
