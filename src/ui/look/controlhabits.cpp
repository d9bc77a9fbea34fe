#include "controlhabits.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QApplication>
#include <QPainter>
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

double relativeLuminance(const QColor& c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Where the focus frame of `widget` lies: the current tab of a tab row,
// else the whole control.
QRect focusFrameRect(const QWidget* widget)
{
    if (const auto* tabs = qobject_cast<const QTabBar*>(widget))
        return tabs->tabRect(tabs->currentIndex());
    return widget->rect();
}

// Draws the program's focus frame over a control that has just painted
// itself: two pixels wide, inside the control's edge.
void paintFocusFrame(QWidget* widget)
{
    const QRect r = focusFrameRect(widget);
    const int w = std::min({kFocusFrameWidth, r.width() / 2, r.height() / 2});
    if (w <= 0)
        return;
    const QPalette& palette = widget->palette();
    const QColor outside =
        (widget->parentWidget() ? widget->parentWidget() : widget)->palette().color(QPalette::Window);
    const QColor colour = focusFrameColour(palette, outside, palette.color(widget->backgroundRole()));
    QPainter painter(widget);
    painter.fillRect(QRect(r.left(), r.top(), r.width(), w), colour);
    painter.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), colour);
    painter.fillRect(QRect(r.left(), r.top() + w, w, r.height() - 2 * w), colour);
    painter.fillRect(QRect(r.right() - w + 1, r.top() + w, w, r.height() - 2 * w), colour);
}

// Styles frame the focus while the window's WA_KeyboardFocusChange is set,
// which Qt sets on a Tab and never clears: after the first key every click
// left a ring behind, on the tab row and on the control a page hands the
// focus to. Here a key sets it and a mouse press clears it, window by window.
//
// While it is set the focused control also gets the program's own frame,
// drawn after the control has painted itself: the styles' rings are faint
// (Fusion's light blue on the tab row 1.75:1, Adwaita-HighContrast's 1.52:1,
// a dark palette's 1.15:1), under the 3:1 a focus indicator needs. The
// switch picture frames its current switch itself.
class FocusFramesFollowInput : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Paint:
            if (!painting_ && watched->isWidgetType()) {
                auto* widget = static_cast<QWidget*>(watched);
                // The focus widget itself, not one whose focus proxy it is.
                if (widget == QApplication::focusWidget() &&
                    widget->window()->testAttribute(Qt::WA_KeyboardFocusChange) && !widget->inherits("SwitchPicture")) {
                    painting_ = true;
                    QCoreApplication::sendEvent(widget, event);
                    painting_ = false;
                    paintFocusFrame(widget);
                    return true;
                }
            }
            break;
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

private:
    bool painting_ = false;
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
    explicit PageKeys(QTabWidget* notebook) : QObject(notebook), notebook_(notebook)
    {
        setObjectName(QString::fromLatin1(kName));
    }

    // How a page built later finds its notebook's keys.
    static constexpr char kName[] = "om7PageKeys";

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

// The radio groups and drop-downs under `root`; the notebooks' page keys
// are installed by the caller in between, as they always were.
void applyGroupHabits(QWidget* root)
{
    for (QGroupBox* box : root->findChildren<QGroupBox*>()) {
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
}

void applyListHabits(QWidget* root)
{
    const QList<QComboBox*> lists = root->findChildren<QComboBox*>();
    if (lists.isEmpty())
        return;
    auto* wheelFilter = new WheelOnlyWithFocus(root);
    for (QComboBox* list : lists) {
        // The wheel must not give the focus either, or the next turn would change it.
        list->setFocusPolicy(Qt::StrongFocus);
        list->installEventFilter(wheelFilter);
    }
}

} // namespace

QColor focusFrameColour(const QPalette& palette, const QColor& outside, const QColor& inside)
{
    QColor best;
    double bestContrast = 0;
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::WindowText, QPalette::Text}) {
        const QColor candidate = palette.color(role);
        const double seen = std::min(contrastRatio(candidate, outside), contrastRatio(candidate, inside));
        if (!best.isValid() || seen > bestContrast) {
            best = candidate;
            bestContrast = seen;
        }
    }
    return best;
}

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

    applyGroupHabits(window);
    for (QTabWidget* notebook : window->findChildren<QTabWidget*>()) {
        auto* keys = new PageKeys(notebook);
        notebook->installEventFilter(keys);
        for (QWidget* inside : notebook->findChildren<QWidget*>())
            inside->installEventFilter(keys);
    }
    applyListHabits(window);
}

void applyPageHabits(QWidget* page)
{
    applyGroupHabits(page);
    for (QWidget* w = page->parentWidget(); w; w = w->parentWidget()) {
        auto* notebook = qobject_cast<QTabWidget*>(w);
        if (!notebook)
            continue;
        if (QObject* keys =
                notebook->findChild<QObject*>(QString::fromLatin1(PageKeys::kName), Qt::FindDirectChildrenOnly))
            for (QWidget* inside : page->findChildren<QWidget*>())
                inside->installEventFilter(keys);
        break;
    }
    applyListHabits(page);
}
