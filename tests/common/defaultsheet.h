#pragma once

#include <string>
#include <vector>

#include "configuration.h"
#include "sheet.h"
#include "switchbank.h"

// The sheet of a new configuration, as the window and om7tool print it.
inline std::vector<std::string> defaultSheet()
{
    Configuration c;
    LoadDefaults(c);
    return BuildSheet(SetSwitches(c), c, sheetLabelsFor(c));
}
