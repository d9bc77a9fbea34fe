#pragma once

#include <QString>

#include "switchbank.h"

// The setting a switch belongs to, in the words of the pages:
// "Frequency Selection", "Alarm1 Overvoltage", "Load Shed Parameter"; the
// empty text for a switch that carries no setting.
QString switchSettingName(int position, int switchNumber);

// What a switch of the picture says to a screen reader and in its tooltip:
// "Position 1, switch 2: Frequency Selection, ON", with the state word as
// the sheet writes it ("ON" or "off") and the position as the device's
// select switch names it (0 to F).
QString switchDescription(const SwitchBank& switches, int position, int switchNumber);
