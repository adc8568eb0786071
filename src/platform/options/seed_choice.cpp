#include "platform/options/seed_choice.hpp"

#include <random>

#include "runtime/random_source.hpp"

namespace trazolin {

std::uint32_t chooseSeed(const Options& options, std::optional<std::uint32_t> scriptSeed) {
    if (options.randomSeed) return seedFromEntropy();
    if (options.seed) return *options.seed;
    return scriptSeed.value_or(RandomSource::startSeed);
}

std::uint32_t seedFromEntropy() {
    // On Linux the random device reads the kernel's entropy (getrandom), never a fixed sequence.
    std::random_device entropy;
    return static_cast<std::uint32_t>(entropy()) & RandomSource::largestSeed;
}

} // namespace trazolin
