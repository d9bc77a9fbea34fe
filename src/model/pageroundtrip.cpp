#include "pageroundtrip.h"

#include "catalogue.h"

Configuration throughThePages(const Configuration& config)
{
    Configuration shown = config;
    // Walked at compile time: each field read and written directly, not
    // through its accessor (a sheet of every file of a fleet comes here).
    forEachSetting([&]<std::size_t I>() {
        constexpr const Setting& s = settings()[I];
        if constexpr (s.list.has_value()) {
            const int index = s.indexIn(config);
            s.indexIn(shown) = index >= 0 && index < choiceCount(*s.list) ? static_cast<std::int16_t>(index) : -1;
        } else {
            s.flagIn(shown) = s.flagIn(config) != 0 ? 1 : 0;
        }
    });
    // Checking Mega unchecks Kilo, its other button.
    if (shown.KiloUnits && shown.MegaUnits)
        shown.KiloUnits = 0;
    return shown;
}
