#pragma once

// Comma-separated values as RFC 4180 has them, the form every spreadsheet
// reads and writes.

#include <string>
#include <string_view>
#include <vector>

// One field, quoted when it holds a comma, a quote or a line break.
std::string csvField(std::string_view text);

// Records end in CRLF.
inline constexpr std::string_view kCsvLineEnd = "\r\n";

struct CsvRecord {
    int row = 0; // 1 for the first record, as a spreadsheet counts
    std::vector<std::string> fields;
};

// The records of `text`. Lines may end in CRLF, LF or CR; a leading UTF-8
// byte order mark is skipped, and so are records whose fields are all empty
// (what a spreadsheet leaves after the last row). A malformed record throws a
// CliError naming `source` and its row.
std::vector<CsvRecord> parseCsv(std::string_view text, const std::string& source);
