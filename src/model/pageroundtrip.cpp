/*
 * Copies the record and rewrites each catalogued setting from the untouched original; the units
 * rule comes last because it needs both flags already read back.
 */
#include "pageroundtrip.h"

#include "catalogue.h"

Configuration throughThePages(const Configuration& config)
{
    Configuration shown = config;
    for (const Setting& s : settings()) {
        if (s.list) {
            const int index = s.indexIn(config);
            s.indexIn(shown) = index >= 0 && index < choiceCount(*s.list) ? static_cast<std::int16_t>(index) : -1;
        } else {
            s.flagIn(shown) = s.flagIn(config) != 0 ? 1 : 0;
        }
    }
    // Checking Mega unchecks Kilo, its other button.
    if (shown.KiloUnits && shown.MegaUnits)
        shown.KiloUnits = 0;
    return shown;
}
