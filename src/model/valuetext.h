#pragma once

// Settings as text: a value as om7tool shows it and takes it back, and the
// checks that an index is an item of its list. An index is its item's text
// when it is the first item with that text, otherwise #N; a Boolean is true
// or false. om7tool and the web page share these.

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

// 'TEXT' for a message, cut at 64 characters with "…" (a name or value from
// outside may be any length), its control characters spelled out as
// shownName has them.
std::string inQuotes(std::string_view text);

// A name from outside (a path, a line of a list) as messages show it: each
// control character spelled out (\r, \n, \t, \x1B), so that a stray CR
// from a list saved on Windows shows on a terminal.
std::string shownName(std::string_view name);

// Names longer than this are no setting's; messages show as much of a text.
inline constexpr std::size_t kLongestShownName = 64;

// The first `count` characters of `text`, cut at a character's start
// (counted in UTF-8).
std::string_view firstCharacters(std::string_view text, std::size_t count);

// ASCII letters in lower case, for names and words typed in any case.
std::string asciiLower(std::string_view text);

// Whether two values of `setting` are the same setting (any non-zero byte is true).
bool sameValue(const Setting& setting, const Configuration& a, const Configuration& b);

// "PTIndex 600 is outside its list (0..511)" when the index setting's value
// in `config` is no item of its list, else "".
std::string outsideListText(const Setting& setting, const Configuration& config);

// The first of the indexes an alarm's trip and reset labels read (both
// alarms, in the order they are read) that is outside its list, as
// outsideListText words it; "" when every one is in its list.
std::string alarmInputOutsideListText(const Configuration& config);
