#pragma once

#include <cstdint>
#include <vector>

#include "choicelists.h"
#include "configuration.h"

class QAbstractButton;
class QComboBox;

namespace Ui {
class TMainForm;
}

// How one field of the settings is shown on the pages.
enum class BindingKind {
    DropDown,  // an index: the selected item; no selection reads back as -1
    CheckBox,  // a flag: checked
    RadioPair, // a flag: the first button stands for true, the second is only written
    OwnButton, // a flag with a radio button of its own (the units buttons)
};

struct Binding {
    const char* field; // "Alarm1.OverIndex": names the row in messages and tests
    BindingKind kind;
    std::int16_t* index = nullptr;   // DropDown
    std::uint8_t* flag = nullptr;    // every other kind
    QComboBox* list = nullptr;       // DropDown
    ChoiceList choices = ChoiceList::CT; // DropDown: the items of `list`
    QAbstractButton* button = nullptr; // CheckBox, RadioPair (first), OwnButton
    QAbstractButton* second = nullptr; // RadioPair
};

// The one table between the settings record and the controls of the pages,
// in the order in which the record is written to the controls. Both
// directions walk it.
class BindingTable {
public:
    BindingTable(Configuration& config, Ui::TMainForm& ui);

    // Gives every drop-down its items, with none selected.
    void FillChoiceLists() const;

    // Record into the controls. Program changes of a selection run no handler;
    // a change of VerCB's state runs its handler as a click would.
    void VarToObj() const;
    // Controls into the record; the controls are left as they are.
    void ObjToVar() const;

    const std::vector<Binding>& rows() const { return rows_; }

private:
    std::vector<Binding> rows_;
};

// Sets a radio button or check box to `checked`, also where an auto-exclusive
// group would ignore unchecking its checked button (so that a pair can show
// neither button checked).
void SetButtonChecked(QAbstractButton* button, bool checked);
