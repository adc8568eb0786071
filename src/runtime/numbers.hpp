#pragma once
// The number rules: every value the animator keeps is a binary32 single, every expression is
// evaluated exactly and rounded once, to nearest with ties to even, where it is stored, passed
// or converted.

#include <compare>
#include <concepts>
#include <cstdint>
#include <source_location>

namespace trazolin {

__extension__ using Int128 = __int128;

// The exact value of an expression: significand × 2^exponent. The significand keeps up to 125
// bits, far more than the 56 that the animator's widest expression needs, so sums and products
// of singles and small integers are exact. Should an operation ever need more, the low bits are
// folded into a sticky bit, which keeps the one final rounding correct.
class Exact {
public:
    constexpr Exact() = default;
    explicit Exact(float value);
    explicit Exact(std::int64_t value);

    friend Exact operator+(Exact a, Exact b);
    friend Exact operator-(Exact a, Exact b) { return a + (-b); }
    friend Exact operator*(Exact a, Exact b);
    friend Exact operator-(Exact a) { return Exact(-a.significand_, a.exponent_); }
    friend std::strong_ordering operator<=>(Exact a, Exact b);
    friend bool operator==(Exact a, Exact b) { return (a <=> b) == 0; }

    Int128 significand() const { return significand_; }
    int exponent() const { return exponent_; }

private:
    Exact(Int128 significand, int exponent);
    Int128 significand_ = 0;
    int exponent_ = 0;
};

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
