#include "controlhabits.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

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

// Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+Page Down and Ctrl+Page Up change page
// from wherever the focus is on the notebook, before a drop-down takes them
// as a search or a step of its value. The focus goes to the tab row, which
// shows and says the page now open.
class PageKeys : public QObject {
public:
    explicit PageKeys(QTabWidget* notebook) : QObject(notebook), notebook_(notebook) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & Qt::ControlModifier) || (key->modifiers() & (Qt::AltModifier | Qt::MetaModifier)))
            return false;
        int step = 0;
        switch (key->key()) {
        case Qt::Key_Tab:
            step = key->modifiers() & Qt::ShiftModifier ? -1 : 1;
            break;
        case Qt::Key_Backtab:
            step = -1;
            break;
        case Qt::Key_PageDown:
            step = 1;
            break;
        case Qt::Key_PageUp:
            step = -1;
            break;
        default:
            return false;
        }
        if (event->type() == QEvent::ShortcutOverride) {
            // Ours, not a shortcut's.
            event->accept();
            return true;
        }
        const int count = notebook_->count();
        if (count > 1) {
            // The tab row first, so that the page going away hands the
            // focus to none of its neighbours on the way.
            notebook_->tabBar()->setFocus(Qt::TabFocusReason);
            notebook_->setCurrentIndex((notebook_->currentIndex() + step + count) % count);
        }
        return true;
    }

private:
    QTabWidget* notebook_;
};

// Every arrow moves within a group of radio buttons and checks the button
// it lands on, whichever way the group is laid out: Qt moves only toward a
// button lying in the arrow's direction, so Up and Down did nothing in a
// pair side by side, Left and Right nothing in a stacked pair.
class RadioArrows : public QObject {
public:
    RadioArrows(QList<QRadioButton*> group, QObject* parent) : QObject(parent), group_(std::move(group)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        int step = 0;
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            step = -1;
            break;
        case Qt::Key_Down:
        case Qt::Key_Right:
            step = 1;
            break;
        default:
            return false;
        }
        const qsizetype from = group_.indexOf(static_cast<QRadioButton*>(watched));
        const qsizetype count = group_.size();
        for (qsizetype i = 1; i < count; ++i) {
            QRadioButton* next = group_[(from + step * i + count * i) % count];
            if (next->isEnabled()) {
                next->setFocus(Qt::TabFocusReason);
                next->click();
                break;
            }
        }
        return true;
    }

private:
    QList<QRadioButton*> group_;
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
        auto* arrows = new RadioArrows(group, box);
        for (QRadioButton* button : group) {
            QObject::connect(button, &QAbstractButton::toggled, box, [group] { followCheckedButton(group); });
            button->installEventFilter(arrows);
        }
        followCheckedButton(group);
    }

    for (QTabWidget* notebook : window->findChildren<QTabWidget*>()) {
        auto* keys = new PageKeys(notebook);
        notebook->installEventFilter(keys);
        for (QWidget* inside : notebook->findChildren<QWidget*>())
            inside->installEventFilter(keys);
    }

    auto* wheelFilter = new WheelOnlyWithFocus(window);
    for (QComboBox* list : window->findChildren<QComboBox*>()) {
        // The wheel must not give the focus either, or the next turn would change it.
        list->setFocusPolicy(Qt::StrongFocus);
        list->installEventFilter(wheelFilter);
    }
}
