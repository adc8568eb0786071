#pragma once
// The tone service: requests queue square-wave tones that a background player sounds one after
// another, counting their lengths in tone ticks of 2048 timer periods.

#include <array>
#include <cstdint>

#include "runtime/clock.hpp"
#include "runtime/host.hpp"
#include "runtime/library_fallbacks.hpp"

namespace trazolin {

// The shared state of requestTone and the player. The player's ticks are run by whoever owns the
// clock, in order and at their times, through advanceTo.
class ToneQueue {
public:
    static constexpr std::size_t maxWaiting = 38;
    struct Record {
        std::uint16_t ticks = 0;
        std::uint16_t divisor = 0;
    };

    std::uint16_t waitingCount() const { return waitingCount_; }
    std::uint16_t ticksLeft() const { return ticksLeft_; }
    bool running() const { return running_; }
    bool full() const { return waitingCount_ >= maxWaiting; }
    // The time of the player's next tick; meaningful while running.
    Nanoseconds nextTickTime() const { return nextTickAt_; }

    // Starts the player at t0: its ticks fall at t0 + k · 2048 / 1 193 180 s, k = 1, 2, …
    void start(Nanoseconds t0);
    // Appends a record (the caller has checked that there is room).
    void append(Record record);
    // Runs one tick, at nextTickTime().
    void playerTick(Speaker& speaker);
    // Runs every tick that falls at or before `now`.
    void advanceTo(Nanoseconds now, Speaker& speaker);
    // Silences at `now`, drops every waiting tone and stops the player. Harmless when idle.
    void stop(Nanoseconds now, Speaker& speaker);

private:
    std::array<Record, maxWaiting> records_{};
    std::size_t head_ = 0;
    std::uint16_t waitingCount_ = 0;
    std::uint16_t ticksLeft_ = 0;
    bool running_ = false;
    Nanoseconds startedAt_ = 0;
    std::int64_t ticksRun_ = 0;
    Nanoseconds nextTickAt_ = toneTickTime(0, 1);  // worked out once a tick, not at each look
};

// The timer divisor for a frequency: 37..32767 Hz give floor(1 193 180 / f), 0 the inaudible
// divisor 18 of a silent pause; 0 is returned for frequencies the speaker cannot sound.
std::uint16_t toneDivisor(std::int16_t frequency);

} // namespace trazolin
