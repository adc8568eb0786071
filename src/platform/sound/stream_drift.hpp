#pragma once
// Keeps an audio stream at its lead when the device plays faster or slower than the run's
// clock. The correction goes into long silences: a few silent samples more or less are inaudible
// there, the tones keep their pitch, and tones close together (a tick apart) stay as close as the
// player put them. Only when the stream strays too far for the silences to make up (tones that
// go on and on) is a tone touched, and then by whole cycles of its wave, so that it goes on
// without a seam.

#include <cstdint>
#include <vector>

#include "runtime/clock.hpp"

namespace trazolin {

class StreamDrift {
public:
    // How far the stream may stray before silences are shortened or lengthened, and before a
    // tone has to be.
    static constexpr Nanoseconds quietTolerance = 3'000'000;
    static constexpr Nanoseconds forcedTolerance = 30'000'000;
    // A silence is lengthened or shortened only past this many samples (10 ms) of it, so that
    // short pauses between tones keep their length.
    static constexpr std::int64_t untouchedSilence = 480;
    // The longest cycle a tone can have (divisor 65536), in samples, rounded up.
    static constexpr std::size_t longestCycle = 2700;

    StreamDrift() { history_.reserve(2 * longestCycle); }

    // The stream lags `lag` behind where the clock says it should be (> 0: the device plays
    // slower than the clock); measurements are averaged, since a device takes its samples in
    // whole buffers and its thread wakes when it can.
    void measured(Nanoseconds lag);
    // Adds or removes samples in `chunk`, the next ones to play, as the drift requires.
    // `cycle` is the length in samples of one cycle of the tone sounding at the chunk's end,
    // 0 when the speaker is silent there.
    void correct(std::vector<std::int16_t>& chunk, double cycle);
    // The averaged lag, less the corrections made since.
    Nanoseconds excess() const { return excess_; }

private:
    void dropPending(std::vector<std::int16_t>& chunk);
    void shortenSilence(std::vector<std::int16_t>& chunk, std::size_t first, std::size_t length);
    void lengthenSilence(std::vector<std::int16_t>& chunk, std::size_t at);
    void correctTone(std::vector<std::int16_t>& chunk, double cycle);
    void repeatCycles(std::vector<std::int16_t>& chunk, std::int64_t length);
    void remember(const std::vector<std::int16_t>& chunk);
    void applied(std::int64_t samplesAdded);

    Nanoseconds excess_ = 0;
    bool measuredOnce_ = false;
    std::int64_t pendingDrop_ = 0;        // whole cycles still to take out, from the next samples
    std::int64_t silentSoFar_ = 0;        // the silence the samples given out end in
    std::vector<std::int16_t> history_;  // the last samples given out, at most longestCycle
};

} // namespace trazolin
