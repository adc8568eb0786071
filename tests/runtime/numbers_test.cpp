#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "runtime/numbers.hpp"
#include "runtime/termination.hpp"

namespace trazolin {
namespace {

float fraction24(std::uint32_t numerator) { return static_cast<float>(numerator) / 16777216.0f; }
float singleFromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }
std::uint32_t bitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }

TEST(StoredValues, ProductJustAboveAThresholdIsStoredOntoIt) {
    const Exact roll = exact(fraction24(16609444)) * 100;  // 99.00000095…
    EXPECT_GT(roll, 99);                                   // unstored, it lies above 99
    EXPECT_EQ(toSingle(roll), 99.0f);                      // stored, it is 99 exactly
    EXPECT_FALSE(toSingle(roll) > 99.0f);
}

TEST(StoredValues, SumIsRoundedOnceNotAfterEachOperation) {
    const float a = singleFromBits(0x3F9027C4);  // 1.12621355
    const float r = fraction24(8558696);
    EXPECT_EQ(bitsOf(toSingle(exact(a) + exact(r) * (200 - exact(a)))), 0x42CD289Au);
    // Rounding to single after every operation lands one unit lower.
    const float perOperation = a + r * (200.0f - a);
    EXPECT_EQ(bitsOf(perOperation), 0x42CD2899u);
}

TEST(StoredValues, ConversionRoundsTheExactValueNotTheStoredOne) {
    const Exact pitch = 265 + (exact(fraction24(4529848)) * 50 + (-25));  // 253.499999046
    EXPECT_EQ(roundToInt16(pitch), 253);
    EXPECT_EQ(roundToInt16(exact(toSingle(pitch))), 254);  // rounding to single first is wrong
}

TEST(StoredValues, DoubleEvaluationMisroundsWhereTheExactOneDoesNot) {
    // c + a·b lies just below the half-way point between two singles; a double rounds it onto
    // that point, and the tie then goes to the even neighbour, one unit too high.
    const float c = 1.0f + 0x1p-23f;
    const float a = 1.0f - 0x1p-23f;
    const float b = (1.0f + 0x1p-23f) * 0x1p-24f;
    EXPECT_EQ(toSingle(exact(c) + exact(a) * exact(b)), c);
    const double inDouble = static_cast<double>(c) + static_cast<double>(a) * static_cast<double>(b);
    EXPECT_NE(static_cast<float>(inDouble), c);
}

TEST(StoredValues, IntegersASingleCannotHoldAreTakenExactly) {
    // A single step on a single and an integer is rounded once; the integer must not be
    // rounded to a single before it.
    EXPECT_EQ(toSingle(exact(1.5f) * 16777217), 25165826.0f);  // 25165825.5 exactly
    EXPECT_EQ(toSingle(exact(1.0f) + 16777217), 16777218.0f);
    // Their product needs 56 bits: a double rounds it first and lands one unit of the single low.
    EXPECT_EQ(toSingle(exact(singleFromBits(0x3F800C01)) * 2148529153), 2149316352.0f);
}

TEST(StoredValues, WideSumsKeepEveryBit) {
    // 2^40 + 2^-40 − 2^40 needs 81 bits in between.
    const Exact big = exact(0x1p40f);
    EXPECT_EQ(toSingle(big + exact(0x1p-40f) - big), 0x1p-40f);
    // A sum far wider than the significand still rounds correctly.
    EXPECT_EQ(toSingle(exact(1.0f) + exact(0x1p-120f)), 1.0f);
    EXPECT_EQ(toSingle(exact(1.0f + 0x1p-23f) + exact(0x1p-24f) + exact(0x1p-126f)), 1.0f + 0x1p-22f);
    EXPECT_LT(exact(1.0f) - exact(0x1p-126f), 1);
}

struct RoundingCase {
    float value;
    std::int32_t nearestEven;
};

class TiesToEven : public testing::TestWithParam<RoundingCase> {};

TEST_P(TiesToEven, ToBothIntegerWidths) {
    const auto [value, expected] = GetParam();
    EXPECT_EQ(roundToInt16(exact(value)), expected);
    EXPECT_EQ(roundToInt32(exact(value)), expected);
}

INSTANTIATE_TEST_SUITE_P(Halves, TiesToEven,
                         testing::Values(RoundingCase{0.5f, 0}, RoundingCase{1.5f, 2}, RoundingCase{2.5f, 2},
                                         RoundingCase{4.5f, 4}, RoundingCase{11.5f, 12},
                                         RoundingCase{-0.5f, 0}, RoundingCase{-1.5f, -2},
                                         RoundingCase{-2.5f, -2}, RoundingCase{0.49999997f, 0},
                                         RoundingCase{2.5000002f, 3}, RoundingCase{-7.0f, -7}),
                         [](const testing::TestParamInfo<RoundingCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

TEST(Rounding, SingleRoundingTiesToEven) {
    EXPECT_EQ(toSingle(exact(16777216) + 1), 16777216.0f);           // tie, even stays
    EXPECT_EQ(toSingle(exact(16777218) + 1), 16777220.0f);           // tie, goes up to even
    EXPECT_EQ(toSingle(exact(-16777218) - 1), -16777220.0f);
    EXPECT_EQ(toSingle(exact(16777217) * 1), 16777216.0f);
    EXPECT_EQ(bitsOf(toSingle(exact(0x1p-149f) * exact(0.5f))), 0u);  // half the smallest: even zero
    EXPECT_EQ(toSingle(exact(0x1p-149f) * exact(0.75f)), 0x1p-149f);
    EXPECT_EQ(toSingle(exact(0x1p127f) * 2), std::numeric_limits<float>::infinity());
}

TEST(Rounding, IntegersBeyondTheirRangeSaturate) {
    EXPECT_EQ(roundToInt16(exact(40000)), 32767);
    EXPECT_EQ(roundToInt16(exact(-40000)), -32768);
    EXPECT_EQ(roundToInt16(exact(32767.4f)), 32767);
    EXPECT_EQ(roundToInt32(exact(0x1p40f)), 2147483647);
    EXPECT_EQ(roundToInt32(exact(-0x1p31f)), -2147483647 - 1);
}

TEST(IntQuotient, TruncatesTowardZero) {
    EXPECT_EQ(intQuotient(exact(1), 2), 0.0f);
    EXPECT_EQ(intQuotient(exact(10), 2), 5.0f);
    EXPECT_EQ(intQuotient(exact(100), 2), 50.0f);
    EXPECT_EQ(intQuotient(exact(-3), 2), -1.0f);
    EXPECT_EQ(intQuotient(exact(3), -2), -1.0f);
    EXPECT_EQ(intQuotient(exact(-2147483647 - 1), -1), 2147483648.0f);
}

TEST(IntQuotient, RoundsTheExactDividendFirst) {
    EXPECT_EQ(intQuotient(exact(0.25f) * 2, 1), 0.0f);  // 0.5 goes to even 0
    EXPECT_EQ(intQuotient(exact(fraction24(4194305)) * 2, 1), 1.0f);
    EXPECT_EQ(intQuotient(exact(0.75f) * 2, 1), 2.0f);  // 1.5 goes to even 2
    EXPECT_EQ(intQuotient(exact(0.5f), 1), 0.0f);
    EXPECT_EQ(intQuotient(exact(fraction24(8388609)), 1), 1.0f);
}

TEST(IntQuotient, ZeroDivisorRaisesError11) {
    try {
        intQuotient(exact(7), 0);
        FAIL() << "no error raised";
    } catch (const RuntimeErrorRaised& error) {
        EXPECT_EQ(error.code, 11);
    }
}

TEST(Comparisons, AreExact) {
    // One value reached by two routes, the one held wide, the other in a double, is equal.
    const Exact big = exact(0x1p40f);
    EXPECT_EQ(big + exact(0x1p-40f) - exact(0x1p-40f), big);
    // A double would round the sum onto 2^40 and find them equal.
    EXPECT_GT(big + exact(0x1p-40f), big);
    EXPECT_NE(exact(0.1f) * 10, 1);
    EXPECT_GT(exact(0.1f) * 10, 1);  // 0.1f lies just above a tenth
    EXPECT_LT(exact(-1), exact(0x1p-149f));
    EXPECT_EQ(exact(2.0f) - 2, 0);
}

} // namespace
} // namespace trazolin

namespace trazolin {
namespace {

// A random single over a wide range of magnitudes, often an integer, as the animator's are.
float randomSingle(std::mt19937& random) {
    std::uniform_int_distribution<std::uint32_t> bits(0, 0xFFFFFF);
    std::uniform_int_distribution<int> exponent(-40, 30);
    const int kind = static_cast<int>(bits(random) % 4);
    if (kind == 0) return static_cast<float>(static_cast<int>(bits(random) % 2000) - 1000);
    const float value = std::ldexp(static_cast<float>(bits(random) | 0x800000), exponent(random) - 23);
    return (bits(random) & 1) != 0 ? -value : value;
}

TEST(ExactEvaluation, TheDoubleFormAndTheWideFormAlwaysAgree) {
    std::mt19937 random(2024);
    int wideResults = 0;
    for (int i = 0; i < 200000; ++i) {
        const float a = randomSingle(random), b = randomSingle(random), c = randomSingle(random),
                    d = randomSingle(random);
        const Exact fast = exact(a) + exact(b) * (exact(c) - d);
        const Exact wide = exact(a).widened() + exact(b).widened() * (exact(c).widened() - exact(d).widened());
        ASSERT_TRUE(wide.isWide());
        wideResults += fast.isWide();
        ASSERT_EQ(bitsOf(toSingle(fast)), bitsOf(toSingle(wide))) << a << " " << b << " " << c << " " << d;
        ASSERT_EQ(roundToInt32(fast), roundToInt32(wide));
        ASSERT_EQ(roundToInt16(fast), roundToInt16(wide));
        ASSERT_EQ(fast <=> exact(a), wide <=> exact(a).widened());
        ASSERT_EQ(fast <=> wide, std::strong_ordering::equal);
    }
    EXPECT_GT(wideResults, 1000);  // both forms were exercised
}

TEST(ExactEvaluation, ASinglesOwnRoundingAgreesWithItsExactValue) {
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> bits;
    std::vector<float> values{0.5f, 1.5f, 2.5f, -0.5f, -2.5f, 0x1p31f, -0x1p31f, 2147483520.0f, -2147483520.0f,
                              0x1p40f, -0x1p40f, std::numeric_limits<float>::infinity(), 32767.5f, -0.0f};
    for (int i = 0; i < 200000; ++i) values.push_back(std::bit_cast<float>(bits(random)));
    for (int i = -4000; i <= 4000; ++i) values.push_back(static_cast<float>(i) / 2);
    for (const float value : values) {
        if (std::isnan(value)) continue;
        ASSERT_EQ(roundToInt32(value), roundToInt32(exact(value))) << value;
    }
}

} // namespace
} // namespace trazolin
