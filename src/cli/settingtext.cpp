#include "settingtext.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands.h"

namespace {

// Whether item `index` of `list` is the first with its text (a later one
// is shown as #N). Found by looking back along the list, once per item
// asked for: building a map of every list's texts was most of what show cost,
// and a table of many files asks again and again for the same few items.
bool firstOfItsText(ChoiceList list, int index)
{
    static std::array<std::vector<signed char>, kChoiceListCount> known; // 0 not yet known, 1 first, -1 not
    const auto& items = choiceItems(list);
    std::vector<signed char>& states = known[static_cast<std::size_t>(list)];
    if (states.empty())
        states.resize(items.size());
    signed char& state = states[static_cast<std::size_t>(index)];
    if (state == 0) {
        const std::string& text = items[static_cast<std::size_t>(index)];
        state = std::find(items.begin(), items.begin() + index, text) == items.begin() + index ? 1 : -1;
    }
    return state > 0;
}

// The first index of every text of one list, made when a value of that
// list is first read from text.
const std::unordered_map<std::string_view, int>& firstIndexes(ChoiceList list)
{
    static std::array<std::unordered_map<std::string_view, int>, kChoiceListCount> all;
    auto& firstIndex = all[static_cast<std::size_t>(list)];
    if (firstIndex.empty()) {
        const auto& items = choiceItems(list);
        firstIndex.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            firstIndex.emplace(items[i], static_cast<int>(i));
    }
    return firstIndex;
}

std::string listSummary(ChoiceList list)
{
    const auto& items = choiceItems(list);
    std::string text = "(" + std::to_string(items.size()) + " items: ";
    for (std::size_t i = 0; i < 4 && i < items.size(); ++i)
        text += "\"" + items[i] + "\", ";
    return text + "...)";
}

std::string toLower(std::string_view text)
{
    std::string lower(text);
    for (char& ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return lower;
}

std::size_t editDistance(std::string_view a, std::string_view b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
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

// Names longer than this are no setting's; messages show as much of a text.
constexpr std::size_t kLongestShownName = 64;

// The first `count` characters of `text`, cut at a character's start
// (counted in UTF-8).
std::string_view firstCharacters(std::string_view text, std::size_t count)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (characters++ == count)
            return text.substr(0, i);
    }
    return text;
}

} // namespace

std::string inQuotes(std::string_view text)
{
    const std::string_view shown = firstCharacters(text, kLongestShownName);
    return "'" + shownName(shown) + (shown.size() < text.size() ? "\u2026'" : "'");
}

std::string valueText(const Setting& setting, const Configuration& config)
{
    if (!setting.list)
        return setting.flagIn(config) ? "true" : "false";
    const int index = setting.indexIn(config);
    if (index >= 0 && index < choiceCount(*setting.list) && firstOfItsText(*setting.list, index))
        return choiceItems(*setting.list)[static_cast<std::size_t>(index)];
    return "#" + std::to_string(index);
}

std::string setValueText(const Setting& setting, std::string_view text, Configuration& config)
{
    if (!setting.list) {
        const std::string lower = toLower(text);
        if (lower != "true" && lower != "false")
            return inQuotes(text) + " is not true or false";
        setting.flagIn(config) = lower == "true" ? 1 : 0;
        return {};
    }
    const int count = choiceCount(*setting.list);
    const auto& firstIndex = firstIndexes(*setting.list);
    if (const auto found = firstIndex.find(text); found != firstIndex.end()) {
        setting.indexIn(config) = static_cast<std::int16_t>(found->second);
        return {};
    }
    if (text.size() > 1 && text[0] == '#') {
        long long number = 0;
        const char* last = text.data() + text.size();
        const auto [end, error] = std::from_chars(text.data() + 1, last, number);
        if (error == std::errc{} && end == last) {
            if (number < 0 || number >= count)
                return inQuotes(text) + " is outside the list (#0 to #" + std::to_string(count - 1) + ")";
            setting.indexIn(config) = static_cast<std::int16_t>(number);
            return {};
        }
        if (error == std::errc::result_out_of_range)
            return inQuotes(text) + " is outside the list (#0 to #" + std::to_string(count - 1) + ")";
    }
    return inQuotes(text) + " is no item of the list " + listSummary(*setting.list);
}

const Setting& settingNamed(std::string_view name, std::initializer_list<std::string_view> otherNames)
{
    if (const Setting* s = findSetting(name))
        return *s;
    if (name.empty())
        throw CliError("a setting name is missing");
    // A long name is scored by its first characters: no setting's name is
    // longer, and the cost of edit distance grows with the square.
    const std::string lower = toLower(firstCharacters(name, kLongestShownName));
    std::vector<std::pair<std::size_t, std::string>> scored;
    for (const Setting& s : settings())
        scored.emplace_back(distance(lower, toLower(s.name)), std::string(s.name));
    for (const std::string_view other : otherNames)
        scored.emplace_back(distance(lower, toLower(other)), std::string(other));
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string closest;
    for (std::size_t i = 0; i < scored.size() && i < 3 && scored[i].first == scored[0].first; ++i)
        closest += (i ? ", " : "") + scored[i].second;
    throw CliError("unknown setting " + inQuotes(name) + " (closest: " + closest + ")");
}

bool sameValue(const Setting& setting, const Configuration& a, const Configuration& b)
{
    if (!setting.list)
        return (setting.flagIn(a) != 0) == (setting.flagIn(b) != 0);
    return setting.indexIn(a) == setting.indexIn(b);
}
