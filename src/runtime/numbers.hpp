#pragma once
// The number rules: every value the animator keeps is a binary32 single, every expression is
// evaluated exactly and rounded once, to nearest with ties to even, where it is stored, passed
// or converted.

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>
#include <source_location>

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
    explicit Exact(std::int64_t value);

    friend Exact operator+(Exact a, Exact b) {
        if (!a.wide_ && !b.wide_) {
            const double sum = a.value_ + b.value_;
            // The rounding error of the sum, found exactly; zero when the sum is exact.
            const double bPart = sum - a.value_;
            const double error = (a.value_ - (sum - bPart)) + (b.value_ - bPart);
            if (error == 0) return Exact(sum);
        }
        return wideSum(a, b);
    }
    friend Exact operator-(Exact a, Exact b) { return a + (-b); }
    friend Exact operator*(Exact a, Exact b) {
        if (!a.wide_ && !b.wide_ && significantBits(a.value_) + significantBits(b.value_) <= 53) {
            const double product = a.value_ * b.value_;
            if (fitsNormally(product)) return Exact(product);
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
    static std::strong_ordering wideCompare(Exact a, Exact b);

    double value_ = 0;
    bool wide_ = false;
    Int128 significand_ = 0;
    int exponent_ = 0;
};

inline int Exact::significantBits(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    std::uint64_t significand = bits & 0xFFFFFFFFFFFFFull;
    if ((bits & 0x7FF0000000000000ull) != 0) significand |= 0x10000000000000ull;
    if (significand == 0) return 0;
    return 64 - std::countl_zero(significand) - std::countr_zero(significand);
}

inline bool Exact::fitsNormally(double value) {
    // Neither overflowed nor fallen into the subnormals, where a product may lose bits.
    const auto exponentField = (std::bit_cast<std::uint64_t>(value) >> 52) & 0x7FF;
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
float toSingle(Exact value);
// To the nearest integer, ties to even; values beyond the range saturate at its ends.
std::int16_t roundToInt16(Exact value);
std::int32_t roundToInt32(Exact value);
// roundToInt32(x) divided by n, truncated toward zero; a zero divisor raises error 11.
float intQuotient(Exact x, std::int32_t n,
                  std::source_location where = std::source_location::current());

} // namespace trazolin
