#pragma once
// When a live screen shows its next frame. Frames keep the screen's cadence, but a frame waits
// for a wait of the run long enough to hold it, so that showing it never makes a step late;
// never for longer than half a frame, so that frames too slow to fit any wait are still shown at
// the full rate, each a little late. A display so slow that frames would crowd out the steps
// gets fewer, so that showing takes a quarter of the time at most.

#include "runtime/clock.hpp"

namespace trazolin {

class FrameCadence {
public:
    // The first frame is due at `time`.
    void start(Nanoseconds time) { nextFrame_ = time; }
    // The picture must be shown again at once (the screen was resized or uncovered).
    void showAgainNow() { nextFrame_ = 0; }
    Nanoseconds nextFrame() const { return nextFrame_; }
    // Whether a frame is to be shown at `time` with `room` left before the run's next deadline.
    bool due(Nanoseconds time, Nanoseconds room, Nanoseconds period) const;
    // A frame due at `time` was shown by `shownAt`; `changed` when it sent anything.
    void shown(Nanoseconds time, Nanoseconds shownAt, bool changed, Nanoseconds period);
    // The time to wake for the next frame: when it is due, or when a frame that waits for room
    // becomes overdue (waking sooner would only spin).
    Nanoseconds nextWake(Nanoseconds time, Nanoseconds period) const;

private:
    static constexpr Nanoseconds longestWait(Nanoseconds period) { return period / 2; }

    Nanoseconds nextFrame_ = 0;
    Nanoseconds presentCost_ = 0;  // what showing a frame takes, on a running average
};

} // namespace trazolin
