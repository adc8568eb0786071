/*
 * Turns a time on the run's clock into an absolute one on the system's monotonic clock and sleeps
 * to it.
 */
#include "platform/realtime/monotonic_clock.hpp"

#include <time.h>

namespace trazolin {

void MonotonicClock::sleepUntil(Nanoseconds wake) const {
    // steady_clock is CLOCK_MONOTONIC.
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(start_.time_since_epoch()).count() + wake;
    // A sum of 12,200,000,000 ns becomes 12 s and 200,000,000 ns.
    const timespec until{static_cast<time_t>(since / nanosecondsPerSecond),
                         static_cast<long>(since % nanosecondsPerSecond)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
}

} // namespace trazolin
