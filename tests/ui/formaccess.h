#pragma once

// The one way into the main window besides its controls: its record, its
// switch banks and its file name as they stand, and the plain steps that
// push the record to the pages and back, for checks the controls cannot
// reach (a record no page can show, a label refresh's outcome). Commands
// are run through the window's menu and controls, never from here.
#include <QString>

#include "bindings.h"
#include "configuration.h"
#include "switchbank.h"
#include "xrom7km.h"

class TMainFormTestAccess {
public:
    explicit TMainFormTestAccess(TMainForm& form) : form_(form) {}

    Configuration& config() const { return form_.Config; }
    const QString& fileName() const { return form_.FileName; }
    const SwitchBank& switches() const { return form_.Switches; }
    const SwitchBank& shownSwitches() const { return form_.ShownSwitches; }
    const BindingTable& bindings() const { return *form_.bindings_; }

    // Every page built and its drop-downs filled, as after the user has
    // looked at each page; until then only the first page is.
    void buildEveryPage() const { form_.buildEveryPage(); }
    bool pageBuilt(int index) const { return form_.built_.at(static_cast<std::size_t>(index)); }
    void VarToObj() const { form_.VarToObj(); }
    void ObjToVar() const { form_.ObjToVar(); }
    bool LineACCBChange() const { return form_.LineACCBChange(); }

private:
    TMainForm& form_;
};

inline TMainFormTestAccess seam(TMainForm& form)
{
    return TMainFormTestAccess(form);
}
