/*
 * Turns a setting's value into text and back, and words the messages for what does not fit.
 * valueText and setValueText mirror each other: an index whose text already occurs earlier in its
 * list is written as #N, since reading that text back would give the earlier index. Both lean on
 * caches in function statics, filled per list on first use and not refreshed, so a list's items
 * must stay the same while the program runs. Checks and setters answer with a string that is empty
 * when there is nothing to report.
 */
#include "valuetext.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <unordered_map>
#include <vector>

#include "tripreset.h"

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
    // The states start at 0. The index must already be checked against the list, as nothing here
    // does that.
    if (states.empty())
        states.resize(items.size());
    signed char& state = states[static_cast<std::size_t>(index)];
    if (state == 0) {
        const std::string& text = items[static_cast<std::size_t>(index)];
        // The search covers only the items before index, so ending at index means no earlier twin.
        // For A, B, A: index 1 gives 1, while index 2 finds item 0 and gives -1.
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
        // emplace leaves an existing key alone, so of equal texts the lowest index stays. The keys
        // are views into the list's strings, not copies, so those strings must outlive the map.
        for (std::size_t i = 0; i < items.size(); ++i)
            firstIndex.emplace(items[i], static_cast<int>(i));
    }
    return firstIndex;
}

// Whether `text` is `word` (lower case) in any case of ASCII letters.
bool sameWordInAnyCase(std::string_view text, std::string_view word)
{
    if (text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if ((ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch) != word[i])
            return false;
    }
    return true;
}

std::string listSummary(ChoiceList list)
{
    const auto& items = choiceItems(list);
    std::string text = "(" + std::to_string(items.size()) + " items: ";
    for (std::size_t i = 0; i < 4 && i < items.size(); ++i)
        text += "\"" + items[i] + "\", ";
    return text + "...)";
}

} // namespace

std::string asciiLower(std::string_view text)
{
    std::string lower(text);
    // std::tolower is undefined for most negative values, which bytes above 0x7F become where char
    // is signed; hence the step through unsigned char.
    for (char& ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return lower;
}

// The first `count` characters of `text`, cut at a character's start
// (counted in UTF-8).
std::string_view firstCharacters(std::string_view text, std::size_t count)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        // True at the start of the character after the last one wanted. For "aéb" and count 2 that
        // is b at byte 3, so the two bytes of é stay together.
        if (characters++ == count)
            return text.substr(0, i);
    }
    return text;
}

std::string shownName(std::string_view name)
{
    std::string shown;
    shown.reserve(name.size());
    for (const char ch : name) {
        const auto byte = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up pass unchanged, which keeps UTF-8 text whole.
        if (byte >= 0x20 && byte != 0x7F) {
            shown += ch;
            continue;
        }
        static const char* hex = "0123456789ABCDEF";
        switch (ch) {
        case '\r':
            shown += "\\r";
            break;
        case '\n':
            shown += "\\n";
            break;
        case '\t':
            shown += "\\t";
            break;
        default:
            shown += "\\x";
            shown += hex[byte >> 4];
            shown += hex[byte & 15];
        }
    }
    return shown;
}

std::string inQuotes(std::string_view text)
{
    // Cut before spelling out, so no escape is split; the result can therefore be longer than the
    // limit.
    const std::string_view shown = firstCharacters(text, kLongestShownName);
    return "'" + shownName(shown) + (shown.size() < text.size() ? "\u2026'" : "'");
}

std::string valueText(const Setting& setting, const Configuration& config)
{
    if (!setting.list)
        return setting.flagIn(config) ? "true" : "false";
    const int index = setting.indexIn(config);
    // The range test must come first, because firstOfItsText indexes unchecked. An index outside
    // the list still shows: 600 becomes #600, which setValueText refuses for a list of 512.
    if (index >= 0 && index < choiceCount(*setting.list) && firstOfItsText(*setting.list, index))
        return choiceItems(*setting.list)[static_cast<std::size_t>(index)];
    return "#" + std::to_string(index);
}

std::string setValueText(const Setting& setting, std::string_view text, Configuration& config)
{
    if (!setting.list) {
        const bool isTrue = sameWordInAnyCase(text, "true");
        if (!isTrue && !sameWordInAnyCase(text, "false"))
            return inQuotes(text) + " is not true or false";
        setting.flagIn(config) = isTrue ? 1 : 0;
        return {};
    }
    const int count = choiceCount(*setting.list);
    const auto& firstIndex = firstIndexes(*setting.list);
    // Item texts must match in exact case and are tried before #N, so an item whose own text looks
    // like #3 is found by that text.
    if (const auto found = firstIndex.find(text); found != firstIndex.end()) {
        setting.indexIn(config) = static_cast<std::int16_t>(found->second);
        return {};
    }
    if (text.size() > 1 && text[0] == '#') {
        long long number = 0;
        const char* last = text.data() + text.size();
        const auto [end, error] = std::from_chars(text.data() + 1, last, number);
        // The whole rest must be a number: "#12x" stops before last and falls through to the final
        // message. Each refusal leaves config unchanged.
        if (error == std::errc{} && end == last) {
            if (number < 0 || number >= count)
                return inQuotes(text) + " is outside the list (#0 to #" + std::to_string(count - 1) + ")";
            // Narrowing keeps the number as long as no list has more than 32768 items.
            setting.indexIn(config) = static_cast<std::int16_t>(number);
            return {};
        }
        if (error == std::errc::result_out_of_range)
            return inQuotes(text) + " is outside the list (#0 to #" + std::to_string(count - 1) + ")";
    }
    return inQuotes(text) + " is no item of the list " + listSummary(*setting.list);
}

bool sameValue(const Setting& setting, const Configuration& a, const Configuration& b)
{
    if (!setting.list)
        return (setting.flagIn(a) != 0) == (setting.flagIn(b) != 0);
    // Compared by number, so two items with the same text still count as different values.
    return setting.indexIn(a) == setting.indexIn(b);
}

std::string outsideListText(const Setting& setting, const Configuration& config)
{
    // Only for settings with a list, since it is dereferenced without a test.
    const int value = setting.indexIn(config);
    const int count = choiceCount(*setting.list);
    if (value >= 0 && value < count)
        return {};
    return std::string(setting.name) + ' ' + std::to_string(value) + " is outside its list (0.." +
           std::to_string(count - 1) + ')';
}

std::string alarmInputOutsideListText(const Configuration& config)
{
    for (int alarm = 0; alarm < 2; ++alarm) {
        for (const SettingId id : tripResetSettings(alarm)) {
            const Setting& s = setting(id);
            // The same test as in outsideListText, so the text returned here is never empty.
            if (const int value = s.indexIn(config); value < 0 || value >= choiceCount(*s.list))
                return outsideListText(s, config);
        }
    }
    return {};
}
