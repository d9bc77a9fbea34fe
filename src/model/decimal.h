#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// A text that is not a plain decimal number ("" from a drop-down without a
// selection, for instance).
class NumberFormatError : public std::runtime_error {
public:
    explicit NumberFormatError(std::string_view text);
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// An exact decimal: mantissa x 10^-scale. The alarm voltages are products and
// differences of list texts with at most one decimal each, so they stay exact
// and small; every operation checks for overflow all the same.
class Decimal {
public:
    constexpr Decimal() = default;
    constexpr Decimal(std::int64_t mantissa, int scale) : mantissa_(mantissa), scale_(scale) {}
    static constexpr Decimal integer(std::int64_t value) { return Decimal(value, 0); }

    // Parses "480", "1.1", "0", "-2.5". Throws NumberFormatError for anything
    // else, the empty text included.
    static Decimal fromText(std::string_view text);

    std::int64_t mantissa() const { return mantissa_; }
    int scale() const { return scale_; }

    Decimal operator+(Decimal other) const;
    Decimal operator-(Decimal other) const;
    Decimal operator*(Decimal other) const;
    // Exact division by a power of ten (percent to fraction).
    Decimal shifted(int places) const;

    int compare(Decimal other) const;
    bool operator==(Decimal other) const { return compare(other) == 0; }
    bool operator<(Decimal other) const { return compare(other) < 0; }
    bool operator>=(Decimal other) const { return compare(other) >= 0; }

    // Fixed notation with `decimals` (0 to kMostDecimals) digits after the
    // point, rounded half away from zero; no point when `decimals` is 0.
    // Written at `at`, which has room for kFixedChars; returns the end.
    static constexpr int kMostDecimals = 18;
    static constexpr std::size_t kFixedChars = 22; // sign, 20 digits, point
    char* writeFixed(char* at, int decimals) const;
    std::string toFixed(int decimals) const;

private:
    Decimal rescaled(int scale) const;

    std::int64_t mantissa_ = 0;
    int scale_ = 0;
};
