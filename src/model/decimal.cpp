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
    for (; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '.' && !point) {
            point = true;
            continue;
        }
        if (ch < '0' || ch > '9')
            throw NumberFormatError(text);
        // Eighteen digits always fit; a longer text is no list item.
        if (++digits > 18)
            throw NumberFormatError(text);
        mantissa = mantissa * 10 + (ch - '0');
        if (point)
            ++scale;
    }
    if (digits == 0)
        throw NumberFormatError(text);
    return Decimal(negative ? -mantissa : mantissa, scale);
}

Decimal Decimal::rescaled(int scale) const
{
    if (scale <= scale_)
        return *this;
    std::int64_t m = 0;
    checkOverflow(__builtin_mul_overflow(mantissa_, pow10(scale - scale_), &m));
    return Decimal(m, scale);
}

Decimal Decimal::operator+(Decimal other) const
{
    const int scale = scale_ > other.scale_ ? scale_ : other.scale_;
    const Decimal a = rescaled(scale), b = other.rescaled(scale);
    std::int64_t m = 0;
    checkOverflow(__builtin_add_overflow(a.mantissa_, b.mantissa_, &m));
    return Decimal(m, scale);
}

Decimal Decimal::operator-(Decimal other) const
{
    checkOverflow(other.mantissa_ == INT64_MIN);
    return *this + Decimal(-other.mantissa_, other.scale_);
}

Decimal Decimal::operator*(Decimal other) const
{
    std::int64_t m = 0;
    checkOverflow(__builtin_mul_overflow(mantissa_, other.mantissa_, &m));
    return Decimal(m, scale_ + other.scale_);
}

Decimal Decimal::shifted(int places) const
{
    return Decimal(mantissa_, scale_ + places);
}

int Decimal::compare(Decimal other) const
{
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
    const int drop = v.scale_ - decimals;
    if (drop > 0) {
        const auto divisor = static_cast<std::uint64_t>(pow10(drop));
        const std::uint64_t remainder = magnitude % divisor;
        magnitude /= divisor;
        if (remainder * 2 >= divisor)
            ++magnitude;
    }
    if (negative && magnitude != 0)
        *at++ = '-';
    // At least one digit before the point: the fraction's leading zeros.
    char digits[20];
    const auto count = static_cast<int>(std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
    const int before = count > decimals ? count - decimals : 0;
    if (before == 0) {
        *at++ = '0';
    } else {
        std::memcpy(at, digits, static_cast<std::size_t>(before));
        at += before;
    }
    if (decimals > 0) {
        *at++ = '.';
        for (int i = count - before; i < decimals; ++i)
            *at++ = '0';
        std::memcpy(at, digits + before, static_cast<std::size_t>(count - before));
        at += count - before;
    }
    return at;
}

std::string Decimal::toFixed(int decimals) const
{
    char text[kFixedChars];
    return {text, writeFixed(text, decimals)};
}
