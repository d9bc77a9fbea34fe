#include "settingtext.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "commands.h"

namespace {

// Levenshtein distance in a single row: before step i, row[j] is the cost of turning the first i-1
// characters of a into the first j of b. From "ab" to "b" the row goes 0 1, then 1 1, then 2 1, so
// the result is 1.
std::size_t editDistance(std::string_view a, std::string_view b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The old row[j] is the diagonal of the next column, so it must be saved before it is
            // overwritten.
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// Case aside; a part of a name ("LineAC", or an alarm's field without its
// alarm, "OverIndex") is as close as can be, and so is a name followed by
// more ("Hz50Setting", a cell run on past its name).
std::size_t distance(const std::string& name, const std::string& candidate)
{
    const std::size_t dot = candidate.find('.');
    const std::string_view field =
        dot == std::string::npos ? std::string_view() : std::string_view(candidate).substr(dot + 1);
    if (candidate.find(name) != std::string::npos || name.starts_with(candidate) ||
        (!field.empty() && name.starts_with(field)))
        return 0;
    std::size_t best = editDistance(name, candidate);
    if (!field.empty())
        best = std::min(best, editDistance(name, field));
    return best;
}

} // namespace

const Setting& settingNamed(std::string_view name, std::initializer_list<std::string_view> otherNames)
{
    if (const Setting* s = findSetting(name))
        return *s;
    if (name.empty())
        throw CliError("a setting name is missing");
    // A long name is scored by its first characters: no setting's name is
    // longer, and the cost of edit distance grows with the square.
    const std::string lower = asciiLower(firstCharacters(name, kLongestShownName));
    std::vector<std::pair<std::size_t, std::string>> scored;
    for (const Setting& s : settings())
        scored.emplace_back(distance(lower, asciiLower(s.name)), std::string(s.name));
    for (const std::string_view other : otherNames)
        scored.emplace_back(distance(lower, asciiLower(other)), std::string(other));
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string closest;
    for (std::size_t i = 0; i < scored.size() && i < 3 && scored[i].first == scored[0].first; ++i)
        closest += (i ? ", " : "") + scored[i].second;
    throw CliError("unknown setting " + inQuotes(name) + " (closest: " + closest + ")");
}
