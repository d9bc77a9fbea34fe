/*
 * Turns one setting's value into text and back, and finds a setting by its name. The text and #N
 * forms both rest on one table, built on first use, that knows which index of a list is the first
 * with its text; so what valueText writes, setValueText can read back to the same index. Bad value
 * text comes back as a message for the caller to place, while an unknown name throws a CliError
 * with the nearest names by edit distance.
 */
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

// Per list: the first index of every text, and whether an index is the first
// of its text; built once, since a table may hold thousands of values. The
// texts are the lists' own (static), not copies: every command that shows
// values builds this, and copying 1,700 texts was a third of show's work.
struct ListTexts {
    std::unordered_map<std::string_view, int> firstIndex;
    std::vector<bool> isFirst;
};

const ListTexts& textsOf(ChoiceList list)
{
    static const std::array<ListTexts, kChoiceListCount> all = [] {
        std::array<ListTexts, kChoiceListCount> lists;
        for (int l = 0; l < kChoiceListCount; ++l) {
            const auto& items = choiceItems(static_cast<ChoiceList>(l));
            ListTexts& texts = lists[static_cast<std::size_t>(l)];
            texts.isFirst.resize(items.size());
            texts.firstIndex.reserve(items.size());
            // emplace leaves an existing key alone, so the lowest index wins: items A, B, A give A
            // index 0 and isFirst true, true, false.
            for (std::size_t i = 0; i < items.size(); ++i)
                texts.isFirst[i] = texts.firstIndex.emplace(items[i], static_cast<int>(i)).second;
        }
        return lists;
    }();
    return all[static_cast<std::size_t>(list)];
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
    // tolower is undefined for a negative char, hence the cast through unsigned char for bytes
    // above 127.
    for (char& ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return lower;
}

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
// alarm, "OverIndex") is as close as can be.
std::size_t distance(const std::string& name, const std::string& candidate)
{
    if (candidate.find(name) != std::string::npos)
        return 0;
    std::size_t best = editDistance(name, candidate);
    // The part after the dot is scored alone too: "overindx" is 1 away from "alarm1.overindex",
    // not 8.
    if (const std::size_t dot = candidate.find('.'); dot != std::string::npos)
        best = std::min(best, editDistance(name, std::string_view(candidate).substr(dot + 1)));
    return best;
}

// Names longer than this are no setting's, and are not scored: the cost of
// edit distance grows with the square of the length.
constexpr std::size_t kLongestShownName = 64;

} // namespace

std::string inQuotes(std::string_view text)
{
    // Cut at a character's start, counted in UTF-8.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted, so a cut never
        // splits one. Exactly 64 characters pass whole; the start of a 65th triggers the cut.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (characters++ == kLongestShownName)
            return "'" + std::string(text.substr(0, i)) + "\u2026'";
    }
    return "'" + std::string(text) + "'";
}

std::string valueText(const Setting& setting, const Configuration& config)
{
    if (!setting.list)
        return setting.flagIn(config) ? "true" : "false";
    const int index = setting.indexIn(config);
    const ListTexts& texts = textsOf(*setting.list);
    // The range test must come first, as it guards the vector access; an index outside the list is
    // shown as #N too.
    if (index >= 0 && index < static_cast<int>(texts.isFirst.size()) && texts.isFirst[static_cast<std::size_t>(index)])
        return setting.textIn(config);
    return "#" + std::to_string(index);
}

// On failure config is left as it was.
std::string setValueText(const Setting& setting, std::string_view text, Configuration& config)
{
    if (!setting.list) {
        const std::string lower = toLower(text);
        if (lower != "true" && lower != "false")
            return inQuotes(text) + " is not true or false";
        setting.flagIn(config) = lower == "true" ? 1 : 0;
        return {};
    }
    const ListTexts& texts = textsOf(*setting.list);
    const int count = static_cast<int>(texts.isFirst.size());
    // Item texts match exactly, case included, and go before #N, so an item whose own text starts
    // with # can still be chosen.
    if (const auto found = texts.firstIndex.find(text); found != texts.firstIndex.end()) {
        setting.indexIn(config) = static_cast<std::int16_t>(found->second);
        return {};
    }
    if (text.size() > 1 && text[0] == '#') {
        long long number = 0;
        const char* last = text.data() + text.size();
        const auto [end, error] = std::from_chars(text.data() + 1, last, number);
        // The number must use up the whole text: "#12x" falls through to the last message, while
        // "#-1" parses and fails the range test.
        if (error == std::errc{} && end == last) {
            if (number < 0 || number >= count)
                return inQuotes(text) + " is outside the list (#0 to #" + std::to_string(count - 1) + ")";
            setting.indexIn(config) = static_cast<std::int16_t>(number);
            return {};
        }
        // Too many digits for a long long, so number was never set.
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
    if (name.size() > kLongestShownName)
        throw CliError("unknown setting " + inQuotes(name));
    const std::string lower = toLower(name);
    std::vector<std::pair<std::size_t, std::string>> scored;
    for (const Setting& s : settings())
        scored.emplace_back(distance(lower, toLower(s.name)), std::string(s.name));
    for (const std::string_view other : otherNames)
        scored.emplace_back(distance(lower, toLower(other)), std::string(other));
    // Stable, so ties keep the order of settings(), with otherNames last.
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string closest;
    // Only names tied with the best score are listed, three at most.
    for (std::size_t i = 0; i < scored.size() && i < 3 && scored[i].first == scored[0].first; ++i)
        closest += (i ? ", " : "") + scored[i].second;
    throw CliError("unknown setting " + inQuotes(name) + " (closest: " + closest + ")");
}

bool sameValue(const Setting& setting, const Configuration& a, const Configuration& b)
{
    if (!setting.list)
        return (setting.flagIn(a) != 0) == (setting.flagIn(b) != 0);
    // Indices are compared, not texts: two items with the same text still differ.
    return setting.indexIn(a) == setting.indexIn(b);
}
