#include <QtTest>

#include <bit>
#include <set>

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
        for (int p = 0; p <= 15; ++p) {
            for (int sw = 1; sw <= 8; ++sw) {
                int claims = 0;
                for (const Setting& s : settings())
                    for (const SwitchRun& run : s.switchRuns())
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
        QCOMPARE(owned, 117);
    }

    void ownerOfASwitch_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("switchNumber");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");

        QTest::newRow("frequency") << 1 << 2 << "Hz50"
                                   << "Frequency Selection";
        QTest::newRow("ninth bit of CT") << 1 << 8 << "CTIndex"
                                         << "Current Transformer Primary";
        QTest::newRow("ninth bit of PT") << 1 << 7 << "PTIndex"
                                         << "Voltage Transformer Ratio";
        QTest::newRow("units") << 5 << 2 << "KiloUnits"
                               << "Kilo Units";
        QTest::newRow("Alarm1 over, bit 0") << 8 << 8 << "Alarm1.OverIndex"
                                            << "Overvoltage";
        QTest::newRow("Alarm2 over, bit 2") << 11 << 2 << "Alarm2.OverIndex"
                                            << "Overvoltage";
        QTest::newRow("Alarm2 threshold") << 12 << 6 << "Alarm2.ResetThresholdIndex"
                                          << "Reset Threshold";
        QTest::newRow("shed level, bit 5") << 13 << 6 << "LSShedIndex"
                                           << "Shed Load";
        QTest::newRow("rate") << 15 << 8 << "PulseRateIndex"
                              << "Rate";
    }

    void ownerOfASwitch()
    {
        QFETCH(int, position);
        QFETCH(int, switchNumber);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        const Setting* s = switchOwner(position, switchNumber);
        QVERIFY(s);
        QCOMPARE(QString::fromStdString(s->name), name);
        QCOMPARE(QString::fromUtf8(s->caption.data(), qsizetype(s->caption.size())), caption);
    }

    // An index's runs hold each bit of its list's indexes once; a Boolean
    // has one switch, or none where the encoding derives or keeps it.
    void runsFitTheirLists()
    {
        for (const Setting& s : settings()) {
            const QByteArray name = QByteArray::fromStdString(s.name);
            if (s.kind == SettingKind::Boolean) {
                const bool unswitched = s.decoded != Decoded::FromSwitches;
                QVERIFY2(s.runCount == (unswitched ? 0 : 1), name);
                if (!unswitched)
                    QVERIFY2(s.runs[0].width == 1, name);
                continue;
            }
            const int count = choiceCount(s.list);
            QVERIFY2(std::has_single_bit(unsigned(count)), name);
            unsigned bits = 0;
            for (const SwitchRun& run : s.switchRuns()) {
                const unsigned mine = ((1u << run.width) - 1u) << run.lowBit;
                QVERIFY2((bits & mine) == 0, name);
                bits |= mine;
            }
            QVERIFY2(bits == unsigned(count - 1), name);
        }
        QCOMPARE(findSetting("Version104")->decoded, Decoded::Kept);
        QCOMPARE(findSetting("MegaUnits")->decoded, Decoded::NotKiloUnits);
    }

    // Every row reaches a member of its own: writing one setting changes
    // no other.
    void everyRowReachesItsOwnMember()
    {
        const std::vector<Setting>& all = settings();
        QCOMPARE(all.size(), 54u);
        std::set<std::string> names;
        for (const Setting& target : all) {
            QVERIFY(names.insert(target.name).second);
            Configuration c;
            const Configuration before = c;
            if (target.kind == SettingKind::Index)
                target.indexIn(c) = 77;
            else
                target.flagIn(c) = 77;
            int changed = 0;
            for (const Setting& s : all) {
                const bool differs =
                    s.kind == SettingKind::Index ? s.indexIn(c) != s.indexIn(before) : s.flagIn(c) != s.flagIn(before);
                changed += differs ? 1 : 0;
            }
            QVERIFY2(changed == 1, target.name.c_str());
        }
        QCOMPARE(findSetting("Alarm2.Mode1")->page, SettingPage::Alarm2);
        QCOMPARE(findSetting("NoSuchSetting"), nullptr);
    }

    // Both other orders hold every setting once.
    void ordersArePermutations()
    {
        for (const auto* order : {&settingsInPageOrder(), &settingsInFileOrder()}) {
            std::set<const Setting*> seen(order->begin(), order->end());
            QCOMPARE(order->size(), settings().size());
            QCOMPARE(seen.size(), settings().size());
        }
    }
};

QTEST_GUILESS_MAIN(TestCatalogue)
#include "test_catalogue.moc"
