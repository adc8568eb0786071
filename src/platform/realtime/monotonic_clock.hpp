#pragma once
// The real-time host's clock and its waits: time since the clock was made, on the monotonic
// clock, and sleeps to absolute times on it, so that a late wake-up never adds up.

#include <chrono>

#include "runtime/clock.hpp"

namespace trazolin {

class MonotonicClock {
public:
    MonotonicClock() : start_(std::chrono::steady_clock::now()) {}

    Nanoseconds now() const {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count();
    }
    // Sleeps until `wake`, or until a signal comes, whichever is first: the caller looks at
    // what came and sleeps again if it must.
    void sleepUntil(Nanoseconds wake) const;

private:
    std::chrono::steady_clock::time_point start_;
};

} // namespace trazolin
