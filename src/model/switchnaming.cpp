/*
 * Builds the texts that describe a switch and the setting it holds. switchSettingNames works out
 * one name per setting, and the per-switch functions find the owning setting from position and
 * switch number and look its name up in that array. What ON stands for is found by decoding a copy
 * of the bank, so it follows the same rules as ReadSwitches.
 */
#include "switchnaming.h"

namespace {

std::string withoutAlarm(const std::string& text)
{
    return text.starts_with("Alarm ") ? text.substr(6) : text;
}

} // namespace

SwitchSettingNames switchSettingNames(const ShownSettings& shown)
{
    SwitchSettingNames names;
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        const ShownSetting& s = shown[i];
        // The page title already sets these names apart by alarm, so they skip the caption
        // comparison below.
        if (alarmOf(static_cast<SettingId>(i))) {
            // "Alarm1 Activation: Overvoltage", "Alarm1 Reset Delay", "Alarm1 Enable".
            names[i] = s.isCheckBox ? s.pageTitle + ' ' + withoutAlarm(s.group) + ": " + s.caption
                                    : s.pageTitle + ' ' + withoutAlarm(s.caption);
            continue;
        }
        bool shared = false;
        // The test is symmetric: when two captions on a page match, both settings get their group
        // in front.
        for (std::size_t j = 0; j < kSettingCount; ++j)
            shared = shared || (j != i && shown[j].page == s.page && shown[j].caption == s.caption);
        names[i] = shared ? s.group + ' ' + s.caption : s.caption;
    }
    return names;
}

std::string switchSettingName(const SwitchSettingNames& names, int position, int switchNumber)
{
    const Setting* setting = switchOwner(position, switchNumber);
    return setting ? names[indexOf(setting->id)] : std::string();
}

std::string switchName(const SwitchSettingNames& names, int position, int switchNumber)
{
    std::string setting = switchSettingName(names, position, switchNumber);
    if (setting.empty())
        setting = "no setting";
    // The position indexes the literal, so it must be 0 to 15; 10 is written as "A".
    return std::string("Position ") + "0123456789ABCDEF"[position] + ", switch " + std::to_string(switchNumber) + ": " +
           setting;
}

std::string describeSwitch(const SwitchSettingNames& names, const SwitchBank& switches, int position, int switchNumber)
{
    return switchName(names, position, switchNumber) + (switchOn(switches, position, switchNumber) ? ", ON" : ", off");
}

std::string shownValueText(const ShownSetting& shown, const Setting& setting, const Configuration& config)
{
    if (setting.kind() == SettingKind::Boolean) {
        const bool on = setting.flagIn(config) != 0;
        if (shown.isCheckBox)
            return on ? "checked" : "not checked";
        return on ? shown.whenTrue : shown.whenFalse;
    }
    // An empty item text is taken to mean that the index has no list item.
    const std::string item = setting.textIn(config);
    if (item.empty())
        return "outside the list";
    return shown.unit.empty() ? item : item + ' ' + shown.unit;
}

std::string switchOnMeaning(const ShownSettings& shown, const SwitchBank& switches, int position, int switchNumber)
{
    // A switch without an owner has no value to show, so it leaves before anything is decoded.
    const Setting* owner = switchOwner(position, switchNumber);
    if (!owner)
        return {};
    // Decoded as the window decodes a flip, with this one switch ON.
    SwitchBank on = switches;
    // Switch n is bit n-1, so switch 3 sets the value 4. The caller's bank stays unchanged.
    on[static_cast<std::size_t>(position)] |= static_cast<std::uint16_t>(1u << (switchNumber - 1));
    Configuration config;
    // ReadSwitches does not write every field, so the defaults give the remaining ones a value
    // first.
    LoadDefaults(config);
    ReadSwitches(on, config);
    return "ON: " + shownValueText(shown[indexOf(owner->id)], *owner, config);
}

std::string switchReaderDescription(const std::string& onMeaning, bool changed)
{
    // An unchanged switch may yield an empty text; a changed one without a setting yields
    // "changed" with no leading comma.
    if (!changed)
        return onMeaning;
    return onMeaning.empty() ? "changed" : onMeaning + ", changed";
}
