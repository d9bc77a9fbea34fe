/*
 * Looks settings up by walking the catalogue's table in order, by exact, case-sensitive name or by
 * switch; the pointers returned lead into that table, and nullptr means no match.
 */
#include "catalogue.h"

const Setting* findSetting(std::string_view name)
{
    for (const Setting& s : settings()) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

const Setting* switchOwner(int position, int switchNumber)
{
    for (const Setting& s : settings()) {
        for (const SwitchRun& run : s.runs) {
            if (run.holds(position, switchNumber))
                return &s;
        }
    }
    return nullptr;
}

bool isSettinglessSwitch(int position, int switchNumber)
{
    return position == 5 && switchNumber >= 3 && switchNumber <= 5;
}
