#pragma once

// Settings by name as om7tool takes them; the values as text are the core's
// (valuetext.h).

#include <initializer_list>
#include <string_view>

#include "catalogue.h"
#include "valuetext.h"

// The setting of that name, or a CliError naming the closest names (among
// the settings and `otherNames`, such as a table's "file" column).
const Setting& settingNamed(std::string_view name, std::initializer_list<std::string_view> otherNames = {});
