#pragma once

#include <string>
#include <string_view>

#include "switchbank.h"

// The switch words as text, as a technician reads them off a meter or copies
// them from om7tool: the window's paste and copy and the web page's typed
// words take and give this.

// The sixteen words as om7tool encode prints them: lower-case hex, two
// digits at least, position 0 first, one space between ("00 07 00 ...").
std::string formatSwitchWords(const SwitchBank& bank);

// The value of one hex digit, either case; -1 for any other character.
int hexDigit(char ch);

// Reads 15 words (positions 1 to F) or 16 (position 0 first, as
// formatSwitchWords writes them), separated by blanks, commas or line ends.
// A word is one or two hex digits, or eight 0/1 digits for switches 1 to 8
// in that order (as the sheet lists them: "10000000" is switch 1 ON). With
// 15 words position 0 is 0. Throws std::invalid_argument with the reason.
SwitchBank parseSwitchWords(std::string_view text);
