/*
 * Pins the random generator to its exact sequence: the first ten seeds, then one full cycle
 * through all 2^24 seed values. A draw is the new seed divided by 2^24, which a float holds
 * exactly, so the values are compared for equality.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "runtime/random_source.hpp"

namespace trazolin {
namespace {

TEST(RandomSource, FirstTenDraws) {
    constexpr std::array<std::uint32_t, 10> seeds{0xB49EC3, 0x888E7A, 0x945B55, 0x4A20C4, 0x4D4C77,
                                                  0xC6555E, 0x0396A9, 0xC2BEC8, 0xD0826B, 0xB58382};
    RandomSource random;
    for (const std::uint32_t seed : seeds) {
        const float value = random.next();
        EXPECT_EQ(random.seed, seed);
        EXPECT_EQ(value, static_cast<float>(seed) / 16777216.0f);
    }
}

TEST(RandomSource, FullPeriodAndItsLandmarks) {
    RandomSource random;
    std::vector<bool> seen(1u << 24);
    for (std::uint32_t call = 1; call <= (1u << 24); ++call) {
        const float value = random.next();
        // With 2^24 calls and as many possible seeds, no repeat means that every seed has come up
        // once.
        ASSERT_FALSE(seen[random.seed]) << "seed repeats at call " << call;
        seen[random.seed] = true;
        switch (call) {
        case 2293760: EXPECT_EQ(value, 0.75f); break;
        case 6488064: EXPECT_EQ(value, 0.0f); break;
        case 10682368: EXPECT_EQ(value, 0.25f); break;
        case 14876672: EXPECT_EQ(value, 0.5f); break;
        case 16777216:
            EXPECT_EQ(value, 0.01953125f);
            EXPECT_EQ(random.seed, RandomSource::startSeed);
            break;
        default: break;
        }
    }
    // After the whole cycle the generator must continue just like a new one.
    RandomSource fresh;
    EXPECT_EQ(random.next(), fresh.next());
}

} // namespace
} // namespace trazolin
