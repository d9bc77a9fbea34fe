/*
 * Finds the combo boxes of a file dialog that have neither an accessible name nor a buddy label,
 * and pairs each with its caption by matching object names.
 */
#include "dialogaccess.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>

namespace {

bool isLabelled(const QWidget* field, const QList<QLabel*>& labels)
{
    for (const QLabel* label : labels)
        if (label->buddy() == field)
            return true;
    return false;
}

} // namespace

void captionFileDialogFields(QFileDialog& dialog)
{
    // Qt's form names each caption after its field: lookInLabel, lookInCombo.
    const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
    for (QComboBox* list : dialog.findChildren<QComboBox*>()) {
        // A field already named or labelled keeps what it has.
        if (!list->accessibleName().isEmpty() || isLabelled(list, labels) ||
            !list->objectName().endsWith(QStringLiteral("Combo")))
            continue;
        // "Combo" is five letters, so "lookInCombo" is cut to "lookIn" and becomes "lookInLabel".
        const QString captionName = list->objectName().chopped(5) + QStringLiteral("Label");
        for (QLabel* label : labels)
            if (label->objectName() == captionName && !label->buddy())
                label->setBuddy(list);
    }
}
