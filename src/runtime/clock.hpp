#pragma once
// Time on the run's clock: nanoseconds since start-up, and the timer units of the tone service.

#include <cstdint>

namespace trazolin {

using Nanoseconds = std::int64_t;

inline constexpr std::int64_t timerHz = 1193180;        // periods of the system timer a second
inline constexpr std::int64_t toneTickPeriods = 2048;   // timer periods a tone tick
inline constexpr Nanoseconds nanosecondsPerSecond = 1'000'000'000;

// The timer periods of one cycle of the speaker's square wave: the timer counts a divisor of 0
// as 65536.
constexpr std::uint32_t timerPeriods(std::uint16_t divisor) { return divisor == 0 ? 65536u : divisor; }

// The time of tone tick k of a player started at t0, to the nearest nanosecond. Computed from k,
// never accumulated, so the ticks keep their exact rate over any length of run.
constexpr Nanoseconds toneTickTime(Nanoseconds t0, std::int64_t k) {
    __extension__ using Wide = __int128;
    const Wide periods = static_cast<Wide>(k) * toneTickPeriods * nanosecondsPerSecond;
    return t0 + static_cast<Nanoseconds>((periods + timerHz / 2) / timerHz);
}

} // namespace trazolin
