/*
 * Does the arithmetic that one double cannot hold exactly, and turns the results into singles and
 * integers. An Exact is either a plain double or, once wide, a signed 128-bit significand times a
 * power of two. Sums and products first try the double and otherwise widen both operands and work
 * on the significands. Bits that no longer fit there are folded into the lowest bit, so the
 * conversions at the end can still tell a tie from a value just above it. Nothing here keeps state
 * between calls.
 */
#include "runtime/numbers.hpp"

#include <bit>
#include <limits>

#include "runtime/termination.hpp"

namespace trazolin {
namespace {

__extension__ using UInt128 = unsigned __int128;

// Stays short of the 127 value bits of Int128, so that adding two aligned significands has room to
// carry.
constexpr int maxSignificandBits = 125;

UInt128 magnitude(Int128 value) {
    // Converting before negating keeps the most negative Int128 defined: its magnitude, 2^127,
    // fits only the unsigned type.
    return value < 0 ? -static_cast<UInt128>(value) : static_cast<UInt128>(value);
}

int bitLength(UInt128 value) {
    const auto high = static_cast<std::uint64_t>(value >> 64);
    if (high != 0) return 128 - std::countl_zero(high);
    // Zero gives 0, since countl_zero of a zero word is 64.
    return 64 - std::countl_zero(static_cast<std::uint64_t>(value));
}

// Zero would give 128, too far to shift by, so the constructor deals with zero first.
int trailingZeros(UInt128 value) {
    const auto low = static_cast<std::uint64_t>(value);
    if (low != 0) return std::countr_zero(low);
    return 64 + std::countr_zero(static_cast<std::uint64_t>(value >> 64));
}

// Shifts right by `shift` bits, keeping whether anything nonzero was lost in the lowest bit.
Int128 shiftRightSticky(Int128 value, int shift) {
    const UInt128 m = magnitude(value);
    UInt128 kept;
    if (shift >= 128) {
        kept = m != 0 ? 1 : 0;
    } else {
        kept = m >> shift;
        // 9 shifted by 2 keeps 2, but 2 << 2 is 8, not 9, so the result becomes 3. Working on the
        // magnitude treats both signs alike.
        if ((kept << shift) != m) kept |= 1;
    }
    return value < 0 ? -static_cast<Int128>(kept) : static_cast<Int128>(kept);
}

// Rounds magnitude × 2^-shift to an integer, to nearest with ties to even (shift > 0).
UInt128 roundRightEven(UInt128 m, int shift) {
    if (shift >= 129) return 0;  // below one half
    if (shift == 128) return m > (static_cast<UInt128>(1) << 127) ? 1 : 0;
    const UInt128 kept = m >> shift;
    const UInt128 rest = m - (kept << shift);
    const UInt128 half = static_cast<UInt128>(1) << (shift - 1);
    // With a shift of 1, 5 is a tie on the even 2 and stays 2, while 7 is a tie on the odd 3 and
    // becomes 4.
    if (rest > half || (rest == half && (kept & 1) != 0)) return kept + 1;
    return kept;
}

} // namespace

Exact::Exact(Int128 significand, int exponent) : wide_(true), significand_(significand), exponent_(exponent) {
    if (significand_ == 0) {
        // Zero has a single form, with exponent 0.
        exponent_ = 0;
        return;
    }
    const int zeros = trailingZeros(magnitude(significand_));
    significand_ >>= zeros;  // exact: only zero bits leave
    exponent_ += zeros;
}

Exact Exact::widened() const {
    if (wide_) return *this;
    const auto bits = bitCast<std::uint64_t>(value_);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::int64_t fraction = static_cast<std::int64_t>(bits & 0xFFFFFFFFFFFFFull);
    int exponent = -1074;  // subnormals and zero
    if (biased != 0) {
        fraction |= std::int64_t{1} << 52;
        // 1075 is the bias 1023 plus the 52 fraction bits. For 1.5 the fraction is 3 × 2^51 and
        // the exponent -52, which the constructor reduces to 3 × 2^-1.
        exponent = biased - 1075;
    }
    // Infinities and NaNs never arise in the animator; they read as their bit pattern's value.
    return Exact((bits >> 63) != 0 ? -static_cast<Int128>(fraction) : static_cast<Int128>(fraction), exponent);
}

Exact Exact::sum(const Exact& a, const Exact& b) {
    if (!a.wide_ && !b.wide_) {
        const double sum = a.value_ + b.value_;
        if (detail::sumIsExact(a.value_, b.value_, sum)) return Exact(sum);
    }
    return wideSum(a, b);
}

Exact Exact::product(const Exact& a, const Exact& b) {
    // Significands of p and q bits multiply to at most p + q bits, so a total of 53 fits a double.
    if (!a.wide_ && !b.wide_ && detail::significantBits(a.value_) + detail::significantBits(b.value_) <= 53) {
        const double product = a.value_ * b.value_;
        if (detail::fitsNormally(product)) return Exact(product);
    }
    return wideProduct(a, b);
}

Exact Exact::negated() const {
    if (!wide_) return Exact(-value_);
    return Exact(-significand_, exponent_);
}

std::strong_ordering Exact::compare(const Exact& a, const Exact& b) {
    if (!a.wide_ && !b.wide_) return detail::compareNarrow(a.value_, b.value_);
    // The power of two is positive, so the significand alone carries the sign of the difference.
    const Int128 difference = wideSum(a, b.negated()).significand_;
    if (difference < 0) return std::strong_ordering::less;
    if (difference > 0) return std::strong_ordering::greater;
    return std::strong_ordering::equal;
}

Exact Exact::wideSum(Exact a, Exact b) {
    a = a.widened();
    b = b.widened();
    // Zero's exponent says nothing about scale: aligning 2^-1000 to a zero with exponent 0 would
    // crush it into the sticky bit.
    if (a.significand_ == 0) return b;
    if (b.significand_ == 0) return a;
    if (a.exponent_ < b.exponent_) std::swap(a, b);
    // Now a has the larger exponent: bring it down to b's, as far as the width allows.
    const int gap = a.exponent_ - b.exponent_;
    const int room = maxSignificandBits - bitLength(magnitude(a.significand_));
    if (gap <= room) {
        // 3 × 2^4 plus 1 × 2^1 has a gap of 3, giving (24 + 1) × 2^1 = 50.
        return Exact((a.significand_ << gap) + b.significand_, b.exponent_);
    }
    const Int128 raised = a.significand_ << room;
    const int exponent = a.exponent_ - room;
    return Exact(raised + shiftRightSticky(b.significand_, exponent - b.exponent_), exponent);
}

Exact Exact::wideProduct(Exact a, Exact b) {
    a = a.widened();
    b = b.widened();
    if (a.significand_ == 0 || b.significand_ == 0) return Exact();
    const int half = maxSignificandBits / 2;
    if (bitLength(magnitude(a.significand_)) + bitLength(magnitude(b.significand_)) > maxSignificandBits) {
        for (Exact* operand : {&a, &b}) {
            const int excess = bitLength(magnitude(operand->significand_)) - half;
            if (excess > 0) {
                // Each operand is cut to 62 bits at most, so the product has at most 124. A
                // 100-bit operand loses 38 bits and its exponent grows by 38; one already short
                // enough keeps all its bits.
                operand->significand_ = shiftRightSticky(operand->significand_, excess);
                operand->exponent_ += excess;
            }
        }
    }
    return Exact(a.significand_ * b.significand_, a.exponent_ + b.exponent_);
}

namespace detail {

std::int64_t roundToIntegerWide(Exact value, std::int64_t low, std::int64_t high) {
    const Int128 s = value.significand();
    if (s == 0) return 0;
    const UInt128 m = magnitude(s);
    const int e = value.exponent();
    UInt128 whole;
    if (e >= 0) {
        // Such a value is at least 2^64, beyond any 64-bit bound, and returning here also keeps
        // the shift below from losing bits.
        if (bitLength(m) + e > 64) return s < 0 ? low : high;
        whole = m << e;
    } else {
        whole = roundRightEven(m, -e);
    }
    if (s < 0) {
        // Negating low as an Int128 lets it be the smallest 64-bit integer. Low must not be
        // positive, nor high negative, as both are compared as unsigned magnitudes.
        return whole > static_cast<UInt128>(-static_cast<Int128>(low))
                   ? low
                   : static_cast<std::int64_t>(-static_cast<Int128>(whole));
    }
    return whole > static_cast<UInt128>(high) ? high : static_cast<std::int64_t>(whole);
}

float toSingleWide(Exact value) {
    const Int128 s = value.significand();
    if (s == 0) return 0.0f;
    const std::uint32_t sign = s < 0 ? 0x80000000u : 0u;
    UInt128 m = magnitude(s);
    int e = value.exponent();
    const int length = bitLength(m);
    // The unit in the last place: 2^(top − 23) for normal results, 2^-149 below them.
    const int top = e + length - 1;
    // 1.5 arrives as 3 × 2^-1, so top is 0 and the last place -23; m is shifted left by 22 to fill
    // 24 bits.
    const int lastPlace = top - 23 < -149 ? -149 : top - 23;
    if (lastPlace > e) {
        m = roundRightEven(m, lastPlace - e);
    } else {
        m <<= e - lastPlace;
    }
    e = lastPlace;
    if (m == (static_cast<UInt128>(1) << 24)) {  // rounding carried into a new binade
        m >>= 1;
        ++e;
    }
    std::uint32_t bits;
    // A subnormal that rounds up to exactly 0x800000 takes the other branch with e = -149, so its
    // biased exponent is 1, the smallest normal single.
    if (m < 0x800000) {
        bits = static_cast<std::uint32_t>(m);  // subnormal (or rounded to zero)
    } else {
        const int biased = e + 150;
        if (biased >= 255) return bitCast<float>(sign | 0x7F800000u);
        bits = (static_cast<std::uint32_t>(biased) << 23) | (static_cast<std::uint32_t>(m) & 0x7FFFFF);
    }
    return bitCast<float>(sign | bits);
}

} // namespace detail

float intQuotient(const Exact& x, std::int32_t n, SourceLocation where) {
    if (n == 0) raiseRuntimeError(11, where);
    const std::int32_t a = roundToInt32(x);
    // Negating as unsigned gives -2147483648 its magnitude, which an int32 cannot hold.
    const std::uint32_t unsignedA = a < 0 ? 0u - static_cast<std::uint32_t>(a) : static_cast<std::uint32_t>(a);
    const std::uint32_t unsignedN = n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
    // For x = -6.5 and n = 4, x rounds to -6, 6 / 4 gives 1 and the result is -1. The 64-bit
    // quotient also holds 2147483648, from the smallest int32 divided by -1.
    const std::int64_t q = unsignedA / unsignedN;
    return toSingle(exact((a < 0) != (n < 0) ? -q : q));
}

} // namespace trazolin
