/*
 * Checks the two conversions between a SwitchBank and its text: formatSwitchWords must give exact
 * strings, and parseSwitchWords must accept several spellings of a bank and refuse others with an
 * exact message. Each function ending in _data fills a table, and QtTest runs the function of the
 * same name once per row. A last test sends banks through both conversions and expects them back
 * unchanged.
 */
#include <QtTest>

#include <stdexcept>
#include <string>

#include "configuration.h"
#include "switchbank.h"
#include "switchwords.h"

// Lets SwitchBank be a column type in the test tables; the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(SwitchBank)

namespace {

// Positions not listed stay zero. The list must not be longer than the bank.
SwitchBank bankOf(std::initializer_list<std::uint16_t> words)
{
    SwitchBank bank{};
    std::size_t p = 0;
    for (std::uint16_t w : words)
        bank[p++] = w;
    return bank;
}

} // namespace

// The switch words as typed at a meter or pasted from om7tool encode.
class TestSwitchWords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formatIsEncodesOwn_data()
    {
        QTest::addColumn<SwitchBank>("bank");
        QTest::addColumn<QString>("text");
        Configuration defaults;
        LoadDefaults(defaults);
        QTest::newRow("defaults") << SetSwitches(defaults)
                                  << QStringLiteral("00 07 00 00 00 01 00 00 00 00 00 00 c0 00 00 00");
        // Above 0xFF (a word from outside) the digits grow as printf's do.
        QTest::newRow("wide words") << bankOf({0, 0xFF, 0x100, 0xABCD, 0xF})
                                    << QStringLiteral("00 ff 100 abcd 0f 00 00 00 00 00 00 00 00 00 00 00");
    }
    void formatIsEncodesOwn()
    {
        QFETCH(SwitchBank, bank);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(formatSwitchWords(bank)), text);
    }

    void parseTakesHexAndSwitchDigits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<SwitchBank>("bank");
        // Position 0 is zero here because the 15-word rows start at position 1 and cannot supply
        // it. Written switch 1 first, 10000000 is bit 0, so 0x01, and 00000011 is bits 6 and 7, so
        // 0xC0.
        const SwitchBank sixteen = bankOf({0, 7, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0x81});
        QTest::newRow("16 words as encode prints them")
            << QStringLiteral("00 07 00 00 00 01 00 00 00 00 00 00 c0 00 00 81") << sixteen;
        // The \r\n pair and the final line end must not count as extra words, or the total would
        // no longer be 15.
        QTest::newRow("15 words, commas and line ends, upper case")
            << QStringLiteral("07,00,00,00,01,00,00,00,00,00,00,C0\n00\r\n00 81\n") << sixteen;
        QTest::newRow("one digit and switch digits, switch 1 first")
            << QStringLiteral("7 0 0 0 10000000 0 0 0 0 0 0 00000011 0 0 10000001") << sixteen;
        QTest::newRow("position 0 kept as given")
            << QStringLiteral("ff 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00") << bankOf({0xFF});
    }
    void parseTakesHexAndSwitchDigits()
    {
        QFETCH(QString, text);
        QFETCH(SwitchBank, bank);
        QCOMPARE(parseSwitchWords(text.toStdString()), bank);
    }

    void parseRefusesWithTheReason_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << QString()
                               << QStringLiteral("expected 15 switch words (positions 1 to F) or 16 (position 0 "
                                                 "first), got 0");
        QTest::newRow("seventeen") << QStringLiteral("0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0")
                                   << QStringLiteral("expected 15 switch words (positions 1 to F) or 16 (position "
                                                     "0 first), got 17");
        // Three digits fit neither spelling, so a wide word that formatSwitchWords prints as 100
        // cannot be read back.
        QTest::newRow("three hex digits")
            << QStringLiteral("0 0 0 0 0 0 0 0 0 0 0 0 0 0 100")
            << QStringLiteral("the word for position F is '100', not two hex digits or eight 0/1 digits");
        QTest::newRow("not hex, named by its position")
            << QStringLiteral("00 00 00 00 00 00 00 00 00 00 0g 00 00 00 00 00")
            << QStringLiteral("the word for position A is '0g', not two hex digits or eight 0/1 digits");
        QTest::newRow("nine switch digits")
            << QStringLiteral("100000001 0 0 0 0 0 0 0 0 0 0 0 0 0 0")
            << QStringLiteral("the word for position 1 is '100000001', not two hex digits or eight 0/1 digits");
        // The 20 characters are cut to 16 and an ellipsis.
        QTest::newRow("a long word is cut")
            << QStringLiteral("0123456789abcdefghij 0 0 0 0 0 0 0 0 0 0 0 0 0 0")
            << QStringLiteral("the word for position 1 is '0123456789abcdef\u2026', not two hex digits or eight "
                              "0/1 digits");
    }
    void parseRefusesWithTheReason()
    {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        try {
            parseSwitchWords(text.toStdString());
            QFAIL("no error");
        } catch (const std::invalid_argument& e) {
            // The ellipsis takes several bytes, so the message has to be decoded as UTF-8.
            QCOMPARE(QString::fromUtf8(e.what()), reason);
        }
    }

    // What format writes, parse reads back, for every word a switch can show.
    void formatThenParseIsTheBank()
    {
        SwitchBank bank{};
        for (unsigned w = 0; w < 256; ++w) {
            // Position 1 runs through all 256 values while the others get multiples, so swapped
            // positions show up: for w = 3, position 1 holds 0x03 and position F holds 0x2D.
            for (std::size_t p = 1; p < bank.size(); ++p)
                bank[p] = static_cast<std::uint16_t>((w * p) & 0xFF);
            QCOMPARE(parseSwitchWords(formatSwitchWords(bank)), bank);
        }
    }
};

// Needs no display, since only text is tested.
QTEST_GUILESS_MAIN(TestSwitchWords)
#include "test_switchwords.moc"
