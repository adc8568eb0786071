#include "platform/sound/square_wave.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace trazolin {
namespace {

constexpr int halfWidth = SquareWave::stepHalfWidth;
constexpr int phasesPerSample = 512;
constexpr int tableLast = 2 * halfWidth * phasesPerSample;
// The step's band edge, as a share of the Nyquist frequency: with this window's transition band
// the stop band begins below 24 kHz, so nothing above it folds back audibly.
constexpr double cutoff = 0.9;
constexpr double kaiserBeta = 9.5;
constexpr double infinity = std::numeric_limits<double>::infinity();

double besselI0(double x) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 64 && term > sum * 1e-17; ++k) {
        const double half = x / (2.0 * k);
        term *= half * half;
        sum += term;
    }
    return sum;
}

// The windowed-sinc impulse response at x samples from the step.
double kernel(double x) {
    const double r = x / halfWidth;
    if (r <= -1.0 || r >= 1.0) return 0.0;
    const double t = cutoff * x;
    const double sinc = t == 0.0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
    return cutoff * sinc * besselI0(kaiserBeta * std::sqrt(1.0 - r * r)) / besselI0(kaiserBeta);
}

// The band-limited unit step, from 0 at -halfWidth to 1 at +halfWidth, at phasesPerSample points
// a sample: the running integral of the kernel, made exactly antisymmetric about one half.
std::vector<double> makeStepTable() {
    std::vector<double> table(tableLast + 1);
    const double cell = 1.0 / phasesPerSample;
    double sum = 0.0;
    for (int k = 1; k <= tableLast; ++k) {
        const double a = -halfWidth + (k - 1) * cell;
        sum += cell / 6.0 * (kernel(a) + 4.0 * kernel(a + cell / 2) + kernel(a + cell));  // Simpson
        table[static_cast<std::size_t>(k)] = sum;
    }
    for (double& value : table) value /= sum;
    for (int k = 0; k <= tableLast / 2; ++k) {
        const auto low = static_cast<std::size_t>(k);
        const auto high = static_cast<std::size_t>(tableLast - k);
        const double value = (table[low] + 1.0 - table[high]) / 2.0;
        table[low] = value;
        table[high] = 1.0 - value;
    }
    return table;
}

const std::vector<double>& stepTable() {
    static const std::vector<double> table = makeStepTable();
    return table;
}

// The band-limited step at x in [-halfWidth, halfWidth), interpolated between phases.
double bandLimitedStep(const std::vector<double>& table, double x) {
    const double u = (x + halfWidth) * phasesPerSample;
    const auto k = std::clamp(static_cast<int>(u), 0, tableLast - 1);
    const double fraction = u - k;
    const auto index = static_cast<std::size_t>(k);
    return table[index] + fraction * (table[index + 1] - table[index]);
}

double samplePosition(Nanoseconds at) {
    if (at <= 0) return 0.0;
    // Whole samples and the rest apart, so that long runs keep their sub-sample precision.
    constexpr std::int64_t nanosecondsPerSixSamples = 125'000;  // 6 samples every 125 µs
    const std::int64_t scaled = at * 6;
    return static_cast<double>(scaled / nanosecondsPerSixSamples) +
           static_cast<double>(scaled % nanosecondsPerSixSamples) / nanosecondsPerSixSamples;
}

// A fundamental at or above the Nyquist frequency cannot be sampled: it stays silent.
bool audible(std::uint32_t periods) {
    return periods != 0 && timerHz < static_cast<std::int64_t>(SquareWave::sampleRate / 2) * periods;
}

} // namespace

SquareWave::SquareWave(double peak) : peak_(peak) { stepTable(); }

void SquareWave::sound(Nanoseconds at, std::uint16_t divisor) {
    addEvent(at, timerPeriods(divisor));
}

void SquareWave::silence(Nanoseconds at) { addEvent(at, 0); }

void SquareWave::addEvent(Nanoseconds at, std::uint32_t periods) {
    if (finished_) return;
    if (nextEvent_ == events_.size()) {
        events_.clear();
        nextEvent_ = 0;
    }
    // An event can never reach back into samples already given out.
    double position = std::max(samplePosition(at), lastEventPosition_);
    if (position <= generatedThrough_) position = std::nextafter(generatedThrough_, infinity);
    lastEventPosition_ = position;
    events_.push_back({position, periods});
}

void SquareWave::renderUntil(Nanoseconds until, std::vector<std::int16_t>& out) {
    if (finished_) return;
    // A sample is final once every step that reaches it lies before `until`.
    const double known = samplePosition(until);
    while (static_cast<double>(nextSample_) + halfWidth < known) produceSample(out);
}

void SquareWave::finish(Nanoseconds end, std::vector<std::int16_t>& out) {
    if (finished_) return;
    silence(end);
    const double last = samplePosition(end);
    while (static_cast<double>(nextSample_) < last) produceSample(out);
    finished_ = true;
}

void SquareWave::startEvent(const Event& event) {
    if (!audible(event.periods)) {
        if (sounding_) addStep(event.position, -level_);
        level_ = 0.0;
        sounding_ = false;
        return;
    }
    // A tone that follows another keeps the level it finds, so the two join without a click.
    if (!sounding_) {
        addStep(event.position, 1.0);
        level_ = 1.0;
    }
    sounding_ = true;
    toneStart_ = event.position;
    halfPeriod_ = static_cast<double>(event.periods) * (sampleRate / 2) / static_cast<double>(timerHz);
    flipsDone_ = 0;
}

void SquareWave::generateStepsThrough(double limit) {
    for (;;) {
        // Flip times are counted from the tone's start, never accumulated.
        const double flipAt =
            sounding_ ? toneStart_ + halfPeriod_ * static_cast<double>(flipsDone_ + 1) : infinity;
        const double eventAt = nextEvent_ < events_.size() ? events_[nextEvent_].position : infinity;
        if (eventAt <= flipAt) {
            // An event at a flip's time ends the tone before it flips.
            if (eventAt > limit) break;
            startEvent(events_[nextEvent_++]);
        } else {
            if (flipAt > limit) break;
            addStep(flipAt, -2.0 * level_);
            level_ = -level_;
            ++flipsDone_;
        }
    }
    generatedThrough_ = limit;
}

void SquareWave::addStep(double position, double height) {
    const std::vector<double>& table = stepTable();
    const auto first = static_cast<std::int64_t>(std::ceil(position - halfWidth));
    const auto settles = static_cast<std::int64_t>(std::ceil(position + halfWidth));
    for (std::int64_t i = std::max(first, nextSample_); i < settles; ++i) {
        spread_[static_cast<std::size_t>(i) & (ringSize - 1)] +=
            height * bandLimitedStep(table, static_cast<double>(i) - position);
    }
    settle_[static_cast<std::size_t>(settles) & (ringSize - 1)] += height;
}

void SquareWave::produceSample(std::vector<std::int16_t>& out) {
    generateStepsThrough(static_cast<double>(nextSample_) + halfWidth);
    const std::size_t slot = static_cast<std::size_t>(nextSample_) & (ringSize - 1);
    settledLevel_ += settle_[slot];
    const double value = (settledLevel_ + spread_[slot]) * peak_;
    settle_[slot] = 0.0;
    spread_[slot] = 0.0;
    out.push_back(static_cast<std::int16_t>(std::clamp(std::lround(value), -32768L, 32767L)));
    ++nextSample_;
}

} // namespace trazolin
