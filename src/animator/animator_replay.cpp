/*
 * Runs the animator one step at a time for a caller that supplies the keys. The constructor does
 * the start-up; each runStep then leaves one key with the host, runs one animator step and
 * finishes it, and surface gives the picture as it stands between those calls.
 */
#include "animator/animator_replay.hpp"

#include "animator/pattern_state.hpp"
#include "animator/step_loop.hpp"
#include "runtime/quiet_host.hpp"

namespace trazolin {
namespace {

// Hands each poll the key of its step and throws away everything the run sends out.
class ReplayHost final : public QuietHost {
public:
    KeyString nextKey;

    void collectKeys(KeyboardQueue& queue, std::int64_t) override {
        if (!nextKey.empty()) queue.push(nextKey);
        // Cleared once handed over, so another poll before the next runStep finds no key.
        nextKey = {};
    }
};

RunSettings replaySettings(RunSettings settings) {
    settings.pace = 0;
    settings.stepLimit = 0;
    settings.keysFromStandardInput = false;
    return settings;
}

class AnimatorReplay final : public Replay {
public:
    explicit AnimatorReplay(const RunSettings& settings) : runtime_(host_, replaySettings(settings)) {
        startUp(state_, runtime_);
    }
    const DisplaySurface& surface() const override { return runtime_.surface; }
    void runStep(KeyString key) override {
        host_.nextKey = key;
        // The qualifier is needed: inside the class the plain name finds the member, which hides
        // the free function.
        trazolin::runStep(state_, runtime_);
        runtime_.finishStep();
    }

private:
    // Must stay declared before runtime_, which is constructed from it: members are built in
    // declaration order.
    ReplayHost host_;
    Runtime runtime_;
    PatternState state_;
};

} // namespace

std::unique_ptr<Replay> makeAnimatorReplay(const RunSettings& settings) {
    return std::make_unique<AnimatorReplay>(settings);
}

} // namespace trazolin
