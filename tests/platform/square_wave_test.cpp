/*
 * Measures the samples that SquareWave renders from timed sound and silence events: spectrum,
 * pitch, level, timing, and independence from how rendering is split up. Tests send events to a
 * wave, and finish() then gives the samples up to an end time, which are compared with positions
 * computed from the event times. The Fourier transform, window and zero-crossing helpers here do
 * the measuring, so the expected values do not come from the code under test. Positions are
 * counted in samples from time 0, and may be fractions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "case_names.hpp"
#include "platform/sound/square_wave.hpp"

namespace trazolin {
namespace {

constexpr double rate = SquareWave::sampleRate;
constexpr double peak = 8000.0;
constexpr int halfWidth = SquareWave::stepHalfWidth;

Nanoseconds milliseconds(std::int64_t ms) { return ms * 1'000'000; }
double positionOf(Nanoseconds at) { return static_cast<double>(at) * rate / 1e9; }
double frequencyOf(std::uint16_t divisor) { return static_cast<double>(timerHz) / divisor; }

// In place, radix 2; the size is a power of two.
void fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    // Puts the elements in bit-reversed order, with j counting in step with i but carrying from
    // the top bit down. For n = 8, j runs 0, 4, 2, 6, 1, 5, 3, 7.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1) j ^= bit;
        j ^= bit;
        // Swaps each pair once; without the test the second visit would undo the first.
        if (i < j) std::swap(a[i], a[j]);
    }
    // Joins transforms of half the length into ones of the full length, doubling until one covers
    // the whole array. This relies on the reordering above.
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(length);
        for (std::size_t start = 0; start < n; start += length) {
            for (std::size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> w = std::polar(1.0, angle * static_cast<double>(k));
                // Both inputs are read before either result is stored, because the results take
                // their places.
                const std::complex<double> even = a[start + k];
                const std::complex<double> odd = a[start + k + length / 2] * w;
                a[start + k] = even + odd;
                a[start + k + length / 2] = even - odd;
            }
        }
    }
}

// Sums the power series of the modified Bessel function of order 0. Each term is the last one
// times (x / 2k) squared, which avoids large factorials. For the largest x used here, 20, the
// terms grow until k = 10 and have long vanished by k = 99.
double besselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 100; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// Power per bin of `samples` under a Kaiser window whose side lobes lie far below anything
// measured here, so a strong line cannot hide or fake weak ones.
std::vector<double> powerSpectrum(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t n) {
    constexpr double beta = 20.0;
    std::vector<std::complex<double>> a(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Runs from -1 at the first sample to 1 at the last, so the root below is 0 at both ends
        // and largest in the middle.
        const double r = 2.0 * static_cast<double>(i) / static_cast<double>(n - 1) - 1.0;
        a[i] = samples[from + i] * besselI0(beta * std::sqrt(1.0 - r * r));
    }
    fft(a);
    // Real input gives a spectrum whose upper half mirrors the lower, so the bins from 0 to n / 2
    // hold everything.
    std::vector<double> power(n / 2 + 1);
    for (std::size_t k = 0; k < power.size(); ++k) power[k] = std::norm(a[k]);
    return power;
}

std::vector<std::int16_t> steadyTone(std::uint16_t divisor, Nanoseconds length) {
    SquareWave wave(peak);
    std::vector<std::int16_t> out;
    wave.sound(0, divisor);
    wave.finish(length, out);
    return out;
}

// Times where the wave crosses zero, in samples, interpolated between neighbours.
std::vector<double> zeroCrossings(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    std::vector<double> crossings;
    for (std::size_t i = from + 1; i < to; ++i) {
        const double a = s[i - 1], b = s[i];
        // Zero counts as positive, so a sample of exactly 0 gives one crossing, not two. The signs
        // differ, so a - b is never 0. With a = -2000 and b = 6000 the crossing lies 0.25 of a
        // sample after a.
        if ((a < 0 && b >= 0) || (a >= 0 && b < 0)) crossings.push_back(static_cast<double>(i - 1) + a / (a - b));
    }
    return crossings;
}

TEST(SquareWave, AliasedEnergyLiesFarBelowTheFundamental) {
    constexpr std::uint16_t divisor = 1193;  // about 1000.15 Hz
    const std::vector<std::int16_t> samples = steadyTone(divisor, milliseconds(3000));
    constexpr std::size_t n = 1 << 17;
    const std::vector<double> power = powerSpectrum(samples, 24000, n);
    const double binWidth = rate / n;
    const double f0 = frequencyOf(divisor);
    // The window's main lobe is about ±6.5 bins wide.
    constexpr double lobe = 8.0;

    double fundamental = 0.0, elsewhere = 0.0, strongestElsewhere = 0.0;
    for (std::size_t k = 0; k < power.size(); ++k) {
        const double f = static_cast<double>(k) * binWidth;
        const double harmonic = std::round(f / f0);
        // A square wave with equal halves has odd harmonics only. Bins nearest an even harmonic,
        // or nearest 0 Hz, therefore count as unwanted energy, while odd harmonics above the first
        // go into neither sum.
        const bool oddHarmonic = std::fmod(harmonic, 2.0) == 1.0;
        const bool onHarmonic = oddHarmonic && std::abs(f - harmonic * f0) <= lobe * binWidth;
        if (onHarmonic && harmonic == 1.0) fundamental += power[k];
        if (!onHarmonic) {
            elsewhere += power[k];
            strongestElsewhere = std::max(strongestElsewhere, power[k]);
        }
    }
    const double belowDb = 10.0 * std::log10(fundamental / elsewhere);
    const double strongestBelowDb = 10.0 * std::log10(fundamental / strongestElsewhere);
    RecordProperty("non_harmonic_db_below_fundamental", std::to_string(belowDb));
    // These are ratios of power, so 60 dB means a millionth of the fundamental.
    EXPECT_GE(belowDb, 60.0);
    EXPECT_GE(strongestBelowDb, 60.0);
}

TEST(SquareWave, SoundsTheTimersFrequencyAtThePeakLevel) {
    constexpr std::uint16_t divisor = 1193;
    const std::vector<std::int16_t> samples = steadyTone(divisor, milliseconds(1100));
    const std::vector<double> crossings = zeroCrossings(samples, 2400, 2400 + 48000);
    // Also guards the front() and back() calls below. A tone near 1000 Hz crosses zero about 2000
    // times in the second examined.
    ASSERT_GT(crossings.size(), 1000u);
    // Crossings bound half periods, so 2001 of them would span 1000 periods.
    const double periods = static_cast<double>(crossings.size() - 1) / 2.0;
    const double measured = periods * rate / (crossings.back() - crossings.front());
    EXPECT_NEAR(measured, frequencyOf(divisor), 0.01);

    // Halfway between two flips the level stands at the peak.
    const double halfPeriod = rate / frequencyOf(divisor) / 2.0;
    for (int half = 10; half < 20; ++half) {
        // The tone starts at time 0, so flips fall on multiples of the half period, about 24
        // samples. For half 10 the middle is sample 252.
        const auto middle = static_cast<std::size_t>(std::lround((half + 0.5) * halfPeriod));
        EXPECT_NEAR(std::abs(samples[middle]), peak, peak * 0.02) << "half " << half;
    }
}

class DivisorsAboveTheNyquistFrequency : public ::testing::TestWithParam<std::uint16_t> {};

TEST_P(DivisorsAboveTheNyquistFrequency, AreSilent) {
    const std::uint16_t divisor = GetParam();
    ASSERT_GE(frequencyOf(divisor), rate / 2);
    // Alone, and as a pause between two audible tones.
    for (const std::int16_t sample : steadyTone(divisor, milliseconds(200))) ASSERT_EQ(sample, 0);

    SquareWave wave(peak);
    std::vector<std::int16_t> out;
    wave.sound(milliseconds(10), 1193);
    wave.sound(milliseconds(100), divisor);
    wave.sound(milliseconds(200), 1193);
    wave.finish(milliseconds(300), out);
    // A step spreads halfWidth samples to either side of its time, so the pause is examined only
    // where neither neighbouring tone can reach.
    const auto pauseFrom = static_cast<std::size_t>(positionOf(milliseconds(100))) + halfWidth + 1;
    const auto pauseTo = static_cast<std::size_t>(positionOf(milliseconds(200))) - halfWidth - 1;
    for (std::size_t i = pauseFrom; i < pauseTo; ++i) ASSERT_EQ(out[i], 0) << "sample " << i;
}

// 18 is the silent pause's divisor; 36 the one for 32767 Hz; 49 the largest above Nyquist.
INSTANTIATE_TEST_SUITE_P(SquareWave, DivisorsAboveTheNyquistFrequency, ::testing::Values(18, 36, 49), test::NamedByPrintTo());

struct ToneSpan {
    Nanoseconds start;
    Nanoseconds end;
};

void PrintTo(const ToneSpan& span, std::ostream* os) { *os << span.start << " to " << span.end << " ns"; }

class TonesBetweenTheirEvents : public ::testing::TestWithParam<ToneSpan> {};

TEST_P(TonesBetweenTheirEvents, StartAndEndWithinOneSampleOfTheirTimes) {
    const ToneSpan span = GetParam();
    SquareWave wave(peak);
    std::vector<std::int16_t> out;
    wave.sound(span.start, 1193);
    wave.silence(span.end);
    wave.finish(span.end + milliseconds(20), out);

    const double start = positionOf(span.start);
    const double end = positionOf(span.end);
    // If no sample is loud, these values stay at opposite ends and both checks below fail.
    std::size_t firstLoud = out.size(), lastLoud = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // A smoothed step passes half its height at the moment of the event, so half the peak
        // marks the start and end. Each span lasts about 10.25 periods, which leaves the level at
        // the peak when silence falls.
        if (std::abs(out[i]) <= peak / 2) continue;
        firstLoud = std::min(firstLoud, i);
        lastLoud = i;
    }
    EXPECT_NEAR(static_cast<double>(firstLoud), start, 1.0);
    EXPECT_NEAR(static_cast<double>(lastLoud), end, 1.0);
    // Outside the steps' spread the speaker is exactly still.
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (static_cast<double>(i) < start - halfWidth || static_cast<double>(i) > end + halfWidth) {
            ASSERT_EQ(out[i], 0) << "sample " << i;
        }
    }
}

// Starts on and between sample times; each ends midway through a half period.
INSTANTIATE_TEST_SUITE_P(SquareWave, TonesBetweenTheirEvents,
                         ::testing::Values(ToneSpan{100'000'000, 110'248'454},
                                           ToneSpan{100'010'417, 110'258'871},
                                           ToneSpan{50'005'200, 60'253'654}), test::NamedByPrintTo());

TEST(SquareWave, TonesInARowJoinWithoutAGap) {
    SquareWave wave(peak);
    std::vector<std::int16_t> out;
    wave.sound(milliseconds(100), 1193);
    wave.sound(milliseconds(200), 2386);
    wave.silence(milliseconds(300));
    wave.finish(milliseconds(350), out);

    // The two samples left out at each end belong to the tone's own rise and fall, which would
    // count as quiet.
    const auto from = static_cast<std::size_t>(positionOf(milliseconds(100))) + 2;
    const auto junction = static_cast<std::size_t>(positionOf(milliseconds(200)));
    const auto to = static_cast<std::size_t>(positionOf(milliseconds(300))) - 2;
    // Only a flip takes the level through zero, and a flip lasts about a sample.
    int quietRun = 0;
    for (std::size_t i = from; i < to; ++i) {
        quietRun = std::abs(out[i]) < peak / 2 ? quietRun + 1 : 0;
        ASSERT_LE(quietRun, 2) << "sample " << i;
    }
    // Each tone at its own pitch: about 200 and 100 crossings in its 100 ms.
    EXPECT_NEAR(static_cast<double>(zeroCrossings(out, from, junction).size()), 200.0, 2.0);
    // Divisor 2386 is twice 1193, so this tone has half the frequency and half the crossings.
    EXPECT_NEAR(static_cast<double>(zeroCrossings(out, junction, to).size()), 100.0, 2.0);
}

TEST(SquareWave, RenderingInPiecesGivesTheSameSamplesAsAtTheEnd) {
    struct Event {
        Nanoseconds at;
        std::uint16_t divisor;  // 0: silence
    };
    // Includes awkward neighbours: 7'654'321 and 7'700'000 are only about two samples apart, so
    // their steps overlap, and at 12'000'000 a silence and a tone share one time, where the order
    // of sending counts.
    const std::vector<Event> events{{milliseconds(3), 1193}, {7'654'321, 600},  {7'700'000, 18},
                                    {9'000'001, 2711},       {12'000'000, 0},   {12'000'000, 1000},
                                    {15'500'000, 0}};
    const Nanoseconds end = milliseconds(20);
    auto send = [](SquareWave& wave, const Event& e) {
        if (e.divisor == 0) {
            wave.silence(e.at);
        } else {
            wave.sound(e.at, e.divisor);
        }
    };

    SquareWave whole(peak);
    std::vector<std::int16_t> atTheEnd;
    for (const Event& e : events) send(whole, e);
    whole.finish(end, atTheEnd);
    // Sample i stands at i / rate, and those before the end are given: 20 ms makes 960, numbered 0
    // to 959.
    ASSERT_EQ(atTheEnd.size(), static_cast<std::size_t>(std::ceil(positionOf(end))));

    SquareWave pieces(peak);
    std::vector<std::int16_t> inPieces;
    std::size_t next = 0;
    for (Nanoseconds t = 0; t < end; t += 333'333) {
        while (next < events.size() && events[next].at <= t) send(pieces, events[next++]);
        // Events up to t are sent first, as samples once given out cannot be changed. The step of
        // 333'333 ns is just under 16 samples, so the pieces do not end on sample times.
        pieces.renderUntil(t, inPieces);
        // Nothing is given out that a later event could still change.
        if (!inPieces.empty()) {
            // An event at t can reach back halfWidth samples, so the last sample given must lie
            // further back than that. The 1e-9 allows for rounding.
            ASSERT_LT(static_cast<double>(inPieces.size() - 1) + halfWidth, positionOf(t) + 1e-9);
        }
    }
    pieces.finish(end, inPieces);
    EXPECT_EQ(inPieces, atTheEnd);
}

} // namespace
} // namespace trazolin
