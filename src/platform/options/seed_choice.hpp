#pragma once
// Which start value the run's random source takes.

#include <cstdint>
#include <optional>

#include "platform/options/options.hpp"

namespace trazolin {

// --seed N, or one from the system's entropy for --seed random; without --seed, the key
// script's `seed N` (so that a recorded run replays exactly), else the fixed start value.
std::uint32_t chooseSeed(const Options& options, std::optional<std::uint32_t> scriptSeed);

// A start value from the system's entropy, 0 to 16777215.
std::uint32_t seedFromEntropy();

} // namespace trazolin
