/*
 * Quotes fields for output and splits comma-separated input into records. The reader works on a
 * window of unread bytes between at_ and end_: next() consumes it, peek() looks at its first byte
 * and calls refill() once it is empty. With a descriptor the window lies in buffer_; with text it
 * covers the caller's characters and cannot be refilled. Because a refill moves the window,
 * pointers into it must not be kept across a peek().
 */
#include "csv.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <unistd.h>

#include "commands.h"
#include "safepath.h"

std::string csvField(std::string_view text)
{
    std::string field;
    appendCsvField(field, text);
    return field;
}

// Text without special characters is appended unchanged, and an empty field adds nothing.
// Otherwise the field is wrapped in quotes and each inner quote doubled: a"b becomes "a""b".
void appendCsvField(std::string& out, std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(text);
        return;
    }
    out += '"';
    for (const char ch : text) {
        if (ch == '"')
            out += '"';
        out += ch;
    }
    out += '"';
}

// The window starts out empty, so the first read happens in next(). The descriptor is not closed
// by the reader and remains the caller's to close.
CsvReader::CsvReader(int fd, std::string source, std::size_t limit)
    : fd_(fd),
      source_(std::move(source)),
      limit_(limit),
      buffer_(1 << 16)
{
}

// The text is not copied, so it must outlive the reader. fd_ stays -1, which makes refill() report
// the end.
CsvReader::CsvReader(std::string_view text, std::string source)
    : source_(std::move(source)),
      at_(text.data()),
      end_(text.data() + text.size())
{
}

// row_ moves on only when a record is finished, so it still names the record being parsed. It
// counts records, not lines: a line break inside quotes does not advance it.
void CsvReader::fail(const std::string& why) const
{
    throw CliError(source_ + " row " + std::to_string(row_) + ": " + why);
}

// Keeps the bytes not taken yet; false at the end of the input.
bool CsvReader::refill()
{
    if (fd_ < 0)
        return false;
    const std::size_t kept = static_cast<std::size_t>(end_ - at_);
    // The kept bytes can overlap their new place at the front, hence memmove. Callers keep fewer
    // than three bytes, which leaves room to read; with a full buffer, read would return 0 and
    // pass for the end of the input.
    if (kept > 0)
        std::memmove(buffer_.data(), at_, kept);
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_.data() + kept, buffer_.size() - kept);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw CliError("cannot read " + source_ + ": " + causeOf(errno));
        // The total runs over all reads, and an input of exactly limit_ bytes still passes.
        total_ += static_cast<std::size_t>(n);
        if (total_ > limit_)
            throw CliError("cannot read " + source_ + ": larger than " + std::to_string(limit_ >> 20) + " MB");
        at_ = buffer_.data();
        end_ = at_ + kept + n;
        return n > 0;
    }
}

int CsvReader::peek()
{
    if (at_ == end_ && !refill())
        return -1;
    // Without the cast, a byte of 0xFF could come out as -1 and be taken for the end.
    return static_cast<unsigned char>(*at_);
}

bool CsvReader::next(CsvRecord& record)
{
    if (!started_) {
        started_ = true;
        // A pipe may deliver fewer than three bytes at a time, so this reads on until a byte order
        // mark could be complete or the input ends.
        while (end_ - at_ < 3 && refill()) {
        }
        if (std::string_view(at_, static_cast<std::size_t>(end_ - at_)).starts_with("\xEF\xBB\xBF"))
            at_ += 3;
    }
    // The record's strings are filled again in place: a table's rows mostly
    // have as many fields as the one before, each in room it already has.
    std::vector<std::string>& fields = record.fields;
    std::size_t count = 0;
    // Adding a string may reallocate the vector, so a reference from an earlier call must not be
    // used after the next one.
    auto nextField = [&]() -> std::string& {
        if (count == fields.size())
            fields.emplace_back();
        std::string& field = fields[count++];
        field.clear();
        return field;
    };
    auto finish = [&] {
        // Drops strings left from a longer record before: after five fields, a record of three
        // keeps three. The row is counted even when the result is false for a record of empty
        // fields.
        fields.resize(count);
        ++row_;
        return std::any_of(fields.begin(), fields.end(), [](const std::string& f) { return !f.empty(); });
    };
    for (;;) {
        record.row = row_;
        count = 0;
        for (;;) {
            std::string& field = nextField();
            if (peek() == '"') {
                ++at_;
                for (;;) {
                    if (peek() < 0)
                        fail("a quoted field is not closed");
                    // Inside quotes, commas and line breaks are data, so only the next quote
                    // matters. If the window has none, all of it is copied and peek() fetches
                    // more.
                    const char* quote =
                        static_cast<const char*>(std::memchr(at_, '"', static_cast<std::size_t>(end_ - at_)));
                    if (!quote) {
                        field.append(at_, static_cast<std::size_t>(end_ - at_));
                        at_ = end_;
                        continue;
                    }
                    field.append(at_, static_cast<std::size_t>(quote - at_));
                    at_ = quote + 1;
                    // A second quote stands for one literal quote; anything else means the first
                    // one closed the field. Going through peek() also handles a pair split between
                    // two reads.
                    if (peek() != '"')
                        break;
                    field += '"';
                    ++at_;
                }
                if (const int c = peek(); c >= 0 && c != ',' && c != '\r' && c != '\n')
                    fail("text after the closing quote of a field");
            } else {
                // Goes round again only when the window ran out before a separator, so a field may
                // span several reads.
                while (peek() >= 0) {
                    const char* stop = at_;
                    while (stop < end_ && *stop != ',' && *stop != '\r' && *stop != '\n' && *stop != '"')
                        ++stop;
                    if (stop < end_ && *stop == '"')
                        fail("a quote inside a field that does not start with one");
                    field.append(at_, static_cast<std::size_t>(stop - at_));
                    at_ = stop;
                    if (stop < end_)
                        break;
                }
            }
            const int c = peek();
            if (c < 0) {
                // Nothing follows the last line end, so there is no further record. A last line
                // without a line end goes on to finish() instead.
                if (field.empty() && count == 1) {
                    fields.clear();
                    return false;
                }
                return finish();
            }
            ++at_;
            if (c == ',') {
                // A comma at the very end still opens one last, empty field.
                if (peek() < 0) {
                    nextField();
                    return finish();
                }
                continue;
            }
            // CRLF counts as one line end; without this, the LF would be counted as an extra empty
            // row.
            if (c == '\r' && peek() == '\n')
                ++at_;
            if (finish())
                return true;
            break; // a record of empty fields: what a spreadsheet leaves
        }
    }
}

std::vector<CsvRecord> parseCsv(std::string_view text, const std::string& source)
{
    CsvReader reader(text, source);
    std::vector<CsvRecord> records;
    // next() sets the row and refills the fields on each pass, so the moved-from record can be
    // used again.
    for (CsvRecord record; reader.next(record);)
        records.push_back(std::move(record));
    return records;
}
