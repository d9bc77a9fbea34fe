#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "choicelists.h"
#include "configuration.h"

// The one table of facts about every setting: its name in the record, what
// kind of value it holds, the list behind it, where the pages show it and
// which switches hold it. Everything that needs such a fact takes it from
// here: the switch encoding, the page bindings, the sheet, the trip/reset
// inputs, om7tool and the switch picture's names.

enum class SettingKind {
    Index,   // a position in a choice list
    Boolean, // a byte; any non-zero value counts as true
};

enum class SettingPage { Metering, Configuration, Alarm1, Alarm2, InputOutput };

// One run of adjacent switches of one select position.
struct SwitchRun {
    int position = 0;    // select position 1..15
    int firstSwitch = 0; // 1..8
    int width = 0;       // number of switches
    // Index: the bit of the index held by firstSwitch; the run holds the
    // next `width` bits from there.
    int lowBit = 0;
    // Index: the one switch is ON when the index reaches 1 << lowBit
    // (signed), not by that bit alone. The ninth bits of CT and PT are set
    // this way, which differs from the bit only for an index outside its list.
    bool atLeast = false;
    // Boolean: what the ON position stands for. Many settings are stored
    // inverted (ON stands for 4-wire, 60 Hz, CBA, ...).
    bool onMeansTrue = true;

    bool holds(int pos, int switchNumber) const
    {
        return pos == position && switchNumber >= firstSwitch && switchNumber < firstSwitch + width;
    }
};

// How a setting without switches of its own comes out of a decode.
enum class Decoded {
    FromSwitches, // read from its runs
    Kept,         // keeps its value (Version104)
    NotKiloUnits, // the negation of KiloUnits (MegaUnits)
};

struct Setting {
    std::string name; // as the record names it: "CTIndex", "Alarm1.OverIndex"
    SettingKind kind = SettingKind::Boolean;
    ChoiceList list = ChoiceList::CT; // Index only
    SettingPage page = SettingPage::Metering;
    std::string_view group;   // the caption of the group box that holds it
    std::string_view caption; // the caption the page shows for the setting itself
    // The control: the drop-down, the check box, or the radio button that
    // stands for true; `falseControl` is the second button of a radio pair.
    std::string control;
    std::string falseControl;
    std::array<SwitchRun, 2> runs{};
    int runCount = 0;
    Decoded decoded = Decoded::FromSwitches;
    // The pages are written, and the settings file is laid out, in the
    // record's order but for a few settings, each of which comes right
    // after the one named here.
    std::string writtenAfter;
    std::string storedAfter;

    // How to reach the member: a field of the record, or of one alarm.
    AlarmSettings Configuration::*alarm = nullptr;
    std::int16_t Configuration::*index = nullptr;
    std::uint8_t Configuration::*flag = nullptr;
    std::int16_t AlarmSettings::*alarmIndex = nullptr;
    std::uint8_t AlarmSettings::*alarmFlag = nullptr;

    std::span<const SwitchRun> switchRuns() const { return {runs.data(), static_cast<std::size_t>(runCount)}; }

    std::int16_t& indexIn(Configuration& c) const { return alarm ? (c.*alarm).*alarmIndex : c.*index; }
    std::int16_t indexIn(const Configuration& c) const { return alarm ? (c.*alarm).*alarmIndex : c.*index; }
    std::uint8_t& flagIn(Configuration& c) const { return alarm ? (c.*alarm).*alarmFlag : c.*flag; }
    std::uint8_t flagIn(const Configuration& c) const { return alarm ? (c.*alarm).*alarmFlag : c.*flag; }

    // The selected item's text, or the empty text outside the list.
    std::string textIn(const Configuration& c) const { return choiceText(list, indexIn(c)); }
};

// Every field of the record, alarm fields once per alarm, in declaration order.
const std::vector<Setting>& settings();

// The same settings in the order in which the pages are written from the
// record and read back.
const std::vector<const Setting*>& settingsInPageOrder();

// The same settings in the order of the settings file.
const std::vector<const Setting*>& settingsInFileOrder();

// The setting of that name, or nullptr.
const Setting* findSetting(std::string_view name);

// The setting one of whose runs holds switch `switchNumber` (1..8) of select
// position `position`, or nullptr: position 0 and the settingless switches.
const Setting* switchOwner(int position, int switchNumber);

// Switches 3 to 5 of position 5 carry no setting; they stay OFF.
bool isSettinglessSwitch(int position, int switchNumber);

// The facts of one alarm page beyond its settings: its name, the record's
// member and the three trip/reset labels.
struct AlarmPageFacts {
    std::string_view name; // "Alarm1"
    AlarmSettings Configuration::*member;
    std::string_view overLabel;
    std::string_view underLabel;
    std::string_view unbalanceLabel;
};
const std::array<AlarmPageFacts, 2>& alarmPages();

// The setting `field` ("OverIndex") of alarm `alarm` (0 or 1).
const Setting& alarmSetting(int alarm, std::string_view field);
