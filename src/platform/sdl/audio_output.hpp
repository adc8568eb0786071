#pragma once
// The speaker on an SDL audio device. The tone player decides on the run's clock; this stream
// renders those decisions as the band-limited square wave and queues them a small steady lead
// ahead of what the device plays. The device's pace is never a clock: where it drifts from the
// run's clock, long silences are made a little shorter or longer (a tone too long for that, by
// whole cycles) to keep the lead.

#include <SDL_audio.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/common/square_wave.hpp"
#include "platform/sdl/stream_drift.hpp"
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
    struct Decision {
        Nanoseconds at;
        std::uint32_t periods;  // timer periods of one cycle; 0: silence
    };
    Nanoseconds producedUntil() const;
    void measureDrift(Nanoseconds now);
    // One cycle, in samples, of the tone sounding where the rendered samples end; 0 in silence.
    double cycleAtEnd();

    SDL_AudioDeviceID device_ = 0;
    bool subsystemStarted_ = false;
    SquareWave wave_;
    std::int64_t samplesRendered_ = 0;  // since time 0 of the run's clock, queued or dropped
    Nanoseconds deviceBuffer_ = 0;      // what the device holds beyond SDL's queue
    StreamDrift drift_;
    std::vector<Decision> decisions_;  // not yet reached by the rendered samples
    double cycle_ = 0.0;
    std::vector<std::int16_t> scratch_;
};

} // namespace trazolin
