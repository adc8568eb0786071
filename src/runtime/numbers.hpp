#pragma once
// The number rules: every value the animator keeps is a binary32 single, every expression is
// evaluated exactly and rounded once, to nearest with ties to even, where it is stored, passed
// or converted.

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/library_fallbacks.hpp"

namespace trazolin {

__extension__ using Int128 = __int128;

// The exact value of an expression. While the value fits a double (53 bits) it is held as one
// and each operation checks that its result is exact; otherwise it is held wide, as a
// significand of up to 125 bits times a power of two, far more than the 56 bits the animator's
// widest expression needs. Should an operation ever need more, the low bits fold into a sticky
// bit, which keeps the one final rounding correct.
class Exact {
public:
    constexpr Exact() = default;
    explicit Exact(float value) : value_(value) {}  // every single is a double exactly
    explicit Exact(std::int64_t value) {
        if (value >= -(std::int64_t{1} << 53) && value <= (std::int64_t{1} << 53)) {
            value_ = static_cast<double>(value);
        } else {
            *this = Exact(static_cast<Int128>(value), 0);
        }
    }

    friend Exact operator+(Exact a, Exact b) {
        if (!a.wide_ && !b.wide_) {
            const double sum = a.value_ + b.value_;
            // The rounding error of the sum, found exactly; zero when the sum is exact.
            const double bPart = sum - a.value_;
            const double error = (a.value_ - (sum - bPart)) + (b.value_ - bPart);
            if (error == 0) return Exact(sum);
            return narrowSum(a.value_, b.value_);
        }
        return wideSum(a, b);
    }
    friend Exact operator-(Exact a, Exact b) { return a + (-b); }
    friend Exact operator*(Exact a, Exact b) {
        if (!a.wide_ && !b.wide_) {
            if (significantBits(a.value_) + significantBits(b.value_) <= 53) {
                const double product = a.value_ * b.value_;
                if (fitsNormally(product)) return Exact(product);
            }
            return narrowProduct(a.value_, b.value_);
        }
        return wideProduct(a, b);
    }
    friend Exact operator-(Exact a) {
        if (!a.wide_) return Exact(-a.value_);
        return Exact(-a.significand_, a.exponent_);
    }
    friend std::strong_ordering operator<=>(Exact a, Exact b) {
        if (!a.wide_ && !b.wide_) {
            if (a.value_ < b.value_) return std::strong_ordering::less;
            if (a.value_ > b.value_) return std::strong_ordering::greater;
            return std::strong_ordering::equal;
        }
        return wideCompare(a, b);
    }
    friend bool operator==(Exact a, Exact b) { return (a <=> b) == 0; }

    // The same value held wide, and whether it is: the two forms must always agree.
    Exact widened() const;
    bool isWide() const { return wide_; }
    // While not wide: the value itself.
    double narrowValue() const { return value_; }
    // While wide: the value is significand × 2^exponent.
    Int128 significand() const { return significand_; }
    int exponent() const { return exponent_; }

private:
    explicit Exact(double value) : value_(value) {}
    Exact(Int128 significand, int exponent);
    static int significantBits(double value);
    static bool fitsNormally(double value);
    static Exact wideSum(Exact a, Exact b);
    static Exact wideProduct(Exact a, Exact b);
    // The same for two narrow values, which then pass as doubles: the fast paths above never
    // have to build a whole value in memory for the rare case.
    static Exact narrowSum(double a, double b);
    static Exact narrowProduct(double a, double b);
    static std::strong_ordering wideCompare(Exact a, Exact b);

    double value_ = 0;
    bool wide_ = false;
    Int128 significand_ = 0;
    int exponent_ = 0;
};

inline int Exact::significantBits(double value) {
    const auto bits = bitCast<std::uint64_t>(value);
    std::uint64_t significand = bits & 0xFFFFFFFFFFFFFull;
    if ((bits & 0x7FF0000000000000ull) != 0) significand |= 0x10000000000000ull;
    if (significand == 0) return 0;
    return 64 - std::countl_zero(significand) - std::countr_zero(significand);
}

inline bool Exact::fitsNormally(double value) {
    // Neither overflowed nor fallen into the subnormals, where a product may lose bits.
    const auto exponentField = (bitCast<std::uint64_t>(value) >> 52) & 0x7FF;
    return value == 0 || (exponentField != 0 && exponentField != 0x7FF);
}

// Singles and integers join an expression only through exact(), so that no float arithmetic
// can slip into the animator unnoticed (a double is refused: it would already be rounded).
template <typename T>
concept ExactOperand = std::same_as<T, float> || std::integral<T>;

inline Exact exact(Exact value) { return value; }
inline Exact exact(float value) { return Exact(value); }
template <std::integral T>
Exact exact(T value) { return Exact(static_cast<std::int64_t>(value)); }

template <ExactOperand T> Exact operator+(Exact a, T b) { return a + exact(b); }
template <ExactOperand T> Exact operator+(T a, Exact b) { return exact(a) + b; }
template <ExactOperand T> Exact operator-(Exact a, T b) { return a - exact(b); }
template <ExactOperand T> Exact operator-(T a, Exact b) { return exact(a) - b; }
template <ExactOperand T> Exact operator*(Exact a, T b) { return a * exact(b); }
template <ExactOperand T> Exact operator*(T a, Exact b) { return exact(a) * b; }
template <ExactOperand T> std::strong_ordering operator<=>(Exact a, T b) { return a <=> exact(b); }
template <ExactOperand T> bool operator==(Exact a, T b) { return a == exact(b); }

// Rounds once to binary32, to nearest with ties to even (overflow gives an infinity).
inline float toSingle(Exact value);
// To the nearest integer, ties to even; values beyond the range saturate at its ends.
inline std::int16_t roundToInt16(Exact value);
inline std::int32_t roundToInt32(Exact value);
// roundToInt32(x) divided by n, truncated toward zero; a zero divisor raises error 11.
float intQuotient(Exact x, std::int32_t n,
                  SourceLocation where = SourceLocation::current());

namespace detail {

float toSingleWide(Exact value);
std::int64_t roundToIntegerWide(Exact value, std::int64_t low, std::int64_t high);

// The nearest integer to a double below 2^62 in magnitude, ties to even.
inline std::int64_t nearestEven(double value) {
#if defined(__SSE2__)
    // The conversion rounds as the floating-point unit does: to nearest, ties to even (the
    // program never changes the rounding mode).
    return _mm_cvtsd_si64(_mm_set_sd(value));
#else
    // Below 2^52, adding 2^52 leaves a unit of 1 in the last place: the addition itself rounds.
    constexpr double shift = 0x1p52;
    if (value >= shift || value <= -shift) return static_cast<std::int64_t>(value);
    return static_cast<std::int64_t>(value >= 0 ? (value + shift) - shift : -((-value + shift) - shift));
#endif
}

inline std::int64_t roundToInteger(Exact value, std::int64_t low, std::int64_t high) {
    if (value.isWide()) return roundToIntegerWide(value, low, high);
    const double v = value.narrowValue();
    if (!(v > -0x1p62)) return low;  // NaN saturates low too
    if (!(v < 0x1p62)) return high;
    const std::int64_t whole = nearestEven(v);
    return whole < low ? low : whole > high ? high : whole;
}

} // namespace detail

inline float toSingle(Exact value) {
    // A double holds the exact value: converting it rounds once, to nearest with ties to even.
    if (!value.isWide()) return static_cast<float>(value.narrowValue());
    return detail::toSingleWide(value);
}

inline std::int16_t roundToInt16(Exact value) {
    return static_cast<std::int16_t>(detail::roundToInteger(value, -32768, 32767));
}

inline std::int32_t roundToInt32(Exact value) {
    return static_cast<std::int32_t>(detail::roundToInteger(value, -2147483647 - 1, 2147483647));
}

// The same as roundToInt32(exact(value)) for a single, without building its exact value: the
// figures round every coordinate they take.
inline std::int32_t roundToInt32(float value) {
    if (!(value > -0x1p31f)) return -2147483647 - 1;  // NaN saturates low too
    if (!(value < 0x1p31f)) return 2147483647;
#if defined(__SSE2__)
    return _mm_cvtss_si32(_mm_set_ss(value));
#else
    return static_cast<std::int32_t>(detail::nearestEven(value));
#endif
}

} // namespace trazolin
