#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue.h"
#include "configuration.h"
#include "pagecontrols.h"

class QAbstractButton;
class QComboBox;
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
    const PageControl* shown;
    BindingKind kind;
    QComboBox* list = nullptr;         // DropDown
    QAbstractButton* button = nullptr; // CheckBox, RadioPair (first), OwnButton
    QAbstractButton* second = nullptr; // RadioPair
    // Until its page is built, the value the control would give back: the
    // selected index (-1 for none) or 0 and 1 for a flag.
    int held = -1;

    bool waiting() const { return !list && !button; }
};

// The controls of the settings pages bound to the record, one row per
// setting, found by the names of pagecontrols.h, in the order in which the
// record is written to the controls. Both directions walk it. A page is
// built when it is first shown; until then its rows hold what its controls
// would show and give back, so the record goes through the table alone,
// whichever pages exist.
class BindingTable {
public:
    // Binds the controls `window` has already.
    BindingTable(Configuration& config, QWidget& window);
    ~BindingTable();

    // Binds the rows whose controls `page` holds: the drop-downs get their
    // items, and every control the value its row held. The window calls it
    // for each page it builds.
    void bindControlsIn(QWidget& page);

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
    void show(Binding& row, int value);

    Configuration& config_;
    std::vector<Binding> rows_;
};

// Sets a radio button or check box to `checked`, also where an auto-exclusive
// group would ignore unchecking its checked button (so that a pair can show
// neither button checked).
void setButtonChecked(QAbstractButton* button, bool checked);
