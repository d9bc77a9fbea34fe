#pragma once

#include "configuration.h"
#include "sheet.h"

namespace Ui {
class TMainForm;
}

// What the setting-value pages of the sheet print, as the settings pages
// show it now: each drop-down's selected text (empty with no selection), the
// six trip/reset label texts, and `config` for everything else.
SheetSources SheetSourcesFromPages(const Ui::TMainForm& ui, const Configuration& config);
