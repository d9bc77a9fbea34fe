#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "catalogue.h"

// The window's side of the settings: which control of the form shows each
// setting. Places, captions and group boxes are the form's own (xrom7km.ui);
// what is read from there is read through these names.
struct PageControl {
    SettingId setting;
    // The drop-down, the check box, or the radio button that stands for true.
    std::string_view control;
    // The second button of a radio pair, only ever written.
    std::string_view falseControl{};
    // The label that gives a radio pair its caption where the pair shares its
    // group box with other settings ("Frequency Selection:").
    std::string_view captionLabel{};
};

// Every setting once, in the order in which the record is written to the
// pages. The one order that shows is KiloUnits before MegaUnits: with both
// true, Mega ends checked.
std::span<const PageControl, kSettingCount> pageControls();

// The three trip/reset labels of one alarm page.
struct AlarmLabelNames {
    std::string_view over;
    std::string_view under;
    std::string_view unbalance;
};

// Alarm1's first.
const std::array<AlarmLabelNames, 2>& alarmLabelNames();
