#pragma once
// The speaker on an SDL audio device. The tone player decides on the run's clock; this stream
// renders those decisions as the band-limited square wave and queues them a small steady lead
// ahead of what the device plays. The device's pace is never a clock: where it drifts from the
// run's clock, a few samples are dropped or held to keep the lead.

#include <SDL_audio.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/common/square_wave.hpp"
#include "runtime/clock.hpp"

namespace trazolin {

class AudioOutput {
public:
    AudioOutput();
    ~AudioOutput() { close(); }
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the device at `now` on the run's clock, with every decision before `known` come;
    // the reason when there is no device.
    std::optional<std::string> open(Nanoseconds known, Nanoseconds now);
    bool isOpen() const { return device_ != 0; }

    // The player's decisions, in time order.
    void sound(Nanoseconds at, std::uint16_t divisor);
    void silence(Nanoseconds at);
    // Every decision before `known` has come, and the clock reads `now`: queue what is due.
    void feed(Nanoseconds known, Nanoseconds now);
    // Stops at once, dropping whatever is queued.
    void close();

private:
    Nanoseconds producedUntil() const;
    void correctDrift(Nanoseconds now);
    void queue(const std::vector<std::int16_t>& samples);

    SDL_AudioDeviceID device_ = 0;
    bool subsystemStarted_ = false;
    SquareWave wave_;
    std::int64_t samplesRendered_ = 0;  // since time 0 of the run's clock, queued or dropped
    Nanoseconds deviceBuffer_ = 0;      // what the device holds beyond SDL's queue
    // Samples still to drop from the stream (> 0) or to hold the last one for (< 0).
    std::int64_t adjustment_ = 0;
    Nanoseconds nextDriftCheck_ = 0;
    std::int16_t lastSample_ = 0;
    std::vector<std::int16_t> scratch_;
};

} // namespace trazolin
