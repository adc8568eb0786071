#pragma once
// The number rules: every value the animator keeps is a binary32 single, every expression is
// evaluated exactly and rounded once, to nearest with ties to even, where it is stored, passed
// or converted.

#include <cfloat>
#include <compare>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/exact.hpp"
#include "runtime/exact_expression.hpp"
#include "runtime/library_fallbacks.hpp"

namespace trazolin {

// Rounds once to binary32, to nearest with ties to even (overflow gives an infinity).
inline float toSingle(const Exact& value);
template <typename Expression>
    requires isExactExpressionNode<Expression>
float toSingle(const Expression& expression);
// To the nearest integer, ties to even; values beyond the range saturate at its ends.
template <ExactExpression Value>
std::int16_t roundToInt16(const Value& value);
template <ExactExpression Value>
std::int32_t roundToInt32(const Value& value);
// roundToInt32(x) divided by n, truncated toward zero; a zero divisor raises error 11.
float intQuotient(const Exact& x, std::int32_t n,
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

// The nearest integer to an exact value held in a double, saturated at low and high.
inline std::int64_t roundToInteger(double value, std::int64_t low, std::int64_t high) {
    if (!(value > -0x1p62)) return low;  // NaN saturates low too
    if (!(value < 0x1p62)) return high;
    const std::int64_t whole = nearestEven(value);
    return whole < low ? low : whole > high ? high : whole;
}

inline std::int64_t roundToInteger(const Exact& value, std::int64_t low, std::int64_t high) {
    if (value.isWide()) return roundToIntegerWide(value, low, high);
    return roundToInteger(value.narrowValue(), low, high);
}

template <typename Expression>
std::int64_t roundToInteger(const Expression& expression, std::int64_t low, std::int64_t high) {
    bool exactly = true;
    const double value = expression.inDouble(exactly);
    if (exactly) [[likely]] return roundToInteger(value, low, high);
    return roundToInteger(inFull(expression), low, high);
}

// A leaf that is a single exactly: a single, or an integer of 24 bits at most, or either negated.
inline bool asSingle(const ExactSingle& leaf, float& value) {
    value = leaf.value();
    return true;
}
inline bool asSingle(const ExactInteger& leaf, float& value) {
    value = static_cast<float>(leaf.value());
    return leaf.value() >= -(1 << 24) && leaf.value() <= (1 << 24);
}
template <typename Operand>
    requires requires(const Operand& operand, float& value) { asSingle(operand, value); }
bool asSingle(const ExactNegation<Operand>& leaf, float& value) {
    const bool single = asSingle(leaf.operand, value);
    value = -value;
    return single;
}

template <typename Expression>
concept SingleStep = requires(const Expression& expression, float& value) {
    asSingle(expression.left, value);
    asSingle(expression.right, value);
    Expression::singleStep(value, value);
};

} // namespace detail

inline float toSingle(const Exact& value) {
    // A double holds the exact value: converting it rounds once, to nearest with ties to even.
    if (!value.isWide()) return static_cast<float>(value.narrowValue());
    return detail::toSingleWide(value);
}

template <typename Expression>
    requires isExactExpressionNode<Expression>
float toSingle(const Expression& expression) {
#if FLT_EVAL_METHOD == 0
    // One operation on two singles, rounded once to a single: what the single operation of the
    // floating-point unit does by itself.
    if constexpr (detail::SingleStep<Expression>) {
        float a, b;
        if (detail::asSingle(expression.left, a) && detail::asSingle(expression.right, b)) {
            return Expression::singleStep(a, b);
        }
    }
#endif
    bool exactly = true;
    const double value = expression.inDouble(exactly);
    if (exactly) [[likely]] return static_cast<float>(value);
    return toSingle(detail::inFull(expression));
}

template <ExactExpression Value>
std::int16_t roundToInt16(const Value& value) {
    return static_cast<std::int16_t>(detail::roundToInteger(value, -32768, 32767));
}

template <ExactExpression Value>
std::int32_t roundToInt32(const Value& value) {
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
