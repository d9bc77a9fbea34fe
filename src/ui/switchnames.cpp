#include "switchnames.h"

#include <string>
#include <string_view>

#include "catalogue.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Two settings of one page with the same caption ("Parameter") are told
// apart by their group box.
bool CaptionIsShared(const Setting& setting)
{
    for (const Setting& other : Settings())
        if (&other != &setting && other.page == setting.page && other.caption == setting.caption)
            return true;
    return false;
}

} // namespace

QString SwitchSettingName(int position, int switchNumber)
{
    const Setting* setting = SwitchOwner(position, switchNumber);
    if (!setting)
        return {};
    const QString caption = Text(setting->caption);
    if (setting->page == SettingPage::Alarm1 || setting->page == SettingPage::Alarm2) {
        const QString alarm = Text(AlarmPages()[setting->page == SettingPage::Alarm1 ? 0 : 1].name);
        if (setting->group == "Alarm Activation")
            return alarm + u" Activation: "_s + caption;
        QString short_ = caption;
        if (short_.startsWith(u"Alarm "_s))
            short_ = short_.mid(6);
        return alarm + u' ' + short_;
    }
    if (CaptionIsShared(*setting))
        return Text(setting->group) + u' ' + caption;
    return caption;
}

QString SwitchDescription(const SwitchBank& switches, int position, int switchNumber)
{
    const bool on = (switches[static_cast<std::size_t>(position)] >> (switchNumber - 1)) & 1u;
    QString setting = SwitchSettingName(position, switchNumber);
    if (setting.isEmpty())
        setting = u"no setting"_s;
    return u"Position %1, switch %2: %3, %4"_s.arg(QChar(u"0123456789ABCDEF"[position]))
        .arg(switchNumber)
        .arg(setting, on ? u"ON"_s : u"off"_s);
}
