#include "controlhabits.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QRadioButton>

namespace {

class WheelOnlyWithFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Wheel) {
            const auto* list = static_cast<QWidget*>(watched);
            if (!list->hasFocus()) {
                event->ignore();
                return true;
            }
        }
        return false;
    }
};

// Only the checked button of a group takes focus by Tab; with none checked,
// the first one does.
void followCheckedButton(const QList<QRadioButton*>& group)
{
    QRadioButton* tabStop = group.first();
    for (QRadioButton* button : group)
        if (button->isChecked())
            tabStop = button;
    for (QRadioButton* button : group)
        button->setFocusPolicy(button == tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

} // namespace

void applyControlHabits(QWidget* window)
{
    for (QGroupBox* box : window->findChildren<QGroupBox*>()) {
        const QList<QRadioButton*> group = box->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
        if (group.size() < 2)
            continue;
        for (QRadioButton* button : group)
            QObject::connect(button, &QAbstractButton::toggled, box, [group] { followCheckedButton(group); });
        followCheckedButton(group);
    }

    auto* wheelFilter = new WheelOnlyWithFocus(window);
    for (QComboBox* list : window->findChildren<QComboBox*>()) {
        // The wheel must not give the focus either, or the next turn would change it.
        list->setFocusPolicy(Qt::StrongFocus);
        list->installEventFilter(wheelFilter);
    }
}
