#pragma once

// Settings records for the tests, and a way to name a field of the record
// in a test's own table without taking it from the library: the table then
// checks the library's catalogue instead of repeating it.
#include <cstdint>

#include "configuration.h"

inline Configuration defaultSettings()
{
    Configuration c;
    LoadDefaults(c);
    return c;
}

// A setter and a getter of one field, as two lambdas for a table row:
// OM7_INDEX_FIELD(Alarm1.OverIndex), OM7_FLAG_FIELD(Hz50).
#define OM7_INDEX_FIELD(path)                                                                                          \
    [](Configuration& c, int v) { c.path = static_cast<std::int16_t>(v); },                                            \
        [](const Configuration& c) { return int(c.path); }
#define OM7_FLAG_FIELD(path)                                                                                           \
    [](Configuration& c, int v) { c.path = static_cast<std::uint8_t>(v); },                                            \
        [](const Configuration& c) { return int(c.path); }
