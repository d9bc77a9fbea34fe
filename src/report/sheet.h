#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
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
// Text made line by line into a buffer of its own: room for the next lines
// is made ahead (and never filled with zeros), so a line costs a few copies.
class SheetText {
public:
    std::string_view text() const { return {data_.get(), size_}; }
    void clear() { size_ = 0; }
    void cut(std::size_t size) { size_ = std::min(size, size_); }
    // At least `size` bytes free after the text; write there, then end().
    char* room(std::size_t size);
    void end(const char* at) { size_ = static_cast<std::size_t>(at - data_.get()); }
    std::size_t left() const { return capacity_ - size_; }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The same sheet appended to `text`, each line followed by a line end: the
// text om7tool sheet prints.
void appendSheetTextAfterOpening(SheetText& text, const Configuration& config);
