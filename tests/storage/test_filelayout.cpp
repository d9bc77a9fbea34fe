/*
 * Pins the byte layout of the 76-byte settings file in both directions. encodeSettingsFile turns a
 * Configuration into bytes, writing any non-zero Boolean as 1, while overlaySettingsFile lays
 * bytes over a record that already holds values and takes them as they come. The record passed to
 * the overlay therefore matters: whatever the file does not reach keeps its earlier value. Two
 * builders supply the records, one with plausible values and one with a distinct value per field,
 * and the tests compare them with literal bytes, with the catalogue's offsets and with the result
 * of reading back.
 */
#include <QtTest>

#include "catalogue.h"
#include "filelayout.h"
#include "oddsettings.h"
#include "settingsfixture.h"
#include "switchbank.h"

namespace {

// The expected strings in this file must follow the same form, lower-case digits with one space
// between bytes, because the comparison is textual.
QByteArray hex(const SettingsBytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())).toHex(' ');
}

// Settings with every field away from its default, so that a field written
// at the wrong offset cannot go unnoticed.
Configuration busySettings()
{
    Configuration c = defaultSettings();
    // 300 is 0x012C, so the two bytes of the index differ and an exchange of low and high byte
    // shows. 257 in the next line is 0x0101 and only proves that the high byte is carried at all.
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
    // The braces fill an alarm by position, so reordering the struct changes which field gets
    // which value. The two alarms hold different patterns so that exchanging them is noticed.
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

// Every one of the 54 fields holds a value of its own: the field at offset k
// holds byte k + 1 there (an index also byte k + 2 as its high byte). Any two
// fields exchanged in the layout therefore read as different settings.
Configuration distinctSettings()
{
    // Starts without the defaults because each field is assigned below. A field added to
    // Configuration has to be added here and to both strings that follow.
    Configuration c;
    // The low byte comes first in the file, so 0x0201 stands there as 01 02.
    c.CTIndex = 0x0201;
    c.PTIndex = 0x0403;
    c.LineACIndex = 0x0605;
    c.Hz50 = 0x07;
    c.CurrentDmdIndex = 0x0908;
    c.PowerDmdIndex = 0x0B0A;
    c.FixedWindow = 0x0C;
    c.ModeOM7K = 0x0D;
    c.PhaseABC = 0x0E;
    c.NetworkProgrammable = 0x0F;
    c.Wire3 = 0x10;
    c.ResetEnergyEnabled = 0x11;
    c.VarSignNegative = 0x12;
    // An alarm takes 21 bytes, nine flags and six two-byte indexes. Alarm1 starts at offset 18
    // with 0x13, which puts the start of Alarm2 at offset 39 with 0x28.
    c.Alarm1.CurrentLoss = 0x13;
    c.Alarm1.Overvoltage = 0x14;
    c.Alarm1.Undervoltage = 0x15;
    c.Alarm1.VoltageReversal = 0x16;
    c.Alarm1.VoltageLoss = 0x17;
    c.Alarm1.VoltageUnbalance = 0x18;
    c.Alarm1.DelayIndex = 0x1A19;
    c.Alarm1.ResetDelayIndex = 0x1C1B;
    c.Alarm1.ResetThresholdIndex = 0x1E1D;
    c.Alarm1.OverIndex = 0x201F;
    c.Alarm1.UnderIndex = 0x2221;
    c.Alarm1.UnbalanceIndex = 0x2423;
    c.Alarm1.Enabled = 0x25;
    c.Alarm1.Latched = 0x26;
    c.Alarm1.Mode1 = 0x27;
    c.Alarm2.CurrentLoss = 0x28;
    c.Alarm2.Overvoltage = 0x29;
    c.Alarm2.Undervoltage = 0x2A;
    c.Alarm2.VoltageReversal = 0x2B;
    c.Alarm2.VoltageLoss = 0x2C;
    c.Alarm2.VoltageUnbalance = 0x2D;
    c.Alarm2.DelayIndex = 0x2F2E;
    c.Alarm2.ResetDelayIndex = 0x3130;
    c.Alarm2.ResetThresholdIndex = 0x3332;
    c.Alarm2.OverIndex = 0x3534;
    c.Alarm2.UnderIndex = 0x3736;
    c.Alarm2.UnbalanceIndex = 0x3938;
    c.Alarm2.Enabled = 0x3A;
    c.Alarm2.Latched = 0x3B;
    c.Alarm2.Mode1 = 0x3C;
    c.InputSync = 0x3D;
    c.OutputPulse = 0x3E;
    c.PulseParamIndex = 0x403F;
    c.PulseRateIndex = 0x4241;
    c.LSParamIndex = 0x4443;
    c.LSShedIndex = 0x4645;
    c.LSRestoreIndex = 0x4847;
    c.Version104 = 0x49;
    c.KiloUnits = 0x4A;
    c.MegaUnits = 0x4B;
    // This flag is the last byte of the file, offset 75, and not next to InputSync at offset 60.
    c.DemandSyncInput = 0x4C;
    return c;
}

// The file that reads as distinctSettings(): bytes 1 to 76 in order.
const char* const kDistinctFile = "01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17 18 19 "
                                  "1a 1b 1c 1d 1e 1f 20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f 30 31 32 "
                                  "33 34 35 36 37 38 39 3a 3b 3c 3d 3e 3f 40 41 42 43 44 45 46 47 48 49 4a 4b 4c";

// What distinctSettings() is written as: the indexes as they are, every
// Boolean as 01.
const char* const kDistinctWritten = "01 02 03 04 05 06 01 08 09 0a 0b 01 01 01 01 01 01 01 01 01 01 01 01 01 19 "
                                     "1a 1b 1c 1d 1e 1f 20 21 22 23 24 01 01 01 01 01 01 01 01 01 2e 2f 30 31 32 "
                                     "33 34 35 36 37 38 39 01 01 01 01 01 3f 40 41 42 43 44 45 46 47 48 01 01 01 01";

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot of the same name. The tests share no state, so their order does not matter.
class TestFileLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every field at its offset, in both directions.
    void distinctFieldsGolden()
    {
        // The written bytes cannot equal the read ones: Hz50 holds 7 here but is written as 01.
        // That is why each direction has its own string.
        QCOMPARE(hex(encodeSettingsFile(distinctSettings())), QByteArray(kDistinctWritten));

        const QByteArray file = QByteArray::fromHex(kDistinctFile);
        // fromHex skips characters that are not hex digits, so a typing slip would shorten the
        // array. The check stops the test before the span below claims 76 bytes.
        QCOMPARE(file.size(), 76);
        Configuration read = defaultSettings();
        overlaySettingsFile(std::span(reinterpret_cast<const std::uint8_t*>(file.constData()), 76), read);
        QVERIFY2(read == distinctSettings(), differingFields(read, distinctSettings()).constData());
    }

    // The catalogue's offsets cover bytes 0 to 75 once each, and each row's
    // field is written at its own offset and nowhere else.
    void offsetsTileTheFile()
    {
        // Counts for each byte of the file how many catalogue rows claim it.
        std::array<int, kSettingsFileSize> owners{};
        for (const Setting& s : settings()) {
            const QByteArray name(s.name.data(), qsizetype(s.name.size()));
            // Must come before the loop below, which uses the offset to index owners. A failed
            // check leaves the function.
            QVERIFY2(s.fileOffset >= 0 && s.fileOffset + s.fileWidth() <= int(kSettingsFileSize), name);
            for (int b = s.fileOffset; b < s.fileOffset + s.fileWidth(); ++b)
                ++owners[static_cast<std::size_t>(b)];

            // Sets each catalogue field to zero by hand, so the baseline does not depend on any
            // initialisers Configuration may have. A row with a list is an index, one without is a
            // flag.
            Configuration zero{};
            for (const Setting& other : settings()) {
                if (other.list)
                    other.indexIn(zero) = 0;
                else
                    other.flagIn(zero) = 0;
            }
            Configuration one = zero;
            // 0x0101 changes both bytes of an index. With 1 the high byte would stay 0 and the
            // check below would fail for it.
            if (s.list)
                s.indexIn(one) = 0x0101;
            else
                s.flagIn(one) = 1;
            const SettingsBytes before = encodeSettingsFile(zero);
            const SettingsBytes after = encodeSettingsFile(one);
            for (int b = 0; b < int(kSettingsFileSize); ++b) {
                const bool mine = b >= s.fileOffset && b < s.fileOffset + s.fileWidth();
                // Comparing the two truth values tests both ways at once: a byte inside the field
                // must change, and one outside it must not.
                QVERIFY2((before[static_cast<std::size_t>(b)] != after[static_cast<std::size_t>(b)]) == mine,
                         name + " at byte " + QByteArray::number(b));
            }
        }
        // A count of 0 is a gap between fields and 2 is an overlap.
        for (std::size_t b = 0; b < owners.size(); ++b)
            QVERIFY2(owners[b] == 1, QByteArray::number(qulonglong(b)) + " has " + QByteArray::number(owners[b]));
    }

    void defaultsBytes()
    {
        // The bytes that are not 0 are 4, 12 to 14, 16, 17, 38, 59 to 61, 73 and 75. A changed
        // default shows up here even when encoding and reading still agree with each other.
        QCOMPARE(hex(encodeSettingsFile(defaultSettings())),
                 QByteArray("00 00 00 00 01 00 00 00 00 00 00 00 01 01 01 00 01 01 00 00 00 00 00 00 00 00 00 "
                            "00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                            "00 00 00 00 00 01 01 01 00 00 00 00 00 00 00 00 00 00 00 01 00 01"));
    }

    void fieldsAtTheirOffsets_data()
    {
        // The column type has to match exactly what is streamed in, so each lambda is wrapped in F
        // first.
        QTest::addColumn<std::function<void(Configuration&)>>("change");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("bytes");
        using F = std::function<void(Configuration&)>;
        QTest::newRow("index 300 is 2C 01")
            << F([](Configuration& c) { c.CTIndex = 300; }) << 0 << QByteArray("\x2c\x01", 2);
        QTest::newRow("-1 is FF FF") << F([](Configuration& c) { c.PTIndex = -1; }) << 2 << QByteArray("\xff\xff", 2);
        QTest::newRow("Hz50 before the demand intervals")
            << F([](Configuration& c) { c.Hz50 = 1; }) << 6 << QByteArray("\x01", 1);
        // The explicit length keeps the zero byte, where the literal alone would end before it.
        QTest::newRow("power demand after current demand")
            << F([](Configuration& c) { c.PowerDmdIndex = 7; }) << 9 << QByteArray("\x07\x00", 2);
        // This row and the next set one flag each and look at bytes 21 and 22 together, which
        // fixes the order of the two flags.
        QTest::newRow("Alarm1 reversal before loss")
            << F([](Configuration& c) { c.Alarm1.VoltageReversal = 1; }) << 21 << QByteArray("\x01\x00", 2);
        QTest::newRow("Alarm1 loss after reversal")
            << F([](Configuration& c) { c.Alarm1.VoltageLoss = 1; }) << 21 << QByteArray("\x00\x01", 2);
        // 21 bytes after the same field of Alarm1: 21 + 21 = 42.
        QTest::newRow("Alarm2 reversal before loss")
            << F([](Configuration& c) { c.Alarm2.VoltageReversal = 1; }) << 42 << QByteArray("\x01\x00", 2);
        QTest::newRow("Alarm2 over level")
            << F([](Configuration& c) { c.Alarm2.OverIndex = 6; }) << 51 << QByteArray("\x06\x00", 2);
        // The default here is 1, so only a change to 0 can show that the right byte is written.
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
        // Looks only at the bytes the row names. That no other byte moves is the concern of
        // offsetsTileTheFile().
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(file.data()) + offset, bytes.size()), bytes);
    }

    void roundTrip()
    {
        const Configuration busy = busySettings();
        Configuration back = defaultSettings();
        // The flags in busySettings() are all 0 or 1, so writing them as Booleans loses nothing.
        // distinctSettings() would not survive this trip.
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
        // Byte 75 holds DemandSyncInput alone, so the record keeps its default 1 although the file
        // was made from a 0.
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
        // Cuts the file down or pads it with 0xEE, a filler that would show if bytes past the 76th
        // were read into a field.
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
        // The span ends after byte 2, the low byte of PTIndex. 0x55 becomes 0x07 and the high byte
        // 0x01 stays, giving 0x0107. Had byte 3 been read as well, the result would be 0x0007.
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
        // Reading neither checks an index against its list nor reduces a flag to 0 or 1, so code
        // that uses the record has to cope with such values.
        overlaySettingsFile(bytes, c);
        QCOMPARE(c.Alarm1.VoltageReversal, 1);
        QCOMPARE(c.Alarm1.VoltageLoss, 0);
        QCOMPARE(c.Wire3, 2);
        QCOMPARE(c.LineACIndex, 32);

        // The 2 counts as true and comes back from the switches as 1.
        QVERIFY(!switchOn(SetSwitches(c), 1, 1));
        // SetSwitches has run to its end before ReadSwitches starts to change the same record.
        ReadSwitches(SetSwitches(c), c);
        QCOMPARE(c.Wire3, 1);
    }
};

// Runs the tests without a display. The .moc include below is needed because the class with
// Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestFileLayout)
#include "test_filelayout.moc"
