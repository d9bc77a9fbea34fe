#include <QtTest>

#include "settingsfixture.h"
#include "filelayout.h"
#include "switchbank.h"

namespace {

QByteArray hex(const SettingsBytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())).toHex(' ');
}

// Settings with every field away from its default, so that a field written
// at the wrong offset cannot go unnoticed.
Configuration busySettings()
{
    Configuration c = defaultSettings();
    c.CTIndex = 300;
    c.PTIndex = 257;
    c.LineACIndex = 12;
    c.Hz50 = 1;
    c.CurrentDmdIndex = 3;
    c.PowerDmdIndex = 6;
    c.FixedWindow = 1;
    c.ModeOM7K = 0;
    c.PhaseABC = 0;
    c.NetworkProgrammable = 0;
    c.Wire3 = 1;
    c.ResetEnergyEnabled = 0;
    c.VarSignNegative = 0;
    c.Alarm1 = {1, 0, 1, 0, 1, 0, 1, 2, 3, 4, 5, 6, 1, 0, 0};
    c.Alarm2 = {0, 1, 0, 1, 0, 1, 7, 6, 5, 4, 3, 2, 0, 1, 0};
    c.InputSync = 0;
    c.OutputPulse = 0;
    c.DemandSyncInput = 0;
    c.PulseParamIndex = 5;
    c.PulseRateIndex = 14;
    c.LSParamIndex = 11;
    c.LSShedIndex = 37;
    c.LSRestoreIndex = 50;
    c.Version104 = 1;
    c.KiloUnits = 0;
    c.MegaUnits = 1;
    return c;
}

} // namespace

class TestFileLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void defaultsBytes()
    {
        QCOMPARE(hex(encodeSettingsFile(defaultSettings())),
                 QByteArray("00 00 00 00 01 00 00 00 00 00 00 00 01 01 01 00 01 01 00 00 00 00 00 00 00 00 00 "
                            "00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                            "00 00 00 00 00 01 01 01 00 00 00 00 00 00 00 00 00 00 00 01 00 01"));
    }

    void fieldsAtTheirOffsets_data()
    {
        QTest::addColumn<std::function<void(Configuration&)>>("change");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("bytes");
        using F = std::function<void(Configuration&)>;
        QTest::newRow("index 300 is 2C 01")
            << F([](Configuration& c) { c.CTIndex = 300; }) << 0 << QByteArray("\x2c\x01", 2);
        QTest::newRow("-1 is FF FF") << F([](Configuration& c) { c.PTIndex = -1; }) << 2 << QByteArray("\xff\xff", 2);
        QTest::newRow("Hz50 before the demand intervals")
            << F([](Configuration& c) { c.Hz50 = 1; }) << 6 << QByteArray("\x01", 1);
        QTest::newRow("power demand after current demand")
            << F([](Configuration& c) { c.PowerDmdIndex = 7; }) << 9 << QByteArray("\x07\x00", 2);
        QTest::newRow("Alarm1 reversal before loss")
            << F([](Configuration& c) { c.Alarm1.VoltageReversal = 1; }) << 21 << QByteArray("\x01\x00", 2);
        QTest::newRow("Alarm1 loss after reversal")
            << F([](Configuration& c) { c.Alarm1.VoltageLoss = 1; }) << 21 << QByteArray("\x00\x01", 2);
        QTest::newRow("Alarm2 reversal before loss")
            << F([](Configuration& c) { c.Alarm2.VoltageReversal = 1; }) << 42 << QByteArray("\x01\x00", 2);
        QTest::newRow("Alarm2 over level")
            << F([](Configuration& c) { c.Alarm2.OverIndex = 6; }) << 51 << QByteArray("\x06\x00", 2);
        QTest::newRow("Alarm2 mode") << F([](Configuration& c) { c.Alarm2.Mode1 = 0; }) << 59 << QByteArray("\x00", 1);
        QTest::newRow("restore level") << F([](Configuration& c) { c.LSRestoreIndex = 50; }) << 70
                                       << QByteArray("\x32\x00", 2);
        QTest::newRow("version and units") << F([](Configuration& c) {
            c.Version104 = 1;
            c.KiloUnits = 0;
            c.MegaUnits = 1;
        }) << 72 << QByteArray("\x01\x00\x01", 3);
        QTest::newRow("demand sync input last")
            << F([](Configuration& c) { c.DemandSyncInput = 0; }) << 75 << QByteArray("\x00", 1);
        QTest::newRow("a Boolean byte of 2 is written as 1")
            << F([](Configuration& c) { c.Wire3 = 2; }) << 15 << QByteArray("\x01", 1);
    }

    void fieldsAtTheirOffsets()
    {
        QFETCH(std::function<void(Configuration&)>, change);
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        Configuration c = defaultSettings();
        change(c);
        const SettingsBytes file = encodeSettingsFile(c);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(file.data()) + offset, bytes.size()), bytes);
    }

    void roundTrip()
    {
        const Configuration busy = busySettings();
        Configuration back = defaultSettings();
        const SettingsBytes bytes = encodeSettingsFile(busy);
        overlaySettingsFile(bytes, back);
        QCOMPARE(back, busy);
    }

    void shortAndLongFiles_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<std::function<void(Configuration&)>>("expect");
        using F = std::function<void(Configuration&)>;
        // The file holds busySettings(); the record starts as the defaults.
        QTest::newRow("0 bytes change nothing") << 0 << F([](Configuration& c) { c = defaultSettings(); });
        QTest::newRow("1 byte replaces the low byte of CTIndex") << 1 << F([](Configuration& c) {
            c = defaultSettings();
            c.CTIndex = 0x2C; // 300 = 0x012C; the high byte stays 0
        });
        QTest::newRow("75 bytes keep DemandSyncInput") << 75 << F([](Configuration& c) {
            c = busySettings();
            c.DemandSyncInput = 1;
        });
        QTest::newRow("76 bytes") << 76 << F([](Configuration& c) { c = busySettings(); });
        QTest::newRow("100 bytes ignore the rest") << 100 << F([](Configuration& c) { c = busySettings(); });
    }

    void shortAndLongFiles()
    {
        QFETCH(int, size);
        QFETCH(std::function<void(Configuration&)>, expect);
        const SettingsBytes bytes = encodeSettingsFile(busySettings());
        std::vector<std::uint8_t> file(bytes.begin(), bytes.end());
        file.resize(static_cast<std::size_t>(size), 0xEE);
        Configuration c = defaultSettings();
        overlaySettingsFile(file, c);
        Configuration expected;
        expect(expected);
        QCOMPARE(c, expected);
    }

    void halfAnIndexKeepsItsHighByte()
    {
        Configuration c = defaultSettings();
        c.PTIndex = 0x0155;
        SettingsBytes bytes = encodeSettingsFile(defaultSettings());
        bytes[2] = 0x07;
        overlaySettingsFile(std::span(bytes.data(), 3), c);
        QCOMPARE(c.PTIndex, 0x0107);
    }

    void bytesAreTakenAsTheyAre()
    {
        SettingsBytes bytes = encodeSettingsFile(defaultSettings());
        bytes[21] = 1;   // Alarm1.VoltageReversal
        bytes[22] = 0;   // Alarm1.VoltageLoss
        bytes[15] = 2;   // Wire3
        bytes[4] = 0x20; // LineACIndex 32, outside its list
        Configuration c = defaultSettings();
        overlaySettingsFile(bytes, c);
        QCOMPARE(c.Alarm1.VoltageReversal, 1);
        QCOMPARE(c.Alarm1.VoltageLoss, 0);
        QCOMPARE(c.Wire3, 2);
        QCOMPARE(c.LineACIndex, 32);

        // The 2 counts as true and comes back from the switches as 1.
        QVERIFY(!switchOn(SetSwitches(c), 1, 1));
        ReadSwitches(SetSwitches(c), c);
        QCOMPARE(c.Wire3, 1);
    }
};

QTEST_GUILESS_MAIN(TestFileLayout)
#include "test_filelayout.moc"
