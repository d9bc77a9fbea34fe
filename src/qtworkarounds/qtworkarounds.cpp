#include "qtworkarounds.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QEvent>
#include <QStyle>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

using namespace Qt::Literals::StringLiterals;

namespace QtWorkarounds {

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
// tree view, and keeps it on its screen.
class ColumnsFit : public QObject {
public:
    ColumnsFit(QFileDialog& dialog, QTreeView& tree) : QObject(&dialog), dialog_(dialog), tree_(tree) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &dialog_ || event->type() != QEvent::Show)
            return false;
        const int scrollBar = tree_.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &tree_);
        const int wanted = tree_.header()->length() + scrollBar + 2 * tree_.frameWidth();
        QSize size = dialog_.size();
        if (const int missing = wanted - tree_.width(); missing > 0)
            size.rwidth() += missing;
        // With a large desktop face Qt's own size is taller than a small
        // screen, and the Open and Cancel buttons end up below its edge.
        // The window manager's frame is taken as the parent window has it.
        if (const QScreen* screen = dialog_.screen()) {
            QSize frame(0, 0);
            if (const QWidget* parent = dialog_.parentWidget(); parent && parent->window()->isVisible())
                frame = parent->window()->frameGeometry().size() - parent->window()->size();
            size = size.boundedTo(screen->availableGeometry().size() - frame);
        }
        if (size != dialog_.size())
            dialog_.resize(size);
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

} // namespace QtWorkarounds
