#pragma once

// Records as a settings file may hold them but no page can show: indexes
// outside their lists (-1, the list's length, 512, anything), Boolean bytes
// above 1, KiloUnits and MegaUnits both true.
#include <QByteArray>
#include <QRandomGenerator>

#include <cstdint>

#include "catalogue.h"
#include "configuration.h"
#include "tripreset.h"

// `labelsComputable` keeps the indexes the trip/reset labels read inside
// their lists, so that the window and om7tool both make a sheet of it.
inline Configuration oddSettings(QRandomGenerator& random, bool labelsComputable)
{
    Configuration c;
    LoadDefaults(c);
    for (const Setting& s : settings()) {
        if (s.list) {
            const int count = choiceCount(*s.list);
            int index = random.bounded(count);
            switch (random.bounded(6)) {
            case 0:
                index = -1;
                break;
            case 1:
                index = count;
                break;
            case 2:
                index = 512;
                break;
            case 3:
                index = static_cast<std::int16_t>(random.generate());
                break;
            default:
                break;
            }
            s.indexIn(c) = static_cast<std::int16_t>(index);
        } else {
            const int choices[] = {0, 1, 1, 2, 255};
            s.flagIn(c) = static_cast<std::uint8_t>(choices[random.bounded(5)]);
        }
    }
    if (labelsComputable) {
        for (int alarm = 0; alarm < 2; ++alarm)
            for (const SettingId id : tripResetSettings(alarm)) {
                const Setting& s = setting(id);
                if (s.indexIn(c) < 0 || s.indexIn(c) >= choiceCount(*s.list))
                    s.indexIn(c) = static_cast<std::int16_t>(random.bounded(choiceCount(*s.list)));
            }
    }
    return c;
}

// The fields in which two records differ, for a failure message:
// "Alarm1.CurrentLoss is 0x14, expected 0x13; ".
inline QByteArray differingFields(const Configuration& actual, const Configuration& expected)
{
    QByteArray names;
    for (const Setting& s : settings()) {
        const int a = s.list ? s.indexIn(actual) : s.flagIn(actual);
        const int e = s.list ? s.indexIn(expected) : s.flagIn(expected);
        if (a != e)
            names += QByteArray(s.name.data(), qsizetype(s.name.size())) + " is 0x" + QByteArray::number(a, 16) +
                     ", expected 0x" + QByteArray::number(e, 16) + "; ";
    }
    return names;
}
