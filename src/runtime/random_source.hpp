#pragma once
// The one pseudo-random sequence of the run: a 24-bit linear congruential generator that starts
// from a fixed seed and is never reseeded, so a run without keys draws the same pictures. A run
// may be given another start value; the same start value gives the same run again.

#include <cstdint>

namespace trazolin {

class RandomSource {
public:
    static constexpr std::uint32_t startSeed = 0x050000;
    static constexpr std::uint32_t multiplier = 0xFD43FD;
    static constexpr std::uint32_t increment = 0xC39EC3;
    static constexpr std::uint32_t largestSeed = 0xFFFFFF;

    RandomSource() = default;
    // `start` is kept to its low 24 bits.
    explicit RandomSource(std::uint32_t start) : seed(start & largestSeed) {}

    // Advances the seed one step and returns seed / 2^24, a single in [0, 1).
    float next() {
        seed = (seed * multiplier + increment) & largestSeed;
        return static_cast<float>(seed) * (1.0f / 16777216.0f);  // exact: seed fits 24 bits
    }

    std::uint32_t seed = startSeed;
};

} // namespace trazolin
