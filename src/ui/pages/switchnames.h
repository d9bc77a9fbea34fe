#pragma once

#include <array>

#include <QString>

#include "catalogue.h"
#include "switchbank.h"

class QWidget;

// The setting a switch belongs to, in the words of the pages, read from the
// form's captions once: "Frequency Selection", "Alarm1 Overvoltage", "Load
// Shed Parameter".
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

private:
    std::array<QString, kSettingCount> names_;
};
