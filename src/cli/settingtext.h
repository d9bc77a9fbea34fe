#pragma once

// Settings as text: every setting by its record name, a value as om7tool
// shows it and takes it back. An index is its item's text when it is the
// first item with that text, otherwise #N; a Boolean is true or false.

#include <initializer_list>
#include <string>
#include <string_view>

#include "catalogue.h"
#include "configuration.h"

// The value of `setting` in `config` as show, table and diff write it.
std::string valueText(const Setting& setting, const Configuration& config);

// Sets `setting` in `config` from `text` as show writes it; Booleans also as
// a spreadsheet writes them (TRUE, FALSE). Returns the reason when `text` is
// no such value ("'999' is no item of the list (16 items: ...)"), else "".
std::string setValueText(const Setting& setting, std::string_view text, Configuration& config);

// The setting of that name, or a CliError naming the closest names (among
// the settings and `otherNames`, such as a table's "file" column).
const Setting& settingNamed(std::string_view name, std::initializer_list<std::string_view> otherNames = {});

// 'TEXT' for a message, cut at 64 characters with "…" (a name or value from
// outside may be any length), its control characters spelled out as
// shownName has them.
std::string inQuotes(std::string_view text);

// Whether two values of `setting` are the same setting (any non-zero byte is true).
bool sameValue(const Setting& setting, const Configuration& a, const Configuration& b);
