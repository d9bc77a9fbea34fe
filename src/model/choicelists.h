#pragma once

#include <string>
#include <vector>

// The fixed lists behind every index setting. Both alarms share one list per
// setting; the two demand intervals share one, and so do shed and restore.
enum class ChoiceList {
    CT,             // CTIndex
    PT,             // PTIndex
    LineAC,         // LineACIndex
    Demand,         // CurrentDmdIndex, PowerDmdIndex
    AlarmDelay,     // DelayIndex
    ResetDelay,     // ResetDelayIndex
    ResetThreshold, // ResetThresholdIndex
    OverDetect,     // OverIndex
    UnderDetect,    // UnderIndex
    Unbalance,      // UnbalanceIndex
    PulseParam,     // PulseParamIndex
    PulseRate,      // PulseRateIndex
    LSParam,        // LSParamIndex
    LSLevel,        // LSShedIndex, LSRestoreIndex
};

inline constexpr int kChoiceListCount = 14;

// Number of items; always the number of codes of the setting's switches.
int choiceCount(ChoiceList list);

// Text of item `index`, or the empty text when `index` lies outside the list
// (what a drop-down without a selection shows).
std::string choiceText(ChoiceList list, int index);

// All items in order, for filling a drop-down.
const std::vector<std::string>& choiceItems(ChoiceList list);
