#pragma once
// The exact value of an expression of the number rules, and its evaluation one step at a time:
// what every expression falls back on when its double form is not exact (exact_expression.hpp).

#include <bit>
#include <compare>
#include <cstdint>

#include "runtime/library_fallbacks.hpp"

namespace trazolin {

__extension__ using Int128 = __int128;

template <typename T>
inline constexpr bool isExactExpressionNode = false;

// While the value fits a double (53 bits) it is held as one and each step checks that its result
// is exact; otherwise it is held wide, as a significand of up to 125 bits times a power of two,
// far more than the 56 bits the animator's widest expression needs. Should a step ever need
// more, the low bits fold into a sticky bit, which keeps the one final rounding correct.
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
    // The value of an expression: worked out in doubles when every step of it is exact there,
    // one step at a time otherwise (defined with the expressions).
    template <typename Expression>
        requires isExactExpressionNode<Expression>
    Exact(const Expression& expression);

    // The steps, each exact: narrow while the result fits a double, wide otherwise.
    static Exact sum(const Exact& a, const Exact& b);
    static Exact product(const Exact& a, const Exact& b);
    Exact negated() const;
    static std::strong_ordering compare(const Exact& a, const Exact& b);

    // The same value held wide, and whether it is: the two forms must always agree.
    Exact widened() const;
    bool isWide() const { return wide_; }
    // While not wide: the value itself.
    double narrowValue() const { return value_; }
    // While wide: the value is significand × 2^exponent.
    Int128 significand() const { return significand_; }
    int exponent() const { return exponent_; }

    // As a leaf of an expression: its double form, which is exact unless the value is wide.
    double inDouble(bool& exact) const {
        if (wide_) exact = false;
        return value_;
    }
    const Exact& inFull() const { return *this; }

private:
    explicit Exact(double value) : value_(value) {}
    Exact(Int128 significand, int exponent);
    static Exact wideSum(Exact a, Exact b);
    static Exact wideProduct(Exact a, Exact b);

    double value_ = 0;
    bool wide_ = false;
    Int128 significand_ = 0;
    int exponent_ = 0;
};

namespace detail {

// How many bits a double's significand spans, from its highest set bit to its lowest.
inline int significantBits(double value) {
    const auto bits = bitCast<std::uint64_t>(value);
    std::uint64_t significand = bits & 0xFFFFFFFFFFFFFull;
    if ((bits & 0x7FF0000000000000ull) != 0) significand |= 0x10000000000000ull;
    if (significand == 0) return 0;
    return 64 - std::countl_zero(significand) - std::countr_zero(significand);
}

// Whether `sum`, the double sum of a and b, is their exact sum: its rounding error, found
// exactly, is zero (an overflow gives a NaN, which is not zero either).
inline bool sumIsExact(double a, double b, double sum) {
    const double bPart = sum - a;
    return (a - (sum - bPart)) + (b - bPart) == 0;
}

// How two exact values held in doubles compare.
inline std::strong_ordering compareNarrow(double a, double b) {
    if (a < b) return std::strong_ordering::less;
    if (a > b) return std::strong_ordering::greater;
    return std::strong_ordering::equal;
}

// Neither overflowed nor fallen into the subnormals, where a product may lose bits.
inline bool fitsNormally(double value) {
    const auto exponentField = (bitCast<std::uint64_t>(value) >> 52) & 0x7FF;
    return value == 0 || (exponentField != 0 && exponentField != 0x7FF);
}

} // namespace detail
} // namespace trazolin
