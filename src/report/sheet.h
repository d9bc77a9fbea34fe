#pragma once

#include <array>
#include <string>
#include <vector>

#include "configuration.h"
#include "switchbank.h"
#include "tripreset.h"

// The six trip/reset label texts the sheet prints, Alarm1's first. The window
// hands over what its labels show.
using SheetLabels = std::array<TripResetLabels, 2>;

// The labels as a program without controls computes them from the record.
// Throws std::runtime_error naming the alarm when its labels cannot be
// computed (an index outside its list).
SheetLabels sheetLabelsFor(const Configuration& config);

inline const std::string kFormFeedLine = "\f";

// The whole switch-setting sheet, line by line: page 1 from `switches`
// (positions 1 to 15, bits 0 to 7), pages 2 and 3 from the record's settings
// (each index as its item's text, empty outside its list) and `labels`. Each
// of the three pages ends with a form-feed line.
std::vector<std::string> BuildSheet(const SwitchBank& switches, const Configuration& config, const SheetLabels& labels);

// The sheet the window prints right after opening a file that holds
// `config`: built from the record as the pages leave it (throughThePages),
// its switches and its labels. Throws as sheetLabelsFor does.
std::vector<std::string> sheetAfterOpening(const Configuration& config);
// The same sheet appended to `text`, each line followed by a line end: the
// text om7tool sheet prints, made without a string a line.
void appendSheetTextAfterOpening(std::string& text, const Configuration& config);
