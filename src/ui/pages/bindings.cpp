#include "bindings.h"

#include <string>

#include <stdexcept>

#include <functional>

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QComboBox>
#include <QEvent>
#include <QHash>
#include <QRadioButton>
#include <QTabWidget>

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

// Calls back once for each watched object, at its first Show event, which
// comes before the object is drawn or takes the focus.
class FirstShowing : public QObject {
public:
    explicit FirstShowing(std::function<void(const QObject*)> shown) : shown_(std::move(shown)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            shown_(watched);
        }
        return false;
    }

private:
    std::function<void(const QObject*)> shown_;
};

} // namespace

BindingTable::BindingTable(Configuration& config, QWidget& window) : config_(config)
{
    // One walk over the window's controls, then a look-up per setting.
    QHash<QString, QWidget*> controls;
    for (QWidget* w : window.findChildren<QWidget*>())
        controls.insert(w->objectName(), w);

    for (const PageControl& shown : pageControls()) {
        const Setting& s = setting(shown.setting);
        Binding row{&s, BindingKind::DropDown};
        if (s.list) {
            row.list = find<QComboBox>(controls, shown.control);
        } else {
            row.button = find<QAbstractButton>(controls, shown.control);
            if (!shown.falseControl.empty()) {
                row.kind = BindingKind::RadioPair;
                row.second = find<QAbstractButton>(controls, shown.falseControl);
            } else {
                row.kind = qobject_cast<QRadioButton*>(row.button) ? BindingKind::OwnButton : BindingKind::CheckBox;
            }
        }
        rows_.push_back(row);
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
    row.list->setCurrentIndex(row.waiting ? row.pending : -1);
    row.waiting = false;
    row.pending = -1;
}

void BindingTable::fillChoiceLists()
{
    for (Binding& row : rows_) {
        if (row.kind == BindingKind::DropDown && (row.waiting || row.list->count() == 0))
            fill(row);
    }
}

void BindingTable::fillChoiceListsAsShown(QTabWidget& notebook)
{
    const QWidget* current = notebook.currentWidget();
    auto watch = std::make_unique<FirstShowing>([this](const QObject* page) { fillPage(page); });
    for (int i = 0; i < notebook.count(); ++i) {
        if (notebook.widget(i) != current)
            notebook.widget(i)->installEventFilter(watch.get());
    }
    for (Binding& row : rows_) {
        if (row.kind != BindingKind::DropDown)
            continue;
        if (current && current->isAncestorOf(row.list)) {
            fill(row);
        } else {
            row.list->clear();
            row.waiting = true;
            row.pending = -1;
        }
    }
    pageWatch_ = std::move(watch);
}

void BindingTable::fillPage(const QObject* page)
{
    for (Binding& row : rows_) {
        if (row.waiting && page->isWidgetType() && static_cast<const QWidget*>(page)->isAncestorOf(row.list))
            fill(row);
    }
}

void BindingTable::VarToObj()
{
    // In the rows' order: KiloUnits before MegaUnits, so with both true Mega
    // shows checked.
    for (Binding& row : rows_) {
        switch (row.kind) {
        case BindingKind::DropDown:
            // An index outside the list leaves the list without a selection.
            if (row.waiting) {
                const int index = row.setting->indexIn(config_);
                row.pending = index >= 0 && index < choiceCount(*row.setting->list) ? index : -1;
            } else {
                row.list->setCurrentIndex(row.setting->indexIn(config_));
            }
            break;
        case BindingKind::CheckBox:
        case BindingKind::OwnButton:
            setButtonChecked(row.button, row.setting->flagIn(config_) != 0);
            break;
        case BindingKind::RadioPair:
            setButtonChecked(row.button, row.setting->flagIn(config_) != 0);
            setButtonChecked(row.second, row.setting->flagIn(config_) == 0);
            break;
        }
    }
}

void BindingTable::ObjToVar() const
{
    for (const Binding& row : rows_) {
        if (row.kind == BindingKind::DropDown)
            row.setting->indexIn(config_) =
                static_cast<std::int16_t>(row.waiting ? row.pending : row.list->currentIndex());
        else
            row.setting->flagIn(config_) = row.button->isChecked() ? 1 : 0;
    }
}

std::string BindingTable::selectedText(SettingId setting) const
{
    const Binding* row = rowFor(setting);
    if (!row || row->kind != BindingKind::DropDown)
        return {};
    return row->waiting ? choiceText(*row->setting->list, row->pending) : row->list->currentText().toStdString();
}
