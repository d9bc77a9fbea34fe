#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalogue.h"
#include "configuration.h"
#include "pagecontrols.h"

class QAbstractButton;
class QComboBox;
class QObject;
class QTabWidget;
class QWidget;

// How one field of the settings is shown on the pages.
enum class BindingKind {
    DropDown,  // an index: the selected item; no selection reads back as -1
    CheckBox,  // a flag: checked
    RadioPair, // a flag: the first button stands for true, the second is only written
    OwnButton, // a flag with a radio button of its own (the units buttons)
};

struct Binding {
    const Setting* setting; // names the row in messages and tests
    BindingKind kind;
    QComboBox* list = nullptr;         // DropDown
    QAbstractButton* button = nullptr; // CheckBox, RadioPair (first), OwnButton
    QAbstractButton* second = nullptr; // RadioPair
    // DropDown whose items wait for its page to be shown: the selection it
    // stands for meanwhile, as the drop-down would give it.
    bool waiting = false;
    int pending = -1;
};

// The controls of the settings pages bound to the record, one row per
// setting, found by the names of pagecontrols.h, in the order in which the
// record is written to the controls. Both directions walk it.
class BindingTable {
public:
    BindingTable(Configuration& config, QWidget& window);
    ~BindingTable();

    // Gives every drop-down without items its items, with none selected; one
    // still waiting for its page gets the selection it stands for.
    void fillChoiceLists();
    // Gives items at once only to the drop-downs of the notebook's current
    // page, and to those of every other page when it is first shown. From
    // Qt 6.8 on a drop-down with a selection has built its popup list, which
    // for all the pages is a good part of the start-up. Until a page is shown
    // its drop-downs are empty: read the settings through this table.
    void fillChoiceListsAsShown(QTabWidget& notebook);

    // Record into the controls. Program changes of a selection run no handler;
    // a change of VerCB's state runs its handler as a click would.
    void VarToObj();
    // Controls into the record; the controls are left as they are.
    void ObjToVar() const;
    // The text of the item selected for an index setting, empty for none.
    std::string selectedText(SettingId setting) const;

    const std::vector<Binding>& rows() const { return rows_; }
    // The drop-down bound to `setting`; every index setting has one.
    QComboBox* listFor(SettingId setting) const;

private:
    const Binding* rowFor(SettingId setting) const;
    void fill(Binding& row);
    void fillPage(const QObject* page);

    Configuration& config_;
    std::vector<Binding> rows_;
    std::unique_ptr<QObject> pageWatch_; // fills a page's drop-downs at its first showing
};

// Sets a radio button or check box to `checked`, also where an auto-exclusive
// group would ignore unchecking its checked button (so that a pair can show
// neither button checked).
void setButtonChecked(QAbstractButton* button, bool checked);
