#include "qtworkarounds.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QEvent>
#include <QStyle>
#include <QHeaderView>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTreeView>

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

void showAllFilesForStarDotStar(QFileDialog& dialog)
{
    auto* types = dialog.findChild<QComboBox*>(u"fileTypeCombo"_s);
    if (!types)
        return;
    // Connected after the dialog's own handling of a pick, so it has the
    // last word.
    QObject::connect(types, &QComboBox::activated, &dialog, [&dialog](int index) {
        if (index < 0 || index >= dialog.nameFilters().size() || !dialog.nameFilters().at(index).endsWith(u"(*.*)"_s))
            return;
        if (auto* model = dialog.findChild<QFileSystemModel*>())
            model->setNameFilters({u"*"_s});
    });
}

namespace {

// Widens the file dialog when it is shown, once its layout has placed the
// tree view.
class ColumnsFit : public QObject {
public:
    ColumnsFit(QFileDialog& dialog, QTreeView& tree) : QObject(&dialog), dialog_(dialog), tree_(tree) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &dialog_ || event->type() != QEvent::Show)
            return false;
        const int scrollBar = tree_.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &tree_);
        const int wanted = tree_.header()->length() + scrollBar + 2 * tree_.frameWidth();
        if (const int missing = wanted - tree_.width(); missing > 0)
            dialog_.resize(dialog_.width() + missing, dialog_.height());
        return false;
    }

private:
    QFileDialog& dialog_;
    QTreeView& tree_;
};

} // namespace

void fitFileDialogColumns(QFileDialog& dialog)
{
    if (auto* tree = dialog.findChild<QTreeView*>(u"treeView"_s))
        dialog.installEventFilter(new ColumnsFit(dialog, *tree));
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
