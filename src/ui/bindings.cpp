#include "bindings.h"

#include <stdexcept>

#include <QAbstractButton>
#include <QComboBox>
#include <QHash>
#include <QRadioButton>
#include <QStringListModel>

namespace {

template <class Control>
Control* Find(const QHash<QString, QWidget*>& controls, const std::string& name)
{
    auto* control = qobject_cast<Control*>(controls.value(QString::fromStdString(name)));
    if (!control)
        throw std::logic_error("the pages have no control " + name);
    return control;
}

} // namespace

BindingTable::BindingTable(Configuration& config, QWidget& window) : config_(config)
{
    // One walk over the window's controls, then a look-up per setting.
    QHash<QString, QWidget*> controls;
    for (QWidget* w : window.findChildren<QWidget*>())
        controls.insert(w->objectName(), w);

    for (const Setting* setting : SettingsInPageOrder()) {
        const Setting& s = *setting;
        Binding row{&s, BindingKind::DropDown};
        if (s.kind == SettingKind::Index) {
            row.list = Find<QComboBox>(controls, s.control);
        } else {
            row.button = Find<QAbstractButton>(controls, s.control);
            if (!s.falseControl.empty()) {
                row.kind = BindingKind::RadioPair;
                row.second = Find<QAbstractButton>(controls, s.falseControl);
            } else {
                row.kind = qobject_cast<QRadioButton*>(row.button) ? BindingKind::OwnButton : BindingKind::CheckBox;
            }
        }
        rows_.push_back(row);
    }
}

QComboBox* BindingTable::listFor(const Setting& setting) const
{
    for (const Binding& row : rows_) {
        if (row.setting == &setting)
            return row.list;
    }
    return nullptr;
}

void SetButtonChecked(QAbstractButton* button, bool checked)
{
    if (checked || !button->isChecked() || !button->autoExclusive()) {
        button->setChecked(checked);
        return;
    }
    // An auto-exclusive group keeps its checked button checked.
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(true);
}

void BindingTable::FillChoiceLists() const
{
    // The combo box's own model makes an item object per text; a string-list
    // model holds the texts as they are, but replacing the model costs as
    // much as some hundred items. So the long lists (the transformer ratios,
    // 512 each) get one, the short ones keep the combo box's own.
    constexpr qsizetype kLongList = 128;
    for (const Binding& row : rows_) {
        if (row.kind != BindingKind::DropDown)
            continue;
        QStringList items;
        for (const std::string& text : ChoiceItems(row.setting->list))
            items << QString::fromStdString(text);
        if (items.size() > kLongList) {
            row.list->setModel(new QStringListModel(items, row.list));
        } else {
            row.list->clear();
            row.list->addItems(items);
        }
        row.list->setCurrentIndex(-1);
    }
}

void BindingTable::VarToObj() const
{
    // KiloUnits before MegaUnits: with both true, Mega shows checked.
    for (const Binding& row : rows_) {
        switch (row.kind) {
        case BindingKind::DropDown:
            // An index outside the list leaves the list without a selection.
            row.list->setCurrentIndex(row.setting->indexIn(config_));
            break;
        case BindingKind::CheckBox:
        case BindingKind::OwnButton:
            SetButtonChecked(row.button, row.setting->flagIn(config_) != 0);
            break;
        case BindingKind::RadioPair:
            SetButtonChecked(row.button, row.setting->flagIn(config_) != 0);
            SetButtonChecked(row.second, row.setting->flagIn(config_) == 0);
            break;
        }
    }
}

void BindingTable::ObjToVar() const
{
    for (const Binding& row : rows_) {
        if (row.kind == BindingKind::DropDown)
            row.setting->indexIn(config_) = static_cast<std::int16_t>(row.list->currentIndex());
        else
            row.setting->flagIn(config_) = row.button->isChecked() ? 1 : 0;
    }
}
