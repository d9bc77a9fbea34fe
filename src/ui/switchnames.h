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

    // What a switch of the picture says to a screen reader and in its
    // tooltip: "Position 1, switch 2: Frequency Selection, ON", with the
    // state word as the sheet writes it ("ON" or "off") and the position as
    // the device's select switch names it (0 to F).
    QString describe(const SwitchBank& switches, int position, int switchNumber) const;

private:
    std::array<QString, kSettingCount> names_;
};
