#include "previewaccess.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QToolBar>
#include <QToolButton>

void openPreviewToKeyboard(QPrintPreviewDialog& dialog)
{
    for (QPrintPreviewWidget* pages : dialog.findChildren<QPrintPreviewWidget*>())
        pages->setAccessibleName(QCoreApplication::translate("PrintPreview", "Pages"));
    for (QToolBar* bar : dialog.findChildren<QToolBar*>()) {
        for (QToolButton* button : bar->findChildren<QToolButton*>()) {
            button->setFocusPolicy(Qt::TabFocus);
            // The bar's own button for the tools that do not fit.
            if (button->text().isEmpty() && button->accessibleName().isEmpty())
                button->setAccessibleName(QCoreApplication::translate("PrintPreview", "More tools"));
        }
        for (QComboBox* list : bar->findChildren<QComboBox*>()) {
            // The zoom, typed or picked. On Linux Qt names a drop-down that
            // takes typing by its value and leaves its name to the caption
            // that labels it: one that stays hidden, as the bar has no room.
            const QString zoom = QCoreApplication::translate("PrintPreview", "Zoom");
            auto* caption = new QLabel(zoom, bar);
            caption->hide();
            caption->setBuddy(list);
            list->setAccessibleName(zoom);
        }
        for (QLineEdit* edit : bar->findChildren<QLineEdit*>()) {
            if (edit->accessibleName().isEmpty())
                edit->setAccessibleName(QCoreApplication::translate("PrintPreview", "Page"));
        }
    }
}
