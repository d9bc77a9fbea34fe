#pragma once

#include "configuration.h"

// Settings away from the defaults in the places that cost the most: the
// split and ninth-bit indexes, the load levels, the units line of the sheet.
inline Configuration busySettings()
{
    Configuration c;
    LoadDefaults(c);
    c.CTIndex = 300;
    c.PTIndex = 257;
    c.LineACIndex = 8;
    c.Version104 = 1;
    c.Alarm1.OverIndex = 5;
    c.Alarm2.ResetThresholdIndex = 5;
    c.LSShedIndex = 37;
    c.LSRestoreIndex = 50;
    return c;
}
