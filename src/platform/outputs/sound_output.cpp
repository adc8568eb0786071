#include "platform/outputs/sound_output.hpp"

namespace trazolin {
namespace {

// How much of the run's time passes between two writes: samples of at most this much (and of
// the one step in progress) wait in memory.
constexpr Nanoseconds flushInterval = nanosecondsPerSecond / 10;

} // namespace

void SoundOutput::started(const DisplaySurface&, Nanoseconds) {
    target_.open();
    writer_.emplace(target_);
}

void SoundOutput::stepEnded(std::int64_t, Nanoseconds at) {
    if (at - flushedUntil_ >= flushInterval) flush(at);
}

void SoundOutput::speakerSounded(Nanoseconds at, std::uint16_t divisor) {
    flush(at);
    wave_.sound(at, divisor);
}

void SoundOutput::speakerSilenced(Nanoseconds at) {
    flush(at);
    wave_.silence(at);
}

void SoundOutput::runEnded(Nanoseconds at, std::int64_t) {
    wave_.finish(at, samples_);
    writer_->append(samples_);
    samples_.clear();
    writer_->commit();
}

void SoundOutput::flush(Nanoseconds until) {
    wave_.renderUntil(until, samples_);
    writer_->append(samples_);
    samples_.clear();
    flushedUntil_ = until;
}

} // namespace trazolin
