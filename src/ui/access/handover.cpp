#include "handover.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// A dialog that is shown but never takes the focus (a window manager that
// refuses it) ends the hand-over after this long.
constexpr int kLongestHandOverMs = 2000;

struct HandOver {
    bool open = false;
    QPointer<QWidget> behind;
    // News of `behind` held back: that it is active, and which control has
    // the focus (the last one told, by its accessible id).
    bool activationHeld = false;
    QAccessible::Id focusHeld = 0;
    QAccessible::UpdateHandler previous = nullptr;
    QAccessible::UpdateHandler outlet = nullptr; // a test's, in place of the platform
    QMetaObject::Connection focusWindow;
    // Timers of an earlier hand-over find a later number and do nothing.
    unsigned generation = 0;
};

HandOver& handOver()
{
    static HandOver state;
    return state;
}

void filterUpdate(QAccessibleEvent* event);

void forward(QAccessibleEvent* event)
{
    HandOver& state = handOver();
    if (state.outlet) {
        state.outlet(event);
        return;
    }
    if (state.previous) {
        state.previous(event);
        return;
    }
    // No handler before ours: the platform's bridge gets it, as it would have.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    if (state.open)
        QAccessible::installUpdateHandler(&filterUpdate);
}

QWidget* widgetOf(QAccessibleEvent* event)
{
    QObject* object = event->object();
    // Qt tells of a window's activation for its QWindow as well, whose
    // reader's side is the window's widget.
    if (object && object->isWindowType()) {
        QWidget* owner = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == object)
                owner = top;
        return owner;
    }
    for (; object; object = object->parent())
        if (object->isWidgetType())
            return static_cast<QWidget*>(object);
    return nullptr;
}

// News that readers speak and forget. What they keep (names,
// descriptions, states, the tree) always goes out, or their copy of it
// would be stale.
bool isPassingNews(QAccessible::Event type)
{
    switch (type) {
    case QAccessible::Focus:
    case QAccessible::ValueChanged:
    case QAccessible::Selection:
    case QAccessible::SelectionAdd:
    case QAccessible::SelectionRemove:
    case QAccessible::SelectionWithin:
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged:
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
        return true;
    default:
        return false;
    }
}

void filterUpdate(QAccessibleEvent* event)
{
    HandOver& state = handOver();
    QWidget* widget = widgetOf(event);
    if (!widget) {
        forward(event);
        return;
    }
    QWidget* window = widget->window();
    if (window == state.behind) {
        if (event->type() == QAccessible::Focus) {
            state.focusHeld = QAccessible::uniqueId(event->accessibleInterface());
            return;
        }
        if (event->type() == QAccessible::StateChanged &&
            static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().active) {
            state.activationHeld = true;
            return;
        }
    } else if (isPassingNews(event->type()) && !window->isActiveWindow()) {
        // A window being made, or shown and not active yet: readers ask it
        // afresh as it becomes active, and news of it before then (a
        // drop-down filled as the dialog shows) may move their focus there.
        return;
    }
    forward(event);
}

void endHandOver(bool tellHeldBack)
{
    HandOver& state = handOver();
    if (!state.open)
        return;
    state.open = false;
    ++state.generation;
    QObject::disconnect(state.focusWindow);
    QAccessible::installUpdateHandler(state.previous);
    QWidget* behind = state.behind;
    state.behind = nullptr;
    if (!tellHeldBack || !behind || !behind->isActiveWindow())
        return;
    if (state.activationHeld) {
        QAccessible::State active;
        active.active = true;
        QAccessibleStateChangeEvent activated(behind, active);
        forward(&activated);
    }
    QAccessibleInterface* focus = state.focusHeld ? QAccessible::accessibleInterface(state.focusHeld) : nullptr;
    if (focus && focus->isValid()) {
        QAccessibleEvent focused(focus, QAccessible::Focus);
        forward(&focused);
    }
}

void whenIdle(unsigned generation)
{
    HandOver& state = handOver();
    if (!state.open || state.generation != generation)
        return;
    // The next dialog is up and waits for the window manager's focus.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != state.behind && modal->isVisible())
        return;
    endHandOver(true);
}

void focusWindowChanged(QWindow* focused)
{
    HandOver& state = handOver();
    if (!focused || !focused->isVisible() || !state.behind || focused == state.behind->windowHandle())
        return;
    endHandOver(false);
}

// A menu that closes gives the focus back to the window before its command
// runs; when the command opens a box, readers would hear the window's
// focus between the menu and the box.
class MenuHandOver : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType() &&
            static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason) {
            // One already going on keeps its window: the popup may close
            // in a dialog that is going away (a completer's list as its
            // dialog is accepted).
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->window()->windowType() != Qt::Popup && widget->window()->isVisible() && !focusHandOverPending())
                handOverFocus(widget);
        }
        return false;
    }
};

} // namespace

void handOverFocusFromMenus()
{
    static auto* filter = [] {
        auto* made = new MenuHandOver(qApp);
        qApp->installEventFilter(made);
        return made;
    }();
    (void)filter;
}

void handOverFocus(QWidget* behind)
{
    HandOver& state = handOver();
    if (!behind || !qApp)
        return;
    if (!state.open) {
        state.open = true;
        state.previous = QAccessible::installUpdateHandler(&filterUpdate);
        state.focusWindow = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, &focusWindowChanged);
    }
    state.behind = behind->window();
    state.activationHeld = false;
    state.focusHeld = 0;
    const unsigned generation = ++state.generation;
    // Idle: the caller has opened its next dialog by now, if it has one.
    QTimer::singleShot(0, qApp, [generation] { whenIdle(generation); });
    QTimer::singleShot(kLongestHandOverMs, qApp, [generation] {
        if (handOver().generation == generation)
            endHandOver(true);
    });
}

bool focusHandOverPending()
{
    return handOver().open;
}

void passAccessibilityUpdate(QAccessibleEvent* event)
{
    if (handOver().open)
        filterUpdate(event);
    else
        forward(event);
}

void setAccessibilityOutlet(void (*outlet)(QAccessibleEvent*))
{
    handOver().outlet = outlet;
}
