#pragma once
// What records a run, the same in both front ends: scripted keys in (--keys), the keys polls
// returned (--record-keys), the picture at the end (--png) and what the speaker played (--wav).
// Every output is opened, and every input checked, before anything runs.

#include <cstdint>
#include <memory>

#include "platform/common/options.hpp"
#include "runtime/clock.hpp"
#include "runtime/keyboard.hpp"
#include "runtime/screen.hpp"

namespace trazolin {

class RunOutputs {
public:
    // Throws std::runtime_error with a one-line message when an input or output is unusable.
    explicit RunOutputs(const Options& options);
    ~RunOutputs();
    RunOutputs(const RunOutputs&) = delete;
    RunOutputs& operator=(const RunOutputs&) = delete;

    // Scripted keys due before the poll of `step` join the queue.
    void feedKeys(KeyboardQueue& queue, std::int64_t step);
    void keyReturned(std::int64_t step, KeyString key);
    void sound(Nanoseconds at, std::uint16_t divisor);
    void silence(Nanoseconds at);
    // The run's clock has reached `now`: sound recorded so far can be streamed out.
    void timePassed(Nanoseconds now);
    // The picture as it stands when the display is given back.
    void surfaceAtEnd(const DisplaySurface& surface);
    // Completes and renames every output into place.
    void runEnded(Nanoseconds at, std::int64_t stepsRun);
    // Whether an output could not be completed (its message went to standard error).
    bool failed() const { return failed_; }

private:
    // Runs a step of writing an output; a failure is reported and remembered, never thrown,
    // since it comes while the run ends.
    template <typename Step>
    void guarded(Step&& step);

    struct Parts;
    std::unique_ptr<Parts> parts_;
    bool failed_ = false;
};

} // namespace trazolin
