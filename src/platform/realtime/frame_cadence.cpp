/*
 * Decides when the next frame may be shown, from a running average of what showing costs; shown
 * feeds that average and sets the time that due and nextWake go by.
 */
#include "platform/realtime/frame_cadence.hpp"

#include <algorithm>

namespace trazolin {
namespace {

constexpr Nanoseconds presentMargin = 250'000;

} // namespace

bool FrameCadence::due(Nanoseconds time, Nanoseconds room, Nanoseconds period) const {
    if (time < nextFrame_) return false;
    const bool overdue = time >= nextFrame_ + longestWait(period);
    return overdue || room >= presentCost_ + presentMargin;
}

void FrameCadence::shown(Nanoseconds time, Nanoseconds shownAt, bool changed, Nanoseconds period) {
    if (changed) presentCost_ = (7 * presentCost_ + (shownAt - time)) / 8;
    // A cadence that has fallen a period behind restarts from `time`, so missed frames are not
    // caught up.
    const Nanoseconds onCadence = nextFrame_ + period > time ? nextFrame_ + period : time + period;
    // Three costs of rest after each frame keep showing to about a quarter of the time.
    nextFrame_ = std::max(onCadence, shownAt + 3 * presentCost_);
}

Nanoseconds FrameCadence::nextWake(Nanoseconds time, Nanoseconds period) const {
    return nextFrame_ > time ? nextFrame_ : nextFrame_ + longestWait(period);
}

} // namespace trazolin
