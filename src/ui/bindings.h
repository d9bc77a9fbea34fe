#pragma once

#include <cstdint>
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
    BindingKind kind;
    QComboBox* list = nullptr;         // DropDown
    QAbstractButton* button = nullptr; // CheckBox, RadioPair (first), OwnButton
    QAbstractButton* second = nullptr; // RadioPair
};

// The controls of the settings pages bound to the record, one row per
// setting, found by the names of pagecontrols.h, in the order in which the
// record is written to the controls. Both directions walk it.
class BindingTable {
public:
    BindingTable(Configuration& config, QWidget& window);

    // Gives every drop-down its items, with none selected.
    void fillChoiceLists() const;

    // Record into the controls. Program changes of a selection run no handler;
    // a change of VerCB's state runs its handler as a click would.
    void VarToObj() const;
    // Controls into the record; the controls are left as they are.
    void ObjToVar() const;

    const std::vector<Binding>& rows() const { return rows_; }
    // The drop-down bound to `setting`; every index setting has one.
    QComboBox* listFor(SettingId setting) const;

private:
    Configuration& config_;
    std::vector<Binding> rows_;
};

// Sets a radio button or check box to `checked`, also where an auto-exclusive
// group would ignore unchecking its checked button (so that a pair can show
// neither button checked).
void setButtonChecked(QAbstractButton* button, bool checked);
