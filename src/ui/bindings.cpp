#include "bindings.h"

#include <QAbstractButton>
#include <QComboBox>

#include "ui_xrom7km.h"

namespace {

Binding DropDown(const char* field, std::int16_t& index, QComboBox* list, ChoiceList choices)
{
    return {field, BindingKind::DropDown, &index, nullptr, list, choices, nullptr, nullptr};
}

Binding Check(const char* field, std::uint8_t& flag, QAbstractButton* box)
{
    return {field, BindingKind::CheckBox, nullptr, &flag, nullptr, ChoiceList::CT, box, nullptr};
}

Binding Pair(const char* field, std::uint8_t& flag, QAbstractButton* isTrue, QAbstractButton* isFalse)
{
    return {field, BindingKind::RadioPair, nullptr, &flag, nullptr, ChoiceList::CT, isTrue, isFalse};
}

Binding Own(const char* field, std::uint8_t& flag, QAbstractButton* button)
{
    return {field, BindingKind::OwnButton, nullptr, &flag, nullptr, ChoiceList::CT, button, nullptr};
}

// The fifteen rows of one alarm; the two pages have twin controls.
struct AlarmControls {
    QAbstractButton *currentLoss, *overvoltage, *undervoltage, *voltageLoss, *voltageReversal, *voltageUnbalance;
    QComboBox *delay, *resetDelay, *resetThreshold, *over, *under, *unbalance;
    QAbstractButton *enable, *disable, *latch, *unlatch, *mode1, *mode2;
};

void AppendAlarm(std::vector<Binding>& rows, const char* const names[15], AlarmSettings& a, const AlarmControls& c)
{
    rows.insert(rows.end(), {
        Check(names[0], a.CurrentLoss, c.currentLoss),
        Check(names[1], a.Overvoltage, c.overvoltage),
        Check(names[2], a.Undervoltage, c.undervoltage),
        Check(names[3], a.VoltageLoss, c.voltageLoss),
        Check(names[4], a.VoltageReversal, c.voltageReversal),
        Check(names[5], a.VoltageUnbalance, c.voltageUnbalance),
        DropDown(names[6], a.DelayIndex, c.delay, ChoiceList::AlarmDelay),
        DropDown(names[7], a.ResetDelayIndex, c.resetDelay, ChoiceList::ResetDelay),
        DropDown(names[8], a.ResetThresholdIndex, c.resetThreshold, ChoiceList::ResetThreshold),
        DropDown(names[9], a.OverIndex, c.over, ChoiceList::OverDetect),
        DropDown(names[10], a.UnderIndex, c.under, ChoiceList::UnderDetect),
        DropDown(names[11], a.UnbalanceIndex, c.unbalance, ChoiceList::Unbalance),
        Pair(names[12], a.Enabled, c.enable, c.disable),
        Pair(names[13], a.Latched, c.latch, c.unlatch),
        Pair(names[14], a.Mode1, c.mode1, c.mode2),
    });
}

constexpr const char* kAlarm1Names[15] = {
    "Alarm1.CurrentLoss", "Alarm1.Overvoltage", "Alarm1.Undervoltage", "Alarm1.VoltageLoss",
    "Alarm1.VoltageReversal", "Alarm1.VoltageUnbalance", "Alarm1.DelayIndex", "Alarm1.ResetDelayIndex",
    "Alarm1.ResetThresholdIndex", "Alarm1.OverIndex", "Alarm1.UnderIndex", "Alarm1.UnbalanceIndex",
    "Alarm1.Enabled", "Alarm1.Latched", "Alarm1.Mode1",
};
constexpr const char* kAlarm2Names[15] = {
    "Alarm2.CurrentLoss", "Alarm2.Overvoltage", "Alarm2.Undervoltage", "Alarm2.VoltageLoss",
    "Alarm2.VoltageReversal", "Alarm2.VoltageUnbalance", "Alarm2.DelayIndex", "Alarm2.ResetDelayIndex",
    "Alarm2.ResetThresholdIndex", "Alarm2.OverIndex", "Alarm2.UnderIndex", "Alarm2.UnbalanceIndex",
    "Alarm2.Enabled", "Alarm2.Latched", "Alarm2.Mode1",
};

} // namespace

BindingTable::BindingTable(Configuration& c, Ui::TMainForm& ui)
{
    rows_ = {
        DropDown("CTIndex", c.CTIndex, ui.CTCB, ChoiceList::CT),
        DropDown("PTIndex", c.PTIndex, ui.PTCB, ChoiceList::PT),
        DropDown("LineACIndex", c.LineACIndex, ui.LineACCB, ChoiceList::LineAC),
        Pair("Hz50", c.Hz50, ui.Hz50RB, ui.Hz60RB),
        DropDown("CurrentDmdIndex", c.CurrentDmdIndex, ui.CurrentDmdCB, ChoiceList::Demand),
        DropDown("PowerDmdIndex", c.PowerDmdIndex, ui.PowerDmdCB, ChoiceList::Demand),
        Pair("FixedWindow", c.FixedWindow, ui.FixedRB, ui.SlidingRB),
        Pair("ModeOM7K", c.ModeOM7K, ui.OM7KRB, ui.OMIIRB),
        Pair("NetworkProgrammable", c.NetworkProgrammable, ui.ZPERB, ui.ZPDRB),
        Pair("PhaseABC", c.PhaseABC, ui.ABCRB, ui.CBARB),
        Pair("Wire3", c.Wire3, ui.W3RB, ui.W4RB),
        Pair("ResetEnergyEnabled", c.ResetEnergyEnabled, ui.RERB, ui.RDRB),
        Pair("VarSignNegative", c.VarSignNegative, ui.INegRB, ui.IPosRB),
    };
    AppendAlarm(rows_, kAlarm1Names, c.Alarm1,
                {ui.CurrentLossChB1, ui.OvervoltageChB1, ui.UndervoltageChB1, ui.VoltageLossChB1,
                 ui.VoltageReversalChB1, ui.VoltageUnbalanceChB1, ui.ADelayCB1, ui.ResetDelayCB1,
                 ui.ResetThresholdCB1, ui.OverDetectCB1, ui.UnderDetectCB1, ui.PUCB1, ui.AEnableRB1,
                 ui.ADisableRB1, ui.ALatchRB1, ui.AUnlatchRB1, ui.AMode1RB1, ui.AMode2RB1});
    AppendAlarm(rows_, kAlarm2Names, c.Alarm2,
                {ui.CurrentLossChB, ui.OvervoltageChB, ui.UndervoltageChB, ui.VoltageLossChB,
                 ui.VoltageReversalChB, ui.VoltageUnbalanceChB, ui.ADelayCB, ui.ResetDelayCB,
                 ui.ResetThresholdCB, ui.OverDetectCB, ui.UnderDetectCB, ui.PUCB, ui.AEnableRB,
                 ui.ADisableRB, ui.ALatchRB, ui.AUnlatchRB, ui.AMode1RB, ui.AMode2RB});
    rows_.insert(rows_.end(), {
        Pair("InputSync", c.InputSync, ui.SyncRB, ui.ResetRB),
        Pair("OutputPulse", c.OutputPulse, ui.PulseRB, ui.LoadRB),
        DropDown("PulseParamIndex", c.PulseParamIndex, ui.ParamCB, ChoiceList::PulseParam),
        DropDown("PulseRateIndex", c.PulseRateIndex, ui.RateCB, ChoiceList::PulseRate),
        DropDown("LSParamIndex", c.LSParamIndex, ui.LSParamCB, ChoiceList::LSParam),
        DropDown("LSShedIndex", c.LSShedIndex, ui.LSShedCB, ChoiceList::LSLevel),
        DropDown("LSRestoreIndex", c.LSRestoreIndex, ui.LSRestoreCB, ChoiceList::LSLevel),
        Check("Version104", c.Version104, ui.VerCB),
        Own("KiloUnits", c.KiloUnits, ui.VerKRB),
        Own("MegaUnits", c.MegaUnits, ui.VerMRB),
        Pair("DemandSyncInput", c.DemandSyncInput, ui.DmdInputRB, ui.DmdTimeRB),
    });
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
    for (const Binding& row : rows_) {
        if (row.kind != BindingKind::DropDown)
            continue;
        QStringList items;
        for (const std::string& text : ChoiceItems(row.choices))
            items << QString::fromStdString(text);
        row.list->clear();
        row.list->addItems(items);
        row.list->setCurrentIndex(-1);
    }
}

void BindingTable::VarToObj() const
{
    for (const Binding& row : rows_) {
        switch (row.kind) {
        case BindingKind::DropDown:
            // An index outside the list leaves the list without a selection.
            row.list->setCurrentIndex(*row.index);
            break;
        case BindingKind::CheckBox:
        case BindingKind::OwnButton:
            SetButtonChecked(row.button, *row.flag != 0);
            break;
        case BindingKind::RadioPair:
            SetButtonChecked(row.button, *row.flag != 0);
            SetButtonChecked(row.second, *row.flag == 0);
            break;
        }
    }
}

void BindingTable::ObjToVar() const
{
    for (const Binding& row : rows_) {
        if (row.kind == BindingKind::DropDown)
            *row.index = static_cast<std::int16_t>(row.list->currentIndex());
        else
            *row.flag = row.button->isChecked() ? 1 : 0;
    }
}
