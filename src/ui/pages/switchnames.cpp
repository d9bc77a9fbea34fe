#include "switchnames.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

#include <stdexcept>
#include <string>

#include "pagecontrols.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A setting as the form shows it: its caption, the title of its group box
// and the page it is on.
struct Shown {
    QString caption;
    QString group;
    const QWidget* page = nullptr;
    QString pageTitle;
    bool isCheckBox = false;
};

QString withoutColon(QString text)
{
    if (text.endsWith(u':'))
        text.chop(1);
    return text;
}

template <class Control = QWidget> const Control& widgetNamed(const QWidget& window, std::string_view name)
{
    const Control* w = window.findChild<Control*>(QString::fromUtf8(name));
    if (!w)
        throw std::logic_error("the pages have no control " + std::string(name));
    return *w;
}

Shown shownOn(const QWidget& window, const PageControl& row)
{
    Shown shown;
    const QWidget& control = widgetNamed(window, row.control);
    if (const auto* box = qobject_cast<const QGroupBox*>(control.parentWidget()))
        shown.group = box->title();
    // The notebook page is the ancestor whose parent is the notebook's stack.
    for (const QWidget* w = &control; w && w->parentWidget(); w = w->parentWidget()) {
        if (auto* notebook = qobject_cast<const QTabWidget*>(w->parentWidget()->parentWidget())) {
            shown.page = w;
            shown.pageTitle = notebook->tabText(notebook->indexOf(const_cast<QWidget*>(w)));
            break;
        }
    }
    if (!row.captionLabel.empty()) {
        shown.caption = withoutColon(widgetNamed<QLabel>(window, row.captionLabel).text());
    } else if (qobject_cast<const QComboBox*>(&control)) {
        // A drop-down's caption is the label that names it.
        for (const QLabel* label : window.findChildren<QLabel*>())
            if (label->buddy() == &control)
                shown.caption = withoutColon(label->text());
    } else if (!row.falseControl.empty()) {
        shown.caption = shown.group;
    } else {
        shown.caption = widgetNamed<QAbstractButton>(window, row.control).text();
        shown.isCheckBox = qobject_cast<const QCheckBox*>(&control) != nullptr;
    }
    return shown;
}

QString withoutAlarm(const QString& text)
{
    return text.startsWith(u"Alarm "_s) ? text.mid(6) : text;
}

} // namespace

SwitchNames::SwitchNames(const QWidget& window)
{
    std::array<Shown, kSettingCount> shown;
    for (const PageControl& row : pageControls())
        shown[indexOf(row.setting)] = shownOn(window, row);

    for (std::size_t i = 0; i < kSettingCount; ++i) {
        const Shown& s = shown[i];
        if (alarmOf(static_cast<SettingId>(i))) {
            // "Alarm1 Activation: Overvoltage", "Alarm1 Reset Delay", "Alarm1 Enable".
            names_[i] = s.isCheckBox ? s.pageTitle + u' ' + withoutAlarm(s.group) + u": "_s + s.caption
                                     : s.pageTitle + u' ' + withoutAlarm(s.caption);
            continue;
        }
        // Two settings of one page with the same caption ("Parameter") are
        // told apart by their group box.
        bool shared = false;
        for (std::size_t j = 0; j < kSettingCount; ++j)
            shared = shared || (j != i && shown[j].page == s.page && shown[j].caption == s.caption);
        names_[i] = shared ? s.group + u' ' + s.caption : s.caption;
    }
}

QString SwitchNames::settingName(int position, int switchNumber) const
{
    const Setting* setting = switchOwner(position, switchNumber);
    return setting ? names_[indexOf(setting->id)] : QString();
}

QString SwitchNames::name(int position, int switchNumber) const
{
    QString setting = settingName(position, switchNumber);
    if (setting.isEmpty())
        setting = u"no setting"_s;
    return u"Position %1, switch %2: %3"_s.arg(QChar(u"0123456789ABCDEF"[position])).arg(switchNumber).arg(setting);
}

QString SwitchNames::describe(const SwitchBank& switches, int position, int switchNumber) const
{
    return name(position, switchNumber) + (switchOn(switches, position, switchNumber) ? u", ON"_s : u", off"_s);
}
