#pragma once

#include <array>

#include <QString>

#include "catalogue.h"
#include "configuration.h"
#include "switchbank.h"
#include "switchnaming.h"

class QWidget;

// The setting a switch belongs to, in the words of the pages, read from the
// form's captions once and named by the core's rules (switchnaming.h): "Frequency Selection", "Alarm1 Overvoltage",
// "Load Shed Parameter".
class SwitchNames {
public:
    // `window` holds the settings pages with the controls of pagecontrols.h.
    explicit SwitchNames(const QWidget& window);

    // The empty text for a switch that carries no setting.
    QString settingName(int position, int switchNumber) const;

    // A switch of the picture as a screen reader names it, the position as
    // the device's select switch names it (0 to F): "Position 1, switch 2:
    // Frequency Selection". Its state is the check box's, not part of the
    // name.
    QString name(int position, int switchNumber) const;

    // The same with the state word as the sheet writes it ("ON" or "off"),
    // as its tooltip reads: "Position 1, switch 2: Frequency Selection, ON".
    QString describe(const SwitchBank& switches, int position, int switchNumber) const;

    // What ON stands for, in the words of the pages: "ON: 60 Hertz" (ten
    // settings are stored the other way round), "ON: 2250 : 5" for a switch
    // of an index, the value it gives with the other switches as they are.
    // The empty text for a switch without a setting.
    QString onMeaning(const SwitchBank& switches, int position, int switchNumber) const;

    // A setting's value as its page shows it, its unit after it: "60
    // Hertz", "120 VAC", "checked" or "not checked" for a check box, "outside
    // the list" for an index no list item has.
    QString valueText(SettingId id, const Configuration& config) const;

    // The text beside a drop-down that gives its unit (": 5", "VAC", "min.",
    // "sec.", "%"), or the empty text.
    QString unit(SettingId id) const { return QString::fromStdString(shown_[indexOf(id)].unit); }

private:
    ShownSettings shown_;
    SwitchSettingNames names_;
};

// The label right of a drop-down on its row, close by, that names no
// control: the drop-down's unit (": 5", "VAC", "min.", "sec.", "%"), or the
// empty text.
QString unitBeside(const QWidget& list);
