// Long unpaced headless runs of the release binary keep their memory flat: the peak resident
// memory of runs of 1, 10 and 20 million steps stays small and does not grow with the length.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "process_runner.hpp"

namespace trazolin {
namespace {

// In kilobytes of 1024 bytes, as ru_maxrss counts: 10 MB and 100 KB of 1000 bytes each.
constexpr long mostResident = 10'000'000 / 1024;
constexpr long mostGrowth = 100'000 / 1024;

struct SoakRun {
    std::int64_t steps;
    long residentKilobytes;
    double seconds;
};

SoakRun runSteps(std::int64_t steps) {
    test::ProcessSpec spec;
    spec.arguments = {"--headless", "--pace", "0", "--steps", std::to_string(steps)};
    spec.timeoutSeconds = 1200;
    spec.fixedAddresses = true;
    const auto started = std::chrono::steady_clock::now();
    const test::MeasuredResult result = test::runMeasured(spec);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(result.exitStatus, 0) << steps << " steps";
    EXPECT_EQ(result.signal, 0) << steps << " steps";
    EXPECT_EQ(result.standardError, "") << steps << " steps";
    std::printf("%lld steps: %.2f s, %.2f million steps a second, peak resident %ld KB\n",
                static_cast<long long>(steps), seconds, static_cast<double>(steps) / seconds / 1e6,
                result.maxResidentKilobytes);
    return {steps, result.maxResidentKilobytes, seconds};
}

TEST(Soak, MemoryStaysFlatOverTwentyMillionSteps) {
#ifndef TRAZOLIN_SOAK_RELEASE
    GTEST_SKIP() << "the memory targets hold for the release build without sanitizers";
#endif
    // A run can read lower, never higher, when library pages have left the page cache (the
    // kernel then maps fewer of them ahead): the shortest runs' highest peak is the baseline.
    SoakRun first = runSteps(1'000'000);
    for (int again = 0; again < 2; ++again) {
        const SoakRun another = runSteps(1'000'000);
        if (another.residentKilobytes > first.residentKilobytes) first = another;
    }
    const SoakRun tenfold = runSteps(10'000'000);
    const SoakRun longest = runSteps(20'000'000);
    for (const SoakRun& run : {first, tenfold, longest}) {
        EXPECT_LE(run.residentKilobytes, mostResident) << run.steps << " steps";
    }
    EXPECT_LT(tenfold.residentKilobytes - first.residentKilobytes, mostGrowth);
    EXPECT_LT(longest.residentKilobytes - first.residentKilobytes, mostGrowth);
}

} // namespace
} // namespace trazolin
