// Drift corrections of the sound stream: silences absorb them, tones keep their pitch and have
// no gaps, and only a drift too large for the silences touches a tone, by whole cycles.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/sound/square_wave.hpp"
#include "platform/sound/stream_drift.hpp"

namespace trazolin {
namespace {

using Samples = std::vector<std::int16_t>;
constexpr Nanoseconds millisecond = 1'000'000;
constexpr std::size_t chunkSize = 240;  // 5 ms

// `divisor`'s tone from 0 to `length`, or silence where divisor is 0.
Samples tone(std::uint16_t divisor, Nanoseconds length) {
    SquareWave wave(5000.0);
    if (divisor != 0) wave.sound(0, divisor);
    Samples out;
    wave.finish(length, out);
    return out;
}

double cycleOf(std::uint16_t divisor) { return divisor * double{SquareWave::sampleRate} / double(timerHz); }

Samples nonZero(const Samples& samples) {
    Samples kept;
    std::copy_if(samples.begin(), samples.end(), std::back_inserter(kept), [](std::int16_t v) { return v != 0; });
    return kept;
}

// Times (in samples) where the wave passes from one level to the other, past a quarter of its peak.
std::vector<double> crossings(const Samples& samples) {
    std::vector<double> times;
    int level = 0;
    std::size_t lastSignChange = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if ((samples[i - 1] < 0) != (samples[i] < 0)) lastSignChange = i;
        const int now = samples[i] > 1250 ? 1 : samples[i] < -1250 ? -1 : level;
        if (now != level && level != 0 && lastSignChange > 0) {
            const double a = samples[lastSignChange - 1];
            const double b = samples[lastSignChange];
            times.push_back(static_cast<double>(lastSignChange - 1) + a / (a - b));
        }
        level = now;
    }
    return times;
}

// The largest share by which a half-cycle of the wave strays from `halfCycle`.
double worstHalfCycle(const Samples& samples, double halfCycle) {
    const std::vector<double> times = crossings(samples);
    double worst = 0.0;
    for (std::size_t i = 1; i < times.size(); ++i) {
        worst = std::max(worst, std::abs(times[i] - times[i - 1] - halfCycle) / halfCycle);
    }
    return worst;
}

// Streams `input` through the correction in pieces of chunkSize, the stream measured as lagging
// `offBy` before every piece until the corrections have made it up.
Samples streamed(const Samples& input, Nanoseconds offBy, double cycle) {
    StreamDrift drift;
    Samples out;
    Nanoseconds correctedSoFar = 0;
    for (std::size_t first = 0; first < input.size(); first += chunkSize) {
        drift.measured(offBy + correctedSoFar);
        Samples chunk(input.begin() + static_cast<std::ptrdiff_t>(first),
                      input.begin() + static_cast<std::ptrdiff_t>(std::min(first + chunkSize, input.size())));
        const auto before = static_cast<std::int64_t>(chunk.size());
        drift.correct(chunk, cycle);
        correctedSoFar += (static_cast<std::int64_t>(chunk.size()) - before) * nanosecondsPerSecond / SquareWave::sampleRate;
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

TEST(StreamDrift, SmallDriftsAndSingleOddMeasurementsChangeNothing) {
    const Samples input = tone(2640, 200 * millisecond);
    EXPECT_EQ(streamed(input, 2 * millisecond, cycleOf(2640)), input);
    EXPECT_EQ(streamed(input, -2 * millisecond, cycleOf(2640)), input);

    // A device takes whole buffers: one measurement far off is averaged away.
    StreamDrift drift;
    for (int i = 0; i < 50; ++i) drift.measured(0);
    drift.measured(20 * millisecond);
    Samples silence(chunkSize, 0);
    drift.correct(silence, 0.0);
    EXPECT_EQ(silence.size(), chunkSize);
}

// Two tones with a pause of `pause` samples between them.
Samples twoTones(std::size_t pause) {
    Samples samples = tone(2640, 100 * millisecond);
    samples.insert(samples.end(), pause, 0);
    const Samples second = tone(1500, 100 * millisecond);
    samples.insert(samples.end(), second.begin(), second.end());
    return samples;
}

TEST(StreamDrift, LongSilencesAbsorbTheDriftAndTonesStayWhole) {
    struct Case {
        const char* name;
        Nanoseconds offBy;
    };
    for (const Case& c : {Case{"the device lags: silence shortened", 20 * millisecond},
                          Case{"the device runs ahead: silence lengthened", -20 * millisecond}}) {
        SCOPED_TRACE(c.name);
        const Samples input = twoTones(4800);
        const Samples out = streamed(input, c.offBy, 0.0);
        EXPECT_EQ(nonZero(out), nonZero(input));
        const auto change = static_cast<std::int64_t>(out.size()) - static_cast<std::int64_t>(input.size());
        // What is left within the tolerance stays uncorrected.
        const double wanted = -static_cast<double>(c.offBy) * SquareWave::sampleRate / 1e9;
        EXPECT_NEAR(static_cast<double>(change), wanted, StreamDrift::quietTolerance * SquareWave::sampleRate / 1e9 + 1);
    }
}

TEST(StreamDrift, ShortPausesBetweenTonesKeepTheirLength) {
    // One tone tick of silence between two tones, as the player leaves it.
    for (const std::size_t pause : {std::size_t{82}, std::size_t{400}}) {
        for (const Nanoseconds offBy : {-20 * millisecond, 20 * millisecond}) {
            SCOPED_TRACE(testing::Message() << "pause " << pause << ", off by " << offBy);
            const Samples input = twoTones(pause);
            EXPECT_EQ(streamed(input, offBy, 0.0), input);
        }
    }
}

TEST(StreamDrift, ADriftTooLargeForTheSilencesRepeatsOrDropsWholeCycles) {
    // A long tone with no silence: a held sample or a cut would show as one odd half-cycle.
    for (const std::uint16_t divisor : {2640, 1193, 5000, 30000}) {
        for (const Nanoseconds offBy : {-40 * millisecond, 40 * millisecond}) {
            SCOPED_TRACE(testing::Message() << "divisor " << divisor << ", off by " << offBy);
            const Samples input = tone(divisor, 600 * millisecond);
            const Samples out = streamed(input, offBy, cycleOf(divisor));
            const auto change = static_cast<std::int64_t>(out.size()) - static_cast<std::int64_t>(input.size());
            EXPECT_NE(change, 0);
            EXPECT_EQ(change < 0, offBy > 0);
            EXPECT_LT(worstHalfCycle(out, cycleOf(divisor) / 2), 0.02);
        }
    }
}

TEST(StreamDrift, WithinTheForcedToleranceATonePlaysUntouched) {
    const Samples input = tone(2640, 300 * millisecond);
    for (const Nanoseconds offBy : {-25 * millisecond, 25 * millisecond}) {
        EXPECT_EQ(streamed(input, offBy, cycleOf(2640)), input);
    }
}

} // namespace
} // namespace trazolin
