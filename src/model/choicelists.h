#pragma once

#include <string>
#include <vector>

// The fixed lists behind every index setting. Both alarms share one list per
// setting; the two demand intervals share one, and so do shed and restore.
enum class ChoiceList {
    CT,             // CTCB
    PT,             // PTCB
    LineAC,         // LineACCB
    Demand,         // CurrentDmdCB, PowerDmdCB
    AlarmDelay,     // ADelayCB1, ADelayCB
    ResetDelay,     // ResetDelayCB1, ResetDelayCB
    ResetThreshold, // ResetThresholdCB1, ResetThresholdCB
    OverDetect,     // OverDetectCB1, OverDetectCB
    UnderDetect,    // UnderDetectCB1, UnderDetectCB
    Unbalance,      // PUCB1, PUCB
    PulseParam,     // ParamCB
    PulseRate,      // RateCB
    LSParam,        // LSParamCB
    LSLevel,        // LSShedCB, LSRestoreCB
};

inline constexpr int kChoiceListCount = 14;

// Number of items; always the number of codes of the setting's switches.
int choiceCount(ChoiceList list);

// Text of item `index`, or the empty text when `index` lies outside the list
// (what a drop-down without a selection shows).
std::string choiceText(ChoiceList list, int index);

// All items in order, for filling a drop-down.
const std::vector<std::string>& choiceItems(ChoiceList list);
