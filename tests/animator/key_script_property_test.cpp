// Random key scripts of a few thousand steps, run in process: every invariant of the pattern
// state holds after every step, with tones on and off, and with the shape driven far off the
// screen by a heading key pressed in every step.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "animator/invariants.hpp"
#include "animator/keys.hpp"
#include "animator/pattern_state.hpp"
#include "animator/step_loop.hpp"
#include "fake_host.hpp"

namespace trazolin {
namespace {

using test::FakeHost;

template <std::size_t count>
std::string anyOf(const std::array<KeyString, count>& table, std::uint32_t roll) {
    return table[roll % count].str();
}

bool isUsedKey(std::string_view key) { return keys::isUsed(KeyString::fromBytes(key)); }

// The keys of one script, drawn a step at a time: now and then a key ("c" often), now and then
// a heading key held down for hundreds of steps, which drives the shape past the edges, and
// rarely a key that ends the run.
class RandomKeys {
public:
    explicit RandomKeys(std::uint32_t seed) : random_(seed) {}

    // The key typed before the poll of the next step; "" for none.
    std::string next() {
        if (heldFor_ > 0) {
            --heldFor_;
            return held_;
        }
        const std::uint32_t roll = random_() % 100000;
        if (roll < 10) return anyOf(keys::ending, random_());
        if (roll < 1200) return "c";
        if (roll < 3000) return anyOf(keys::headings, random_());
        if (roll < 3150) {
            held_ = anyOf(keys::moving, random_());
            heldFor_ = 200 + random_() % 1300;
            return held_;
        }
        return "";
    }
    bool tonesOnAtStart() { return random_() % 2 == 0; }

private:
    std::mt19937 random_;
    std::string held_;
    std::uint32_t heldFor_ = 0;
};

// What the scripts reached, so that the test shows they went where they should.
struct Reached {
    bool farWithTonesOn = false;
    bool farWithTonesOff = false;
    bool ended = false;
};

void runScript(std::uint32_t seed, int steps, Reached& reached) {
    FakeHost host;
    const auto runtime = std::make_unique<Runtime>(host, RunSettings{0, 0, false});
    PatternState state;
    RandomKeys keys(seed);
    if (keys.tonesOnAtStart()) host.typeKeyString(1, KeyString::character('c'));
    startUp(state, *runtime);
    ASSERT_EQ(findInvariantBreach(state), std::nullopt) << "seed " << seed << " at start-up";
    for (int step = 1; step <= steps && state.pendingKey.empty(); ++step) {
        const std::string key = keys.next();
        if (!key.empty()) host.typeKeyString(step, KeyString::fromBytes(key));
        runStep(state, *runtime);
        runtime->finishStep();

        const std::optional<std::string> breach = findInvariantBreach(state);
        ASSERT_EQ(breach, std::nullopt) << "seed " << seed << ", step " << step;
        // The key this step's poll returned stays pending only when no handler used it.
        std::string returned;
        if (!host.returnedKeys.empty() && host.returnedKeys.back().first == step) {
            returned = host.returnedKeys.back().second;
        }
        const std::string expectedPending = isUsedKey(returned) ? "" : returned;
        ASSERT_EQ(state.pendingKey.str(), expectedPending) << "seed " << seed << ", step " << step;

        const bool far = state.x < -100 || state.x > 740 || state.y < -100 || state.y > 580;
        if (far) (state.toneFlag == -1 ? reached.farWithTonesOn : reached.farWithTonesOff) = true;
        reached.ended = reached.ended || !state.pendingKey.empty();
    }
}

TEST(RandomKeyScripts, KeepEveryInvariantAfterEveryStep) {
    Reached reached;
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        runScript(seed, 3000, reached);
        if (HasFatalFailure()) return;
    }
    EXPECT_TRUE(reached.farWithTonesOn);
    EXPECT_TRUE(reached.farWithTonesOff);
    EXPECT_TRUE(reached.ended);
}

} // namespace
} // namespace trazolin
