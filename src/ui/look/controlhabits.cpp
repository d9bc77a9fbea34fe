#include "controlhabits.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

bool keyboardWasLast = true;

// The window whose focus an input on `widget` concerns: a popup's (a
// drop-down's list, a menu) is the window it opened from.
QWidget* focusWindowOf(QWidget* widget)
{
    QWidget* window = widget->window();
    while (window->windowType() == Qt::Popup && window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

void showFocusFrames(QWidget* window, bool shown)
{
    if (window->testAttribute(Qt::WA_KeyboardFocusChange) == shown)
        return;
    window->setAttribute(Qt::WA_KeyboardFocusChange, shown);
    if (QWidget* focused = window->focusWidget())
        focused->update();
}

// Styles frame the focus while the window's WA_KeyboardFocusChange is set,
// which Qt sets on a Tab and never clears: after the first key every click
// left a ring behind, on the tab row and on the control a page hands the
// focus to. Here a key sets it and a mouse press clears it, window by window.
class FocusFramesFollowInput : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            if (watched->isWidgetType()) {
                keyboardWasLast = true;
                showFocusFrames(focusWindowOf(static_cast<QWidget*>(watched)), true);
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (watched->isWidgetType()) {
                keyboardWasLast = false;
                showFocusFrames(focusWindowOf(static_cast<QWidget*>(watched)), false);
            }
            break;
        default:
            break;
        }
        return false;
    }
};

// Qt's menu bar stays in its keyboard mode when Escape closes one of its
// menus, its item highlighted until another key or click: the menu and the
// menu bar's highlight go together, and the focus goes back where it was.
class EscapeLeavesTheMenuBar : public QObject {
public:
    explicit EscapeLeavesTheMenuBar(QMenuBar* bar) : QObject(bar), bar_(bar) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier)
            QMetaObject::invokeMethod(
                bar_,
                [bar = bar_] {
                    // A second Escape is how the menu bar itself leaves.
                    const QAction* item = bar->activeAction();
                    if (bar->window()->focusWidget() == bar && !(item && item->menu() && item->menu()->isVisible())) {
                        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                        QCoreApplication::sendEvent(bar, &escape);
                    }
                },
                Qt::QueuedConnection);
        return false;
    }

private:
    QMenuBar* bar_;
};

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

bool keyboardLastUsed()
{
    return keyboardWasLast;
}

void applyControlHabits(QWidget* window)
{
    static const bool following = [] {
        qApp->installEventFilter(new FocusFramesFollowInput(qApp));
        return true;
    }();
    (void)following;
    // A new window is framed as at the program's start, before any input.
    keyboardWasLast = true;
    for (QMenuBar* bar : window->findChildren<QMenuBar*>()) {
        auto* escape = new EscapeLeavesTheMenuBar(bar);
        // The menus of the bar itself; a submenu's Escape goes back to its menu.
        for (QAction* item : bar->actions())
            if (item->menu())
                item->menu()->installEventFilter(escape);
    }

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
