#pragma once

#include <array>
#include <string>

#include "catalogue.h"
#include "configuration.h"
#include "switchbank.h"

// What the switches are called, in the words of the settings pages: the
// desktop reads the pages' texts from its form's widgets, the web page from
// the same form at build time; both name the switches through here.

// One setting as the pages show it.
struct ShownSetting {
    std::string caption;   // its drop-down's or radio pair's caption, no colon; a button's own text
    std::string group;     // the title of its group box
    std::string pageTitle; // the tab it is on ("Alarm1")
    int page = -1;         // which tab: settings on one tab share it
    bool isCheckBox = false;
    std::string unit; // beside a drop-down: ": 5", "VAC", "min.", "sec.", "%", or ""
    // A radio button's words for true and for false, without mnemonic marks
    // ("60 Hertz"); a button whose partner stands for another setting (Kilo
    // and Mega) has the partner's words for false.
    std::string whenTrue;
    std::string whenFalse;
};

using ShownSettings = std::array<ShownSetting, kSettingCount>;

// Per setting: "Frequency Selection", "Alarm1 Overvoltage", "Load Shed
// Parameter". Two settings of one page with the same caption are told
// apart by their group box; an alarm's settings by their page.
using SwitchSettingNames = std::array<std::string, kSettingCount>;
SwitchSettingNames switchSettingNames(const ShownSettings& shown);

// The name of the setting switch `switchNumber` of `position` holds; "" for
// a switch that holds none.
std::string switchSettingName(const SwitchSettingNames& names, int position, int switchNumber);

// A switch as a screen reader names it, the position as the device's select
// switch names it (0 to F): "Position 1, switch 2: Frequency Selection".
std::string switchName(const SwitchSettingNames& names, int position, int switchNumber);

// The same with the state word as the sheet writes it ("ON" or "off"), as
// its tooltip reads: "Position 1, switch 2: Frequency Selection, ON".
std::string describeSwitch(const SwitchSettingNames& names, const SwitchBank& switches, int position, int switchNumber);

// A setting's value as its page shows it, its unit after it: "60 Hertz",
// "120 VAC", "checked" or "not checked" for a check box, "outside the list"
// for an index no list item has.
std::string shownValueText(const ShownSetting& shown, const Setting& setting, const Configuration& config);

// What ON stands for, in the words of the pages: "ON: 60 Hertz" (ten
// settings are stored the other way round), "ON: 2250 : 5" for a switch of
// an index, the value it gives with the other switches as they are. The
// empty text for a switch without a setting.
std::string switchOnMeaning(const ShownSettings& shown, const SwitchBank& switches, int position, int switchNumber);

// A switch's description for a screen reader: what ON stands for, and
// "changed" for a lever that differs from the banks shown last (marked):
// "ON: 60 Hertz, changed".
std::string switchReaderDescription(const std::string& onMeaning, bool changed);
