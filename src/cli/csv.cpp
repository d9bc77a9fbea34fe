#include "csv.h"

#include <algorithm>
#include <utility>

#include "commands.h"

std::string csvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (const char ch : text) {
        if (ch == '"')
            quoted += '"';
        quoted += ch;
    }
    return quoted + '"';
}

std::vector<CsvRecord> parseCsv(std::string_view text, const std::string& source)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::vector<CsvRecord> records;
    CsvRecord record{.row = 1, .fields = {}};
    std::string field;
    std::size_t i = 0;
    auto fail = [&](const std::string& why) {
        throw CliError(source + " row " + std::to_string(record.row) + ": " + why);
    };
    auto endRecord = [&] {
        record.fields.push_back(std::move(field));
        field.clear();
        if (std::any_of(record.fields.begin(), record.fields.end(), [](const std::string& f) { return !f.empty(); }))
            records.push_back(std::move(record));
        record.fields.clear();
        ++record.row;
    };
    auto skipLineEnd = [&] {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        ++i;
    };
    while (i < text.size()) {
        if (text[i] == '"') {
            for (++i;; ++i) {
                if (i >= text.size())
                    fail("a quoted field is not closed");
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i];
            }
            if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n')
                fail("text after the closing quote of a field");
        } else {
            const std::size_t end = std::min(text.find_first_of(",\r\n", i), text.size());
            const std::string_view plain = text.substr(i, end - i);
            if (plain.find('"') != std::string_view::npos)
                fail("a quote inside a field that does not start with one");
            field.append(plain);
            i = end;
        }
        if (i >= text.size())
            break;
        if (text[i] == ',') {
            record.fields.push_back(std::move(field));
            field.clear();
            ++i;
            // A comma at the very end still opens one last, empty field.
            if (i == text.size())
                break;
        } else {
            skipLineEnd();
            endRecord();
        }
    }
    if (!field.empty() || !record.fields.empty())
        endRecord();
    return records;
}
