/*
 * Holds the settings catalogue to its own rules, using the table from settings() and the lookups
 * built around it. One test walks the switches and asks which rows claim them, another walks the
 * rows and asks whether their switch runs cover their lists, and a third writes through each row's
 * accessor to see which member changes. A small table of known switches ties the layout to
 * particular settings. The tests share no state, so they can run in any order.
 */
#include <QtTest>

#include <bit>
#include <set>
#include <string>

#include "catalogue.h"
#include "switchbank.h"

class TestCatalogue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each of the 120 switches of positions 1 to F belongs to exactly one
    // setting or is one of the three settingless ones; position 0 to none.
    void everySwitchHasOneOwner()
    {
        int owned = 0;
        // Starts at 0 so that position 0 is shown to have no owner, too.
        for (int p = 0; p <= 15; ++p) {
            for (int sw = 1; sw <= 8; ++sw) {
                int claims = 0;
                // Claims are counted straight from the runs because switchOwner gives back a
                // single row and could not reveal two rows claiming the same switch.
                for (const Setting& s : settings())
                    for (const SwitchRun& run : s.runs)
                        claims += run.holds(p, sw) ? 1 : 0;
                const QByteArray where = QByteArray::number(p) + '.' + QByteArray::number(sw);
                if (p == 0 || isSettinglessSwitch(p, sw)) {
                    QVERIFY2(claims == 0, where);
                    QVERIFY2(switchOwner(p, sw) == nullptr, where);
                } else {
                    QVERIFY2(claims == 1, where);
                    QVERIFY2(switchOwner(p, sw) != nullptr, where);
                    ++owned;
                }
            }
        }
        // 15 positions of 8 switches less 3. The loop takes isSettinglessSwitch at its word, so
        // this total is what catches a switch wrongly added to or dropped from that set.
        QCOMPARE(owned, 117);
    }

    // The ownership count would still pass if two settings traded switches; these rows pin which
    // setting owns which switch.
    void ownerOfASwitch_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("switchNumber");
        QTest::addColumn<int>("owner");

        QTest::newRow("frequency") << 1 << 2 << int(SettingId::Hz50);
        QTest::newRow("ninth bit of CT") << 1 << 8 << int(SettingId::CTIndex);
        QTest::newRow("ninth bit of PT") << 1 << 7 << int(SettingId::PTIndex);
        QTest::newRow("units") << 5 << 2 << int(SettingId::KiloUnits);
        QTest::newRow("Alarm1 over, bit 0") << 8 << 8 << int(SettingId::Alarm1OverIndex);
        QTest::newRow("Alarm2 over, bit 2") << 11 << 2 << int(SettingId::Alarm2OverIndex);
        QTest::newRow("Alarm2 threshold") << 12 << 6 << int(SettingId::Alarm2ResetThresholdIndex);
        QTest::newRow("shed level, bit 5") << 13 << 6 << int(SettingId::LSShedIndex);
        QTest::newRow("rate") << 15 << 8 << int(SettingId::PulseRateIndex);
    }

    void ownerOfASwitch()
    {
        QFETCH(int, position);
        QFETCH(int, switchNumber);
        QFETCH(int, owner);
        const Setting* s = switchOwner(position, switchNumber);
        // Leaves the test on a null owner, before the dereference below.
        QVERIFY(s);
        QCOMPARE(int(s->id), owner);
    }

    // An index's runs hold each bit of its list's indexes once; a Boolean
    // has one switch, or none where the encoding derives or keeps it.
    void runsFitTheirLists()
    {
        for (const Setting& s : settings()) {
            const QByteArray name(s.name.data(), qsizetype(s.name.size()));
            if (!s.list) {
                const bool unswitched = s.decoded != Decoded::FromSwitches;
                QVERIFY2(s.runs.size() == (unswitched ? 0u : 1u), name);
                if (!unswitched)
                    QVERIFY2(s.runs.front().width == 1, name);
                continue;
            }
            const int count = choiceCount(*s.list);
            // With a power of two, count - 1 is a mask of all index bits, so no switch pattern
            // decodes to an index past the end of the list.
            QVERIFY2(std::has_single_bit(unsigned(count)), name);
            unsigned bits = 0;
            for (const SwitchRun& run : s.runs) {
                // A run of width 4 with lowBit 2 gives 1111 shifted to 111100, or 60; with a run
                // of width 2 at bit 0 (3) it fills 63, the mask of a 64-item list.
                const unsigned mine = ((1u << run.width) - 1u) << run.lowBit;
                QVERIFY2((bits & mine) == 0, name);
                bits |= mine;
            }
            QVERIFY2(bits == unsigned(count - 1), name);
        }
        QCOMPARE(setting(SettingId::Version104).decoded, Decoded::Kept);
        QCOMPARE(setting(SettingId::MegaUnits).decoded, Decoded::NotKiloUnits);
    }

    // Every row reaches a member of its own, of its alarm where it has one,
    // and is found by its name: writing one setting changes no other.
    void everyRowReachesItsOwnMember()
    {
        std::set<std::string_view> names;
        for (const Setting& target : settings()) {
            const QByteArray name(target.name.data(), qsizetype(target.name.size()));
            QVERIFY2(names.insert(target.name).second, name);
            QCOMPARE(findSetting(target.name), &target);
            Configuration c;
            const Configuration before = c;
            // 77 serves as a marker and must differ from each member's default, or the write would
            // go unnoticed.
            if (target.list)
                target.indexIn(c) = 77;
            else
                target.flagIn(c) = 77;
            int changed = 0;
            for (const Setting& s : settings()) {
                const bool differs = s.list ? s.indexIn(c) != s.indexIn(before) : s.flagIn(c) != s.flagIn(before);
                changed += differs ? 1 : 0;
            }
            // Two rows sharing one member would both differ and give 2.
            QVERIFY2(changed == 1, name);

            const std::optional<int> alarm = alarmOf(target.id);
            QCOMPARE(target.name.starts_with("Alarm"), alarm.has_value());
            if (alarm) {
                QVERIFY2(target.name.starts_with(std::string(alarmName(*alarm)) + '.'), name);
                QVERIFY2((*alarm == 0 ? c.Alarm1 != before.Alarm1 : c.Alarm2 != before.Alarm2), name);
                // Relies on the alarm ids being contiguous, Alarm1's block then Alarm2's in the
                // same field order: the third id of Alarm2 lies kAlarmFieldCount + 2 from the
                // start, which leaves field 2.
                const auto field = static_cast<AlarmField>(
                    (indexOf(target.id) - indexOf(SettingId::Alarm1CurrentLoss)) % kAlarmFieldCount);
                QCOMPARE(alarmSetting(*alarm, field), target.id);
            }
        }
        QCOMPARE(names.size(), kSettingCount);
        QCOMPARE(findSetting("NoSuchSetting"), nullptr);
    }
};

QTEST_GUILESS_MAIN(TestCatalogue)
#include "test_catalogue.moc"
