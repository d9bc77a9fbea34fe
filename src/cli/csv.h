#pragma once

// Comma-separated values as RFC 4180 has them, the form every spreadsheet
// reads and writes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One field, quoted when it holds a comma, a quote or a line break.
std::string csvField(std::string_view text);
void appendCsvField(std::string& out, std::string_view text);

// Records end in CRLF.
inline constexpr std::string_view kCsvLineEnd = "\r\n";

struct CsvRecord {
    int row = 0; // 1 for the first record, as a spreadsheet counts
    std::vector<std::string> fields;
};

// Reads records one at a time, from a descriptor or from text, so that a
// table of any length costs the memory of one record. Records are as
// parseCsv has them.
class CsvReader {
public:
    // At most `limit` bytes are read from `fd`; `source` names it in errors.
    CsvReader(int fd, std::string source, std::size_t limit);
    CsvReader(std::string_view text, std::string source);

    // The next record; false at the end. Throws a CliError naming the source
    // and row for a malformed record, and for a failed or too long read.
    bool next(CsvRecord& record);
    // The row the next record starts at.
    int row() const { return row_; }

private:
    int peek();
    bool refill();
    [[noreturn]] void fail(const std::string& why) const;

    int fd_ = -1;
    std::string source_;
    std::size_t limit_ = 0;
    std::size_t total_ = 0;
    std::vector<char> buffer_;
    const char* at_ = nullptr;
    const char* end_ = nullptr;
    int row_ = 1;
    bool started_ = false;
};

// The records of `text`. Lines may end in CRLF, LF or CR; a leading UTF-8
// byte order mark is skipped, and so are records whose fields are all empty
// (what a spreadsheet leaves after the last row). A malformed record throws a
// CliError naming `source` and its row.
std::vector<CsvRecord> parseCsv(std::string_view text, const std::string& source);
