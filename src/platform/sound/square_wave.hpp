#pragma once
// The speaker's sound as samples: 48 000 Hz mono signed 16-bit, a square wave of
// 1 193 180 / divisor Hz built from band-limited steps, so that it carries no audible aliasing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/clock.hpp"

namespace trazolin {

class SquareWave {
public:
    static constexpr int sampleRate = 48000;
    // A recording (--wav, a video) keeps room below full scale for whatever it is mixed with;
    // the sound device plays about 4 dB under it, since a square wave through speakers carries
    // much energy and is plenty loud there.
    static constexpr double recordingPeak = 8000.0;
    static constexpr double devicePeak = 5000.0;

    static constexpr Nanoseconds samplesToTime(std::int64_t samples) {
        return samples * nanosecondsPerSecond / sampleRate;
    }
    static constexpr std::int64_t timeToSamples(Nanoseconds time) { return time * sampleRate / nanosecondsPerSecond; }
    // One cycle of the tone of `divisor`, in samples.
    static constexpr double cycleSamples(std::uint16_t divisor) {
        return static_cast<double>(timerPeriods(divisor)) * sampleRate / static_cast<double>(timerHz);
    }

    // The first wave of a process builds the table of band-limited steps, which takes some
    // milliseconds: a wave is made only for a run that records or plays its sound.
    explicit SquareWave(double peak = recordingPeak);
    void sound(Nanoseconds at, std::uint16_t divisor);  // events come in time order
    void silence(Nanoseconds at);
    // Every event before `until` is known: appends each sample whose value is now final.
    void renderUntil(Nanoseconds until, std::vector<std::int16_t>& out);
    // The run ended at `end`: appends the rest up to `end`; a tone sounding is cut there.
    void finish(Nanoseconds end, std::vector<std::int16_t>& out);

    // A step spreads over this many samples on either side of its time.
    static constexpr int stepHalfWidth = 32;

private:
    struct Event {
        double position;        // in samples
        std::uint32_t periods;  // timer periods of one cycle; 0 for silence
    };
    // Samples a step can still reach ahead of the one being produced, as a power of two.
    static constexpr std::size_t ringSize = 128;
    static_assert(ringSize >= 2 * stepHalfWidth + 2);

    void addEvent(Nanoseconds at, std::uint32_t periods);
    void startEvent(const Event& event);
    void addStep(double position, double height);
    // Runs the wave up to `limit` (in samples), turning every flip and event there into steps.
    void generateStepsThrough(double limit);
    void produceSample(std::vector<std::int16_t>& out);

    double peak_;
    bool finished_ = false;

    std::vector<Event> events_;  // not yet reached by the wave
    std::size_t nextEvent_ = 0;
    double lastEventPosition_ = 0.0;
    double generatedThrough_ = -1.0;

    // The wave: level -1, 0 or +1, and the tone sounding since toneStart_.
    double level_ = 0.0;
    bool sounding_ = false;
    double toneStart_ = 0.0;
    double halfPeriod_ = 0.0;  // in samples
    std::int64_t flipsDone_ = 0;

    // The output: steps whose spread has passed are in settledLevel_; the spreads still under
    // way, and the level changes when they end, are kept per sample in two rings.
    std::int64_t nextSample_ = 0;
    double settledLevel_ = 0.0;
    std::array<double, ringSize> spread_{};
    std::array<double, ringSize> settle_{};
};

} // namespace trazolin
