/*
 * Does exact decimal arithmetic on a 64-bit mantissa and a count of decimal places. Text is parsed
 * into that pair, sums and comparisons bring both operands to the larger scale first, and products
 * add the scales, so nothing is rounded until writeFixed turns a value into characters. A mantissa
 * that would leave the 64-bit range throws std::overflow_error instead of wrapping.
 */
#include "decimal.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

void checkOverflow(bool overflowed)
{
    if (overflowed)
        throw std::overflow_error("decimal value out of range");
}

constexpr std::int64_t kPowersOfTen[] = {1,
                                         10,
                                         100,
                                         1000,
                                         10000,
                                         100000,
                                         1000000,
                                         10000000,
                                         100000000,
                                         1000000000,
                                         10000000000,
                                         100000000000,
                                         1000000000000,
                                         10000000000000,
                                         100000000000000,
                                         1000000000000000,
                                         10000000000000000,
                                         100000000000000000,
                                         1000000000000000000};

// Accepts 0 to 18, because 10^18 is the largest power of ten a signed 64-bit integer holds. The
// check also keeps the table index in bounds.
std::int64_t pow10(int n)
{
    checkOverflow(n < 0 || n >= static_cast<int>(std::size(kPowersOfTen)));
    return kPowersOfTen[n];
}

} // namespace

NumberFormatError::NumberFormatError(std::string_view text)
    : std::runtime_error("'" + std::string(text) + "' is not a valid number"),
      text_(text)
{
}

Decimal Decimal::fromText(std::string_view text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t mantissa = 0;
    int scale = 0;
    int digits = 0;
    bool point = false;
    // "-2.5" gives mantissa 25 and scale 1, and the sign is applied at the end. Leading zeros
    // count towards the digit limit too.
    for (; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '.' && !point) {
            point = true;
            continue;
        }
        // A second point is not taken by the branch above, so it lands here and is rejected like a
        // letter.
        if (ch < '0' || ch > '9')
            throw NumberFormatError(text);
        // Eighteen digits always fit; a longer text is no list item.
        if (++digits > 18)
            throw NumberFormatError(text);
        mantissa = mantissa * 10 + (ch - '0');
        if (point)
            ++scale;
    }
    // Catches "", "-" and "."; one digit on either side of the point is enough, so "5." and ".5"
    // pass.
    if (digits == 0)
        throw NumberFormatError(text);
    return Decimal(negative ? -mantissa : mantissa, scale);
}

Decimal Decimal::rescaled(int scale) const
{
    // The scale is never lowered, since that would drop digits. The result may therefore have more
    // places than asked for, which writeFixed relies on.
    if (scale <= scale_)
        return *this;
    std::int64_t m = 0;
    checkOverflow(__builtin_mul_overflow(mantissa_, pow10(scale - scale_), &m));
    return Decimal(m, scale);
}

Decimal Decimal::operator+(Decimal other) const
{
    // 1.5 + 0.25 becomes 150 + 25 at scale 2, giving 175, or 1.75.
    const int scale = scale_ > other.scale_ ? scale_ : other.scale_;
    const Decimal a = rescaled(scale), b = other.rescaled(scale);
    std::int64_t m = 0;
    checkOverflow(__builtin_add_overflow(a.mantissa_, b.mantissa_, &m));
    return Decimal(m, scale);
}

Decimal Decimal::operator-(Decimal other) const
{
    // The lowest 64-bit value has no positive counterpart, so negating it would be undefined.
    checkOverflow(other.mantissa_ == INT64_MIN);
    return *this + Decimal(-other.mantissa_, other.scale_);
}

Decimal Decimal::operator*(Decimal other) const
{
    std::int64_t m = 0;
    // 480 x 1.1 multiplies 480 by 11 and yields 5280 at scale 1, which is 528.0.
    checkOverflow(__builtin_mul_overflow(mantissa_, other.mantissa_, &m));
    return Decimal(m, scale_ + other.scale_);
}

Decimal Decimal::shifted(int places) const
{
    // Only the scale moves, so no digit is lost: 110 shifted by 2 is 1.10.
    return Decimal(mantissa_, scale_ + places);
}

int Decimal::compare(Decimal other) const
{
    // With a common scale 1.0 and 1.00 compare equal. Bringing the operands there can throw on
    // overflow.
    const int scale = scale_ > other.scale_ ? scale_ : other.scale_;
    const std::int64_t a = rescaled(scale).mantissa_, b = other.rescaled(scale).mantissa_;
    return a < b ? -1 : (a > b ? 1 : 0);
}

char* Decimal::writeFixed(char* at, int decimals) const
{
    if (decimals < 0 || decimals > kMostDecimals)
        throw std::out_of_range("decimals out of range");
    const Decimal v = rescaled(decimals);
    const bool negative = v.mantissa_ < 0;
    // Work on the magnitude so that halves round away from zero either way.
    std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(v.mantissa_) : static_cast<std::uint64_t>(v.mantissa_);
    // Not negative, as rescaled has brought the scale up to at least `decimals`. For 523.25 with
    // one decimal, 52325 is divided by 10 and the remainder 5 rounds 5232 up to 5233.
    const int drop = v.scale_ - decimals;
    if (drop > 0) {
        const auto divisor = static_cast<std::uint64_t>(pow10(drop));
        const std::uint64_t remainder = magnitude % divisor;
        magnitude /= divisor;
        if (remainder * 2 >= divisor)
            ++magnitude;
    }
    // Tested after rounding, so -0.04 with one decimal comes out as "0.0" without a minus.
    if (negative && magnitude != 0)
        *at++ = '-';
    // The digits straight into place, then the last `decimals` of them one
    // further for the point; a fraction below one has its leading zeros.
    const int count = static_cast<int>(std::to_chars(at, at + 20, magnitude).ptr - at);
    if (decimals == 0)
        return at + count;
    if (count > decimals) {
        // 5280 with one decimal has its last digit moved one place right, giving "528.0".
        char* point = at + count - decimals;
        for (char* digit = at + count; digit > point; --digit)
            *digit = digit[-1];
        *point = '.';
        return at + count + 1;
    }
    // 0.05 with two decimals has the single digit 5, so one zero goes between the point and it.
    // The digits are moved last one first because source and target may overlap.
    const int zeros = decimals - count;
    for (int i = count - 1; i >= 0; --i)
        at[2 + zeros + i] = at[i];
    at[0] = '0';
    at[1] = '.';
    for (int i = 0; i < zeros; ++i)
        at[2 + i] = '0';
    return at + 2 + decimals;
}

std::string Decimal::toFixed(int decimals) const
{
    char text[kFixedChars];
    // writeFixed adds no terminating null; the pair of pointers sets the string's length.
    return {text, writeFixed(text, decimals)};
}
