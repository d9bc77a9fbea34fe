#include "bindings.h"

#include <string>

#include <stdexcept>

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QComboBox>
#include <QHash>
#include <QRadioButton>

namespace {

template <class Control> Control* find(const QHash<QString, QWidget*>& controls, std::string_view name)
{
    auto* control = qobject_cast<Control*>(controls.value(QString::fromUtf8(name)));
    if (!control)
        throw std::logic_error("the pages have no control " + std::string(name));
    return control;
}

// A long choice list as a model over its texts, made into QStrings only as
// they are shown.
class ChoiceModel : public QAbstractListModel {
public:
    ChoiceModel(const std::vector<std::string>& items, QObject* parent) : QAbstractListModel(parent), items_(items) {}

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(items_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
            (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        return QString::fromStdString(items_[static_cast<std::size_t>(index.row())]);
    }

private:
    const std::vector<std::string>& items_;
};

} // namespace

BindingTable::BindingTable(Configuration& config, QWidget& window) : config_(config)
{
    for (const PageControl& shown : pageControls()) {
        const Setting& s = setting(shown.setting);
        // A flag without a second button is a check box until its control
        // is found to be a radio button.
        Binding row{&s, &shown, BindingKind::DropDown};
        if (!s.list)
            row.kind = shown.falseControl.empty() ? BindingKind::CheckBox : BindingKind::RadioPair;
        row.held = s.list ? -1 : 0;
        rows_.push_back(row);
    }
    bindControlsIn(window);
}

void BindingTable::bindControlsIn(QWidget& page)
{
    // One walk over the page's controls, then a look-up per setting.
    QHash<QString, QWidget*> controls;
    for (QWidget* w : page.findChildren<QWidget*>())
        controls.insert(w->objectName(), w);

    for (Binding& row : rows_) {
        if (!row.waiting() || !controls.contains(QString::fromUtf8(row.shown->control)))
            continue;
        if (row.kind == BindingKind::DropDown) {
            row.list = find<QComboBox>(controls, row.shown->control);
            fill(row);
        } else {
            row.button = find<QAbstractButton>(controls, row.shown->control);
            if (row.kind == BindingKind::RadioPair)
                row.second = find<QAbstractButton>(controls, row.shown->falseControl);
            else if (qobject_cast<QRadioButton*>(row.button))
                row.kind = BindingKind::OwnButton;
        }
        show(row, row.held);
    }
}

BindingTable::~BindingTable() = default;

const Binding* BindingTable::rowFor(SettingId setting) const
{
    for (const Binding& row : rows_) {
        if (row.setting->id == setting)
            return &row;
    }
    return nullptr;
}

QComboBox* BindingTable::listFor(SettingId setting) const
{
    const Binding* row = rowFor(setting);
    return row ? row->list : nullptr;
}

void setButtonChecked(QAbstractButton* button, bool checked)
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

void BindingTable::fill(Binding& row)
{
    // The combo box's own model makes an item object per text; replacing it
    // costs as much as some hundred items, so the long lists (the
    // transformer ratios, 512 each) get a model over their texts and the
    // short ones keep the combo box's own.
    constexpr std::size_t kLongList = 128;
    const std::vector<std::string>& texts = choiceItems(*row.setting->list);
    if (texts.size() > kLongList) {
        row.list->setModel(new ChoiceModel(texts, row.list));
    } else {
        QStringList items;
        items.reserve(static_cast<qsizetype>(texts.size()));
        for (const std::string& text : texts)
            items << QString::fromStdString(text);
        row.list->clear();
        row.list->addItems(items);
    }
}

void BindingTable::show(Binding& row, int value)
{
    switch (row.kind) {
    case BindingKind::DropDown:
        // An index outside the list leaves the list without a selection.
        row.list->setCurrentIndex(value);
        break;
    case BindingKind::CheckBox:
    case BindingKind::OwnButton:
        setButtonChecked(row.button, value != 0);
        break;
    case BindingKind::RadioPair:
        setButtonChecked(row.button, value != 0);
        setButtonChecked(row.second, value == 0);
        break;
    }
}

void BindingTable::VarToObj()
{
    // In the rows' order: KiloUnits before MegaUnits, so with both true Mega
    // shows checked.
    for (Binding& row : rows_) {
        const int value = row.setting->list ? row.setting->indexIn(config_) : row.setting->flagIn(config_);
        if (!row.waiting()) {
            show(row, value);
        } else if (row.setting->list) {
            row.held = value >= 0 && value < choiceCount(*row.setting->list) ? value : -1;
        } else {
            row.held = value != 0 ? 1 : 0;
        }
    }
    // The units are one group of radio buttons: checking Mega unchecks Kilo.
    Binding* kilo = nullptr;
    for (Binding& row : rows_) {
        if (row.setting->id == SettingId::KiloUnits)
            kilo = &row;
        else if (row.setting->id == SettingId::MegaUnits && kilo && kilo->waiting() && row.held)
            kilo->held = 0;
    }
}

void BindingTable::ObjToVar() const
{
    for (const Binding& row : rows_) {
        if (row.setting->list)
            row.setting->indexIn(config_) =
                static_cast<std::int16_t>(row.waiting() ? row.held : row.list->currentIndex());
        else
            row.setting->flagIn(config_) = row.waiting()             ? static_cast<std::uint8_t>(row.held)
                                           : row.button->isChecked() ? 1
                                                                     : 0;
    }
}

std::string BindingTable::selectedText(SettingId setting) const
{
    const Binding* row = rowFor(setting);
    if (!row || row->kind != BindingKind::DropDown)
        return {};
    return row->waiting() ? choiceText(*row->setting->list, row->held) : row->list->currentText().toStdString();
}
