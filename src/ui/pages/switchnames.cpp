/*
 * Reads the words the form shows for each setting and answers questions about switches and values
 * from them. The constructor does all the reading: shownOn collects the texts for each row of
 * pageControls(), then switchSettingNames derives the names from the full set. The methods work
 * from these stored texts and don't go back to the window, so a caption changed later isn't
 * followed. Every settings page must be built and have its geometry by then, since a control not
 * found throws and units are found by position.
 */
#include "switchnames.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>

#include <stdexcept>
#include <string>

#include "pagecontrols.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString withoutColon(QString text)
{
    if (text.endsWith(u':'))
        text.chop(1);
    return text;
}

// A button's text as read, without its mnemonic marks.
QString buttonWords(const QAbstractButton& button)
{
    QString text = button.text();
    // Doubled marks are parked as \x01 first, or removing the single ones would take them too: "A
    // && &B" ends as "A & B".
    text.replace(u"&&"_s, u"\x01"_s).remove(u'&').replace(u'\x01', u'&');
    return text;
}

// Searches all levels below the window. A widget of that name but of another type than Control
// throws too.
template <class Control = QWidget> const Control& widgetNamed(const QWidget& window, std::string_view name)
{
    const Control* w = window.findChild<Control*>(QString::fromUtf8(name));
    if (!w)
        throw std::logic_error("the pages have no control " + std::string(name));
    return *w;
}

// A setting as the form shows it: its caption, the title of its group box,
// the page it is on, its unit or its buttons' words.
ShownSetting shownOn(const QWidget& window, const PageControl& row)
{
    ShownSetting shown;
    const QWidget& control = widgetNamed(window, row.control);
    if (const auto* box = qobject_cast<const QGroupBox*>(control.parentWidget()))
        shown.group = box->title().toStdString();
    // The notebook page is the ancestor whose parent is the notebook's stack.
    for (const QWidget* w = &control; w && w->parentWidget(); w = w->parentWidget()) {
        // A page's parent is the notebook's inner stack, hence two steps up. The walk stops at the
        // nearest notebook; without one, page and pageTitle keep their defaults.
        if (auto* notebook = qobject_cast<const QTabWidget*>(w->parentWidget()->parentWidget())) {
            shown.page = notebook->indexOf(const_cast<QWidget*>(w));
            shown.pageTitle = notebook->tabText(shown.page).toStdString();
            break;
        }
    }
    if (qobject_cast<const QComboBox*>(&control)) {
        shown.unit = unitBeside(control).toStdString();
    } else if (!row.falseControl.empty()) {
        shown.whenTrue = buttonWords(widgetNamed<QAbstractButton>(window, row.control)).toStdString();
        shown.whenFalse = buttonWords(widgetNamed<QAbstractButton>(window, row.falseControl)).toStdString();
    } else if (qobject_cast<const QRadioButton*>(&control)) {
        // A button whose partner stands for another setting (Kilo and
        // Mega): false is the partner's word.
        shown.whenTrue = buttonWords(widgetNamed<QAbstractButton>(window, row.control)).toStdString();
        // Only siblings count, and the last one found wins, so this relies on the group having
        // just two radio buttons.
        for (const QRadioButton* other :
             control.parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
            if (other != &control)
                shown.whenFalse = buttonWords(*other).toStdString();
    }
    // The row's own caption label comes first, because the group title would be shared with other
    // settings.
    if (!row.captionLabel.empty()) {
        shown.caption = withoutColon(widgetNamed<QLabel>(window, row.captionLabel).text()).toStdString();
    } else if (qobject_cast<const QComboBox*>(&control)) {
        // A drop-down's caption is the label that names it.
        for (const QLabel* label : window.findChildren<QLabel*>())
            if (label->buddy() == &control)
                shown.caption = withoutColon(label->text()).toStdString();
    } else if (!row.falseControl.empty()) {
        // Uses the title read above; it is empty when the control doesn't sit directly in a group
        // box.
        shown.caption = shown.group;
    } else {
        shown.caption = widgetNamed<QAbstractButton>(window, row.control).text().toStdString();
        shown.isCheckBox = qobject_cast<const QCheckBox*>(&control) != nullptr;
    }
    return shown;
}

} // namespace

QString unitBeside(const QWidget& list)
{
    // Geometry is relative to the parent, so only the parent's direct children can be compared
    // with the list.
    const QRect at = list.geometry();
    const QLabel* unit = nullptr;
    for (const QLabel* label : list.parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        const QRect r = label->geometry();
        // QRect::right() is the last column inside the list, so a label touching it has a gap of
        // 1. With right() at 159, a label starting at 175 still counts (16) and one at 176
        // doesn't.
        const int gap = r.left() - at.right();
        if (label->buddy() || gap < 0 || gap > 16 || r.center().y() < at.top() || r.center().y() > at.bottom())
            continue;
        // Of several labels that qualify, the leftmost is the nearest to the list.
        if (!unit || r.left() < unit->geometry().left())
            unit = label;
    }
    return unit ? unit->text().trimmed() : QString();
}

SwitchNames::SwitchNames(const QWidget& window)
{
    // Stored by setting, not by row, so the later look-ups with indexOf find the right entry
    // whatever the table's order.
    for (const PageControl& row : pageControls())
        shown_[indexOf(row.setting)] = shownOn(window, row);
    // The names by the core's rules (switchnaming.h), which the web page's
    // names follow too.
    names_ = switchSettingNames(shown_);
}

QString SwitchNames::settingName(int position, int switchNumber) const
{
    return QString::fromStdString(switchSettingName(names_, position, switchNumber));
}

QString SwitchNames::name(int position, int switchNumber) const
{
    return QString::fromStdString(switchName(names_, position, switchNumber));
}

QString SwitchNames::describe(const SwitchBank& switches, int position, int switchNumber) const
{
    return QString::fromStdString(describeSwitch(names_, switches, position, switchNumber));
}

QString SwitchNames::valueText(SettingId id, const Configuration& config) const
{
    // Asks by setting rather than by switch, so it needs the stored words but not names_.
    return QString::fromStdString(shownValueText(shown_[indexOf(id)], setting(id), config));
}

QString SwitchNames::onMeaning(const SwitchBank& switches, int position, int switchNumber) const
{
    // Takes the whole bank, because what a switch of an index gives depends on the other switches.
    return QString::fromStdString(switchOnMeaning(shown_, switches, position, switchNumber));
}
