/*
 * Builds the text lists behind the index settings once, on first use, and answers every look-up
 * from them. Long regular lists are computed item by item from a formula; short or irregular ones
 * are spelled out. Count and text look-ups both go through choiceItems, so they agree on the same
 * stored lists.
 */
#include "choicelists.h"

#include <array>
#include <string>

namespace {

using Items = std::vector<std::string>;

Items generated(int count, std::string (*item)(int))
{
    Items items;
    items.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        items.push_back(item(i));
    return items;
}

// 5 A steps up to 1280, then the same primaries ten times larger.
std::string ctItem(int i)
{
    // Item 255 is 5 * 256 = 1280, item 256 drops back to 50 and item 511 is 12800. Some texts
    // occur twice (50 is items 9 and 256), so a text alone does not give the index.
    return std::to_string(i < 256 ? 5 * (i + 1) : 50 * (i - 255));
}

// Tenths up to 5.9, whole ratios to 20, then steps of 5 and of 10.
std::string ptItem(int i)
{
    if (i < 50) {
        // Whole tenths avoid rounding: item 0 gives 10 and prints "1", item 49 gives 59 and prints
        // "5.9".
        const int tenths = 10 + i;
        std::string text = std::to_string(tenths / 10);
        if (tenths % 10 != 0)
            text += "." + std::to_string(tenths % 10);
        return text;
    }
    // Items 50 to 64 give 6 to 20, 65 to 111 give 25 to 255, and 112 to 511 give 260 to 4250.
    if (i < 65)
        return std::to_string(6 + (i - 50));
    if (i < 112)
        return std::to_string(25 + 5 * (i - 65));
    return std::to_string(260 + 10 * (i - 112));
}

std::string loadLevelItem(int i)
{
    // The 64 items run from 10 to 136.
    return std::to_string(10 + 2 * i);
}

using Lists = std::array<Items, kChoiceListCount>;

// Apart from choiceItems, which every look-up calls: built in there, the
// lists' code made each call pay a large stack frame.
[[gnu::noinline]] Lists makeLists()
{
    // The entries must stand in ChoiceList order, since choiceItems indexes by the enumerator's
    // value. Repeated and "Invalid" items fill a list up to its switches' code count: four
    // switches need 16 items.
    return {
        generated(512, ctItem),
        generated(512, ptItem),
        Items{"110", "120", "208", "220", "240", "380", "416", "460", "480", "575", "600", "600", "600", "600", "600",
              "600"},
        Items{"5", "10", "15", "20", "25", "30", "45", "60"},
        Items{"1", "2", "3", "4", "5", "10", "15", "20"},
        Items{"1", "5", "10", "20", "30", "60", "90", "120"},
        Items{"0", "10", "20", "30", "40", "50", "75", "100"},
        Items{"105", "110", "115", "120", "125", "130", "135", "140"},
        Items{"60", "65", "70", "75", "80", "85", "90", "95"},
        Items{"5", "10", "15", "20", "25", "30", "35", "40"},
        Items{"Invalid", "Positive Watt-hours", "Negative Watt-hours", "Positive Var-hours", "Negative Var-hours",
              "VA-hours", "Invalid", "Invalid"},
        Items{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "20", "40", "50", "60", "80", "100"},
        Items{"Watts, metered", "Watts, demand", "VA, metered", "VA, demand", "Ia Current, metered",
              "Ib Current, metered", "Ic Current, metered", "Ave. Current, metered", "Ia Current, demand",
              "Ib Current, demand", "Ic Current, demand", "Ave. Current, demand", "Invalid", "Invalid", "Invalid",
              "Invalid"},
        generated(64, loadLevelItem),
    };
}

} // namespace

const std::vector<std::string>& choiceItems(ChoiceList list)
{
    // Built by the first call and kept until the program ends, so the returned references stay
    // valid meanwhile.
    static const Lists lists = makeLists();
    return lists[static_cast<std::size_t>(list)];
}

int choiceCount(ChoiceList list)
{
    return static_cast<int>(choiceItems(list).size());
}

std::string choiceText(ChoiceList list, int index)
{
    const Items& items = choiceItems(list);
    // The sign is tested before the cast below, which would turn -1 into a huge position.
    if (index < 0 || index >= static_cast<int>(items.size()))
        return {};
    return items[static_cast<std::size_t>(index)];
}
