#pragma once
// Expressions of the number rules, worked out in doubles first: each step checks that its result
// is exact there, and only an expression with a step that is not is worked out again, one exact
// step at a time (exact.hpp). An expression is a small tree of its leaves, built where it is
// written and gone once it is rounded or compared, so that the common case never builds a whole
// value in memory; and a step that cannot lose a bit (a single times a single, or times a small
// integer) is not checked at all.

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <type_traits>

#include "runtime/exact.hpp"

namespace trazolin {

// What each node knows of its double form before it is worked out: how many significant bits
// it has at most (unknownBits: not known), and how many factors, each a single or an integer,
// its magnitude is made of at most. A product of up to six of them lies between 2^-894 and
// 2^768, in a double's normal range, where a product with few enough bits is exact.
inline constexpr int unknownBits = 53;
inline constexpr int unknownScale = 1000;
inline constexpr int largestNormalScale = 6;

template <typename Node>
inline constexpr int boundBitsOf = Node::boundBits;
template <>
inline constexpr int boundBitsOf<Exact> = unknownBits;
template <typename Node>
inline constexpr int scaleOf = Node::scale;
template <>
inline constexpr int scaleOf<Exact> = unknownScale;

// A single as a leaf: a double holds it exactly, in 24 bits at most.
class ExactSingle {
public:
    static constexpr int boundBits = 24;
    static constexpr int scale = 1;

    explicit ExactSingle(float value) : value_(value) {}
    float value() const { return value_; }
    double inDouble(bool& /*exact*/) const { return value_; }
    Exact inFull() const { return Exact(value_); }
    Exact widened() const { return Exact(value_).widened(); }

private:
    float value_;
};

// An integer as a leaf: a double holds it exactly up to 2^53. Its bits are counted from its
// value, which for a constant is done as the program is built.
class ExactInteger {
public:
    static constexpr int boundBits = unknownBits;
    static constexpr int scale = 1;

    explicit ExactInteger(std::int64_t value) : value_(value) {}
    std::int64_t value() const { return value_; }
    double inDouble(bool& exact) const {
        if (value_ < -(std::int64_t{1} << 53) || value_ > (std::int64_t{1} << 53)) exact = false;
        return static_cast<double>(value_);
    }
    Exact inFull() const { return Exact(value_); }
    Exact widened() const { return Exact(value_).widened(); }

private:
    std::int64_t value_;
};

template <typename Left, typename Right>
struct ExactSum {
    static constexpr int boundBits = unknownBits;
    static constexpr int scale = std::max(scaleOf<Left>, scaleOf<Right>);

    Left left;
    Right right;

    static float singleStep(float a, float b) { return a + b; }
    double inDouble(bool& exact) const {
        const double a = left.inDouble(exact);
        const double b = right.inDouble(exact);
        const double sum = a + b;
        if (!detail::sumIsExact(a, b, sum)) exact = false;
        return sum;
    }
    Exact inFull() const { return Exact::sum(left.inFull(), right.inFull()); }
};

namespace detail {

// The most significant bits a node's double form `value` can have: known beforehand, or counted.
template <typename Node>
int bitsAtMost(double value) {
    if constexpr (boundBitsOf<Node> < unknownBits) {
        return boundBitsOf<Node>;
    } else {
        return significantBits(value);
    }
}

} // namespace detail

template <typename Left, typename Right>
struct ExactProduct {
    static constexpr bool fewBits = boundBitsOf<Left> + boundBitsOf<Right> <= 53;
    static constexpr int boundBits = fewBits ? boundBitsOf<Left> + boundBitsOf<Right> : unknownBits;
    static constexpr int scale = std::min(scaleOf<Left> + scaleOf<Right>, unknownScale);

    Left left;
    Right right;

    static float singleStep(float a, float b) { return a * b; }
    double inDouble(bool& exact) const {
        const double a = left.inDouble(exact);
        const double b = right.inDouble(exact);
        if constexpr (!fewBits) {
            if (detail::bitsAtMost<Left>(a) + detail::bitsAtMost<Right>(b) > 53) exact = false;
        }
        const double product = a * b;
        if constexpr (scale > largestNormalScale) {
            if (!detail::fitsNormally(product)) exact = false;
        }
        return product;
    }
    Exact inFull() const { return Exact::product(left.inFull(), right.inFull()); }
};

template <typename Operand>
struct ExactNegation {
    static constexpr int boundBits = boundBitsOf<Operand>;
    static constexpr int scale = scaleOf<Operand>;

    Operand operand;

    double inDouble(bool& exact) const { return -operand.inDouble(exact); }
    Exact inFull() const { return operand.inFull().negated(); }
};

template <>
inline constexpr bool isExactExpressionNode<ExactSingle> = true;
template <>
inline constexpr bool isExactExpressionNode<ExactInteger> = true;
template <typename Left, typename Right>
inline constexpr bool isExactExpressionNode<ExactSum<Left, Right>> = true;
template <typename Left, typename Right>
inline constexpr bool isExactExpressionNode<ExactProduct<Left, Right>> = true;
template <typename Operand>
inline constexpr bool isExactExpressionNode<ExactNegation<Operand>> = true;

template <typename T>
concept ExactExpression = std::same_as<T, Exact> || isExactExpressionNode<T>;

// Singles and integers join an expression only through exact(), so that no float arithmetic
// can slip into the animator unnoticed (a double is refused: it would already be rounded).
template <typename T>
concept ExactOperand = std::same_as<T, float> || std::integral<T>;

inline const Exact& exact(const Exact& value) { return value; }
template <typename Node>
    requires isExactExpressionNode<Node>
const Node& exact(const Node& node) {
    return node;
}
inline ExactSingle exact(float value) { return ExactSingle(value); }
template <std::integral T>
ExactInteger exact(T value) {
    return ExactInteger(static_cast<std::int64_t>(value));
}

template <typename T>
using ExactTermOf = std::remove_cvref_t<decltype(exact(std::declval<const T&>()))>;

// Two sides of an operation, one of them an expression already.
template <typename A, typename B>
concept ExactSides = (ExactExpression<A> || ExactOperand<A>) && (ExactExpression<B> || ExactOperand<B>) &&
                     (ExactExpression<A> || ExactExpression<B>);

template <typename A, typename B>
    requires ExactSides<A, B>
ExactSum<ExactTermOf<A>, ExactTermOf<B>> operator+(const A& a, const B& b) {
    return {exact(a), exact(b)};
}
template <ExactExpression E>
ExactNegation<E> operator-(const E& e) {
    return {e};
}
template <typename A, typename B>
    requires ExactSides<A, B>
ExactSum<ExactTermOf<A>, ExactNegation<ExactTermOf<B>>> operator-(const A& a, const B& b) {
    return {exact(a), {exact(b)}};
}
template <typename A, typename B>
    requires ExactSides<A, B>
ExactProduct<ExactTermOf<A>, ExactTermOf<B>> operator*(const A& a, const B& b) {
    return {exact(a), exact(b)};
}

namespace detail {

// The slow way, apart so that the fast one stays short.
template <typename Expression>
[[gnu::noinline, gnu::cold]] Exact inFull(const Expression& expression) {
    return expression.inFull();
}
template <typename A, typename B>
[[gnu::noinline, gnu::cold]] std::strong_ordering compareInFull(const A& a, const B& b) {
    return Exact::compare(a.inFull(), b.inFull());
}

} // namespace detail

template <typename Expression>
    requires isExactExpressionNode<Expression>
Exact::Exact(const Expression& expression) {
    bool exactly = true;
    const double value = expression.inDouble(exactly);
    if (exactly) [[likely]] {
        value_ = value;
    } else {
        *this = detail::inFull(expression);
    }
}

template <typename A, typename B>
    requires ExactSides<A, B>
std::strong_ordering operator<=>(const A& a, const B& b) {
    const auto& left = exact(a);
    const auto& right = exact(b);
    bool exactly = true;
    const double x = left.inDouble(exactly);
    const double y = right.inDouble(exactly);
    if (exactly) [[likely]] return detail::compareNarrow(x, y);
    return detail::compareInFull(left, right);
}
template <typename A, typename B>
    requires ExactSides<A, B>
bool operator==(const A& a, const B& b) {
    return (a <=> b) == 0;
}

} // namespace trazolin
