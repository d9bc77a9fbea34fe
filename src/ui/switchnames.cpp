/*
 * Puts a switch into words: switchSettingName finds the setting that owns it and makes its caption
 * unambiguous, and switchDescription adds position, switch number and state.
 */
#include "switchnames.h"

#include <string>

#include "catalogue.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Two settings of one page with the same caption ("Parameter") are told
// apart by their group box.
bool captionIsShared(const Setting& setting)
{
    // The setting itself is skipped by address, not by content, so `setting` must be an element of
    // settings() and not a copy; a copy would match its own original.
    for (const Setting& other : settings())
        if (&other != &setting && other.page == setting.page && other.caption == setting.caption)
            return true;
    return false;
}

} // namespace

QString switchSettingName(int position, int switchNumber)
{
    const Setting* setting = switchOwner(position, switchNumber);
    if (!setting)
        return {};
    const QString caption = QString::fromUtf8(setting->caption);
    if (setting->page == SettingPage::Alarm1 || setting->page == SettingPage::Alarm2) {
        const QString alarm = QString::fromUtf8(alarmPages()[setting->page == SettingPage::Alarm1 ? 0 : 1].name);
        if (setting->group == "Alarm Activation")
            return alarm + u" Activation: "_s + caption;
        // The alarm page's name goes in front, so a caption's own leading "Alarm " (six
        // characters) is dropped: "Alarm Delay" leaves "Delay".
        QString short_ = caption;
        if (short_.startsWith(u"Alarm "_s))
            short_ = short_.mid(6);
        return alarm + u' ' + short_;
    }
    if (captionIsShared(*setting))
        return QString::fromUtf8(setting->group) + u' ' + caption;
    return caption;
}

QString switchDescription(const SwitchBank& switches, int position, int switchNumber)
{
    const bool on = switchOn(switches, position, switchNumber);
    QString setting = switchSettingName(position, switchNumber);
    if (setting.isEmpty())
        setting = u"no setting"_s;
    // `position` indexes the sixteen digits and must be 0 to 15; 10 gives "A". The last arg()
    // fills %3 and %4 in one go, so a percent sign in the setting's name is not taken for a place
    // marker.
    return u"Position %1, switch %2: %3, %4"_s.arg(QChar(u"0123456789ABCDEF"[position]))
        .arg(switchNumber)
        .arg(setting, on ? u"ON"_s : u"off"_s);
}
