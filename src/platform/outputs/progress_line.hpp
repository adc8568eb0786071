#pragma once
// The progress line of a long run on a terminal: steps done, the frames of a recording, steps a
// second and the time left, redrawn in place on standard error a few times a second and gone at
// the end.

#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/recording/run_output.hpp"

namespace trazolin {

class ProgressLine final : public RunOutput {
public:
    // For a run of `stepLimit` steps (0: no limit, no time left shown); `frames` counts the
    // recording's frames, when there is one.
    explicit ProgressLine(std::int64_t stepLimit, std::function<std::int64_t()> frames = {});

    void stepEnded(std::int64_t step, Nanoseconds at) override;
    void runEnded(Nanoseconds at, std::int64_t stepsShown) override;
    bool onlyShowsProgress() const override { return true; }

private:
    void show(std::int64_t step);

    const std::int64_t stepLimit_;
    const std::function<std::int64_t()> frames_;
    // A recording's steps come far slower (at the pace on the desktop): the clock is looked at
    // more often.
    const std::int64_t stepsBetweenLooks_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point startedAt_;
    std::chrono::steady_clock::time_point lastShown_;
};

} // namespace trazolin
