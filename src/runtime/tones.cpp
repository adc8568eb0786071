#include "runtime/tones.hpp"

#include <bit>

#include "runtime/numbers.hpp"
#include "runtime/runtime.hpp"
#include "runtime/termination.hpp"

namespace trazolin {
namespace {

constexpr std::uint16_t refusedRequest = 5;
constexpr std::int32_t longestTone = 65535;  // in clock ticks, and in tone ticks
// Lengths are counted in 22nds of a clock tick; the player sounds n + n/2 ticks for n of them,
// 33 tone ticks a clock tick.
constexpr std::int32_t lengthSteps = 22;
constexpr std::uint16_t silentPauseDivisor = 18;
constexpr std::int16_t lowestFrequency = 37;

// Zero for the tone service: the exponent field and the top seven fraction bits all clear, so
// the tiniest denormals count as zero too.
bool isZeroLength(std::uint32_t bits) { return (bits & 0x7FFF0000u) == 0; }

} // namespace

void ToneQueue::start(Nanoseconds t0) {
    // No divisor is loaded yet: nothing sounds until the first tick takes a record.
    startedAt_ = t0;
    ticksRun_ = 0;
    nextTickAt_ = toneTickTime(startedAt_, 1);
    running_ = true;
}

void ToneQueue::append(Record record) {
    records_[(head_ + waitingCount_) % maxWaiting] = record;
    ++waitingCount_;
}

void ToneQueue::playerTick(Speaker& speaker) {
    if (!running_) return;
    const Nanoseconds tickTime = nextTickAt_;
    ++ticksRun_;
    nextTickAt_ = toneTickTime(startedAt_, ticksRun_ + 1);
    if (ticksLeft_ != 0 && --ticksLeft_ != 0) return;
    if (waitingCount_ == 0) {
        running_ = false;
        speaker.silence(tickTime);
        return;
    }
    // The next pitch starts on this very tick: tones that follow each other leave no gap.
    const Record next = records_[head_];
    head_ = (head_ + 1) % maxWaiting;
    --waitingCount_;
    ticksLeft_ = next.ticks;
    speaker.sound(tickTime, next.divisor);
}

void ToneQueue::advanceTo(Nanoseconds now, Speaker& speaker) {
    while (running_ && nextTickTime() <= now) playerTick(speaker);
}

void ToneQueue::stop(Nanoseconds now, Speaker& speaker) {
    const bool wasRunning = running_;
    head_ = 0;
    waitingCount_ = 0;
    ticksLeft_ = 0;
    running_ = false;
    if (wasRunning) speaker.silence(now);
}

std::uint16_t toneDivisor(std::int16_t frequency) {
    if (frequency == 0) return silentPauseDivisor;
    if (frequency < lowestFrequency) return 0;
    return static_cast<std::uint16_t>(timerHz / frequency);
}

void requestTone(Runtime& runtime, std::int16_t frequency, float duration,
                 SourceLocation where) {
    const auto bits = bitCast<std::uint32_t>(duration);
    if ((bits >> 31) != 0) raiseRuntimeError(refusedRequest, where);
    if (isZeroLength(bits)) {
        stopTones(runtime);
        return;
    }
    if (roundToInt32(exact(duration)) > longestTone) raiseRuntimeError(refusedRequest, where);
    std::int32_t n = roundToInt32(exact(duration) * lengthSteps);
    if (n > longestTone) n = longestTone;
    // A length that is not a number rounds to the lowest integer, below every length that
    // sounds; it is the only one below zero.
    if (n <= 0) return;

    ToneQueue& tones = runtime.tones;
    // Busy while two or more tones wait or the sounding one has two or more ticks left: the
    // request comes back when the player is down to its last tick.
    while ((tones.waitingCount() | tones.ticksLeft()) >= 2) runtime.waitUntil(tones.nextTickTime());
    while (tones.full()) runtime.waitUntil(tones.nextTickTime());

    std::int32_t ticks = n + n / 2;
    if (ticks > longestTone) ticks = longestTone;
    // The frequency is looked at only now, after the waits.
    const std::uint16_t divisor = toneDivisor(frequency);
    if (divisor == 0) raiseRuntimeError(refusedRequest, where);

    tones.advanceTo(runtime.now(), runtime.host);
    tones.append({static_cast<std::uint16_t>(ticks), divisor});
    if (!tones.running()) tones.start(runtime.now());
}

void stopTones(Runtime& runtime) { runtime.tones.stop(runtime.now(), runtime.host); }

} // namespace trazolin
