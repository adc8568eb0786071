#pragma once
// The progress line of a long run on a terminal: steps done, steps a second and the time left,
// redrawn in place on standard error a few times a second and gone at the end.

#include <chrono>
#include <cstdint>

#include "platform/common/run_output.hpp"

namespace trazolin {

class ProgressLine final : public RunOutput {
public:
    // For a run of `stepLimit` steps.
    explicit ProgressLine(std::int64_t stepLimit);

    void stepEnded(std::int64_t step, Nanoseconds at) override;
    void runEnded(Nanoseconds at, std::int64_t stepsShown) override;

private:
    void show(std::int64_t step);

    const std::int64_t stepLimit_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point startedAt_;
    std::chrono::steady_clock::time_point lastShown_;
};

} // namespace trazolin
