/*
 * Answers accessibility queries for combo boxes that are not editable, in place of Qt's own
 * interface. The factory makes a DropDownAccessible per combo box, which creates a
 * ChoiceAccessible for a row when child() is first asked for it and keeps it registered by id.
 * Neither stores texts or the chosen row: both read the combo box at each query, so answers follow
 * the list as it changes. When the current row changes under keyboard focus, a Focus event
 * carrying that row as child index goes out, and child() resolves it to the choice.
 */
#include "dropdownaccessible.h"

#include "announcer.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace {

// The popup's list, once the popup has been built; never builds it (the
// window builds popups only when they first open).
QAbstractItemView* builtPopupList(const QComboBox* list)
{
    return list->findChild<QAbstractItemView*>();
}

// False as well before the popup has been built, since there is no view to ask.
bool popupShown(const QComboBox* list)
{
    const QAbstractItemView* view = builtPopupList(list);
    return view && view->isVisible();
}

// One choice of a drop-down. It has no object of its own; the drop-down
// answers for it. Only the chosen one is shown, where the drop-down is.
class ChoiceAccessible : public QAccessibleInterface {
public:
    // Bound to a position, not to an item: if a choice is inserted above row 2, the object for row
    // 2 then reads out the text now at that row.
    ChoiceAccessible(QComboBox* list, int row) : list_(list), row_(row) {}

    // The list can shrink or be destroyed while this object stays registered: row 4 of a list cut
    // to three choices is invalid, and valid again once the list has five.
    bool isValid() const override { return list_ && row_ < list_->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return list_->itemText(row_);
        // The chosen one is where the reader's focus is: "where am I" reads
        // the drop-down's description there, but not while the choice's news
        // is still to come, so that the choice is heard once.
        if (t == QAccessible::Description && chosen()) {
            // While the readout waits in the announcement queue, only the combo box's own
            // description is given; otherwise the query goes up to DropDownAccessible, which adds
            // the readout.
            const QLabel* readout = readoutOf(list_);
            return readout && readoutPending(readout) ? list_->accessibleDescription()
                                                      : QAccessible::queryAccessibleInterface(list_.data())->text(t);
        }
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid() || !chosen())
            return {};
        return QRect(list_->mapToGlobal(QPoint(0, 0)), list_->size());
    }

    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        s.selectable = true;
        s.selected = chosen();
        s.focusable = true;
        // The keyboard focus stays on the combo box, so the chosen row reports itself focused on
        // its behalf; this has to agree with the Focus event sent for that row.
        s.focused = chosen() && list_->hasFocus();
        s.invisible = !chosen() || !list_->isVisible();
        s.disabled = !list_->isEnabled();
        return s;
    }

private:
    bool chosen() const { return list_->currentIndex() == row_; }

    QPointer<QComboBox> list_;
    int row_;
};

// Offers the value by several routes: as Value, as read-only text, as the chosen child and, from
// Qt 6.5, through the selection interface. They agree because each derives from the combo box's
// current index or text.
class DropDownAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    ,
                           public QAccessibleSelectionInterface
#endif
{
public:
    explicit DropDownAccessible(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox)
    {
        addControllingSignal(u"activated(int)"_s);
        // The reader follows the choice: the focus event of the chosen item,
        // as a list moves it, while the drop-down keeps the keyboard focus.
        QObject::connect(list, &QComboBox::currentIndexChanged, list, [list](int row) {
            // Row is -1 when the list is emptied or its choice cleared, and no child stands for
            // that. An unfocused combo box changed by the program must not draw the reader to it,
            // and nothing is sent while the popup is open.
            if (row < 0 || !list->hasFocus() || popupShown(list) || !QAccessible::isActive())
                return;
            QAccessibleEvent event(list, QAccessible::Focus);
            // The child index is the row itself, the same number child() takes.
            event.setChild(row);
            QAccessible::updateAccessibility(&event);
        });
    }

    ~DropDownAccessible() override
    {
        // Registered interfaces belong to Qt's registry, so they are removed there by id rather
        // than deleted directly.
        for (QAccessible::Id id : std::as_const(ids_))
            QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            // The caption, as the reader announces it from the labelled-by
            // relation; a name of its own comes first.
            if (const QString own = list()->accessibleName(); !own.isEmpty())
                return own;
            // Relations include a label whose buddy is this combo box. Without one, Qt's own
            // answer for the name is used.
            const auto labels = relations(QAccessible::Label);
            return labels.isEmpty() ? QAccessibleWidget::text(t) : labels.first().first->text(QAccessible::Name);
        }
        case QAccessible::Value:
            return list()->currentText();
        case QAccessible::Description: {
            // What the choice computes, read with it.
            QStringList parts{list()->accessibleDescription()};
            if (const QLabel* readout = readoutOf(list()))
                parts.append(spokenReadout(readout));
            // Empty parts go before joining, so a combo box with no description of its own yields
            // just the readout, with no leading ". ".
            parts.removeAll(QString());
            return parts.join(u". "_s);
        }
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expanded = popupShown(list());
        return s;
    }

    int childCount() const override
    {
        return list()->count();
    }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= list()->count())
            return nullptr;
        // Indexing inserts 0 for a row not seen before, and 0 means not yet registered. Later
        // calls return the same object, which indexOfChild() relies on when it compares pointers.
        QAccessible::Id& id = ids_[index];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new ChoiceAccessible(list(), index));
        return QAccessible::accessibleInterface(id);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Searches only the choices made so far. A choice whose row now lies past the end gives
        // -1, although its id is still held.
        for (auto it = ids_.cbegin(); it != ids_.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key() < list()->count() ? it.key() : -1;
        return -1;
    }

    QAccessibleInterface* childAt(int, int) const override
    {
        return nullptr;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name == showMenuAction())
            list()->showPopup();
        else
            QAccessibleWidget::doAction(name);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters with several base classes: each base sits at its own address within the
        // object, and a void pointer can't be adjusted afterwards.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
        if (type == QAccessible::SelectionInterface)
            return static_cast<QAccessibleSelectionInterface*>(this);
#endif
        return QAccessibleWidget::interface_cast(type);
    }

    // The value as read-only text: what a reader falls back to when it
    // finds no selected item.
    void selection(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override
    {
        return 0;
    }
    void addSelection(int, int) override
    {
    }
    void removeSelection(int) override
    {
    }
    void setSelection(int, int, int) override
    {
    }
    int cursorPosition() const override
    {
        return 0;
    }
    void setCursorPosition(int) override
    {
    }
    QString text(int startOffset, int endOffset) const override
    {
        // The end offset is exclusive: for "132.0 V", offsets 0 and 5 give "132.0".
        return list()->currentText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override
    {
        return static_cast<int>(list()->currentText().size());
    }
    QRect characterRect(int) const override
    {
        return {};
    }
    int offsetAtPoint(const QPoint&) const override
    {
        return -1;
    }
    void scrollToSubstring(int, int) override
    {
    }
    // Reports the whole text as one run without attributes.
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    int selectedItemCount() const override
    {
        return list()->currentIndex() >= 0 ? 1 : 0;
    }
    QList<QAccessibleInterface*> selectedItems() const override
    {
        // With nothing chosen the index is -1, for which child() returns null, so the list comes
        // back empty.
        QAccessibleInterface* chosen = child(list()->currentIndex());
        return chosen ? QList<QAccessibleInterface*>{chosen} : QList<QAccessibleInterface*>{};
    }
    bool isSelected(QAccessibleInterface* childItem) const override
    {
        return childItem && indexOfChild(childItem) == list()->currentIndex();
    }
    bool select(QAccessibleInterface* childItem) override
    {
        // An item that is not one of this list's current choices gives -1 and is refused.
        const int row = indexOfChild(childItem);
        if (row < 0)
            return false;
        // A change made here emits currentIndexChanged, so the constructor's handler also tells
        // the reader if the combo box has the focus.
        list()->setCurrentIndex(row);
        return true;
    }
    bool unselect(QAccessibleInterface*) override
    {
        return false;
    }
    bool selectAll() override
    {
        return false;
    }
    bool clear() override
    {
        return false;
    }
#endif

private:
    QComboBox* list() const
    {
        return static_cast<QComboBox*>(widget());
    }

    // Row to registered id, mutable because child() fills it from const queries. Entries outlive
    // their rows: a list cut from five choices to three keeps ids for rows 3 and 4 if they were
    // made, until the destructor.
    mutable QHash<int, QAccessible::Id> ids_;
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    // Qt tries the class names up the inheritance chain, so a subclass can also arrive here as
    // "QComboBox". The name check is what justifies the static_cast below.
    if (className != u"QComboBox"_s || !object || !object->isWidgetType())
        return nullptr;
    auto* list = static_cast<QComboBox*>(object);
    // Null leaves an editable combo box to Qt's own interface. The choice is made when the
    // interface is first requested, and Qt then caches it.
    return list->isEditable() ? nullptr : new DropDownAccessible(list);
}

} // namespace

void installDropDownAccessibility()
{
    // The static's initialiser runs once, so further calls do nothing.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}
