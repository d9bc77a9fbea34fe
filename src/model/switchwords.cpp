/*
 * Turns a bank of switch words into one line of text and back. The parser splits the text at
 * separators, lets the number of words decide which position comes first, and then converts them
 * one by one, throwing std::invalid_argument at the first that does not fit. Formatted text reads
 * back as long as no word exceeds 0xFF, because a third hex digit is refused.
 */
#include "switchwords.h"

#include <stdexcept>
#include <vector>

namespace {

constexpr std::string_view kPositionNames = "0123456789ABCDEF";

bool isSeparator(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == ',';
}

std::uint16_t wordValue(std::string_view word, int position)
{
    // The length separates the two notations: "10" is hexadecimal and means 16, while "00000010"
    // is switch 7 alone.
    if (word.size() == 8 && word.find_first_not_of("01") == std::string_view::npos) {
        unsigned value = 0;
        // The leftmost character goes to the lowest bit, the reverse of ordinary binary notation:
        // "01000000" gives 2.
        for (std::size_t s = 0; s < 8; ++s)
            value |= (word[s] == '1' ? 1u : 0u) << s;
        return static_cast<std::uint16_t>(value);
    }
    if ((word.size() == 1 || word.size() == 2) && hexDigit(word[0]) >= 0 &&
        (word.size() == 1 || hexDigit(word[1]) >= 0))
        return static_cast<std::uint16_t>(word.size() == 1 ? hexDigit(word[0])
                                                           : hexDigit(word[0]) * 16 + hexDigit(word[1]));
    // Cutting a long word bounds the length of the message.
    const std::string shown = word.size() > 16 ? std::string(word.substr(0, 16)) + "\u2026" : std::string(word);
    throw std::invalid_argument("the word for position " + std::string(1, kPositionNames[position]) + " is '" + shown +
                                "', not two hex digits or eight 0/1 digits");
}

} // namespace

std::string formatSwitchWords(const SwitchBank& bank)
{
    // As printf's "%02x": two digits at least, more for a word above 0xFF.
    static constexpr char kHex[] = "0123456789abcdef";
    std::string line;
    for (std::size_t p = 0; p < bank.size(); ++p) {
        if (p)
            line += ' ';
        const unsigned word = bank[p];
        int digits = 2;
        // 0x1ff takes three digits; a 16-bit word needs four at most, so the loop stops there.
        while (digits < 4 && (word >> (4 * digits)) != 0)
            ++digits;
        for (int d = digits - 1; d >= 0; --d)
            line += kHex[(word >> (4 * d)) & 0xF];
    }
    return line;
}

SwitchBank parseSwitchWords(std::string_view text)
{
    std::vector<std::string_view> words;
    // Runs of separators are skipped, so ", " divides once and no empty word arises. The views
    // point into `text` and are used up before returning.
    for (std::size_t at = 0; at < text.size();) {
        if (isSeparator(text[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && !isSeparator(text[end]))
            ++end;
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    if (words.size() != 15 && words.size() != 16)
        throw std::invalid_argument("expected 15 switch words (positions 1 to F) or 16 (position 0 first), got " +
                                    std::to_string(words.size()));
    SwitchBank bank{};
    // With 15 words the first goes to position 1 and the last to 15, leaving position 0 at its
    // initial zero.
    const int first = words.size() == 16 ? 0 : 1;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const int position = first + static_cast<int>(i);
        bank[static_cast<std::size_t>(position)] = wordValue(words[i], position);
    }
    return bank;
}

int hexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    // Kept apart from the digit 0, so callers test for a result of at least 0.
    return -1;
}
