#include "platform/sdl/audio_output.hpp"

#include <SDL.h>

#include <algorithm>

namespace trazolin {
namespace {

// A sample rendered for time t plays at t + lead on the run's clock.
constexpr Nanoseconds lead = 50'000'000;
// How far the queue may stray from the lead before samples are dropped or held.
constexpr Nanoseconds driftTolerance = 12'000'000;
constexpr Nanoseconds driftCheckInterval = 100'000'000;
constexpr int deviceBufferSamples = 512;
// Loud enough to hear, well below full scale: a square wave carries much energy.
constexpr double volumePeak = 5000.0;

constexpr Nanoseconds samplesToTime(std::int64_t samples) {
    return samples * nanosecondsPerSecond / SquareWave::sampleRate;
}
constexpr std::int64_t timeToSamples(Nanoseconds time) {
    return time * SquareWave::sampleRate / nanosecondsPerSecond;
}

} // namespace

AudioOutput::AudioOutput() : wave_(volumePeak) {}

std::optional<std::string> AudioOutput::open(Nanoseconds known, Nanoseconds now) {
    if (isOpen()) return std::nullopt;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return std::string(SDL_GetError());
    subsystemStarted_ = true;
    SDL_AudioSpec wanted{};
    wanted.freq = SquareWave::sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = deviceBufferSamples;
    wanted.callback = nullptr;  // fed with SDL_QueueAudio
    SDL_AudioSpec obtained{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        std::string reason = SDL_GetError();
        if (reason.empty()) reason = "no audio device could be opened";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemStarted_ = false;
        return reason;
    }
    deviceBuffer_ = samplesToTime(obtained.samples);
    nextDriftCheck_ = now + driftCheckInterval;
    feed(known, now);
    SDL_PauseAudioDevice(device_, 0);
    return std::nullopt;
}

void AudioOutput::sound(Nanoseconds at, std::uint16_t divisor) {
    if (isOpen()) wave_.sound(at, divisor);
}

void AudioOutput::silence(Nanoseconds at) {
    if (isOpen()) wave_.silence(at);
}

Nanoseconds AudioOutput::producedUntil() const { return samplesToTime(samplesRendered_); }

void AudioOutput::feed(Nanoseconds known, Nanoseconds now) {
    if (!isOpen()) return;
    // What should be playing now was rendered for now - lead; anything older is too late to
    // play and is passed over.
    const Nanoseconds playing = now - lead;
    if (producedUntil() < playing) {
        scratch_.clear();
        wave_.renderUntil(std::min(known, playing), scratch_);
        samplesRendered_ += static_cast<std::int64_t>(scratch_.size());
        if (!scratch_.empty()) lastSample_ = scratch_.back();
    }
    scratch_.clear();
    wave_.renderUntil(std::min(known, now + lead), scratch_);
    samplesRendered_ += static_cast<std::int64_t>(scratch_.size());
    queue(scratch_);
    if (now >= nextDriftCheck_) correctDrift(now);
}

void AudioOutput::correctDrift(Nanoseconds now) {
    nextDriftCheck_ = now + driftCheckInterval;
    if (adjustment_ != 0) return;  // the last correction is still under way
    const auto queuedSamples = static_cast<std::int64_t>(SDL_GetQueuedAudioSize(device_) / sizeof(std::int16_t));
    // The device holds about half a buffer beyond SDL's queue, on average.
    const Nanoseconds queued = samplesToTime(queuedSamples) + deviceBuffer_ / 2;
    const Nanoseconds expected = producedUntil() - (now - lead);
    const Nanoseconds error = queued - expected;
    if (error > driftTolerance + deviceBuffer_ / 2 || error < -(driftTolerance + deviceBuffer_ / 2)) {
        adjustment_ = timeToSamples(error);
    }
}

void AudioOutput::queue(const std::vector<std::int16_t>& samples) {
    std::size_t first = 0;
    if (adjustment_ > 0) {
        // The device plays slower than the clock: drop samples to win the time back.
        const auto dropped = std::min<std::int64_t>(adjustment_, static_cast<std::int64_t>(samples.size()));
        adjustment_ -= dropped;
        first = static_cast<std::size_t>(dropped);
    } else if (adjustment_ < 0) {
        // The device plays faster: hold the last sample a while.
        const std::vector<std::int16_t> held(static_cast<std::size_t>(-adjustment_), lastSample_);
        SDL_QueueAudio(device_, held.data(), static_cast<Uint32>(held.size() * sizeof(std::int16_t)));
        adjustment_ = 0;
    }
    if (first >= samples.size()) return;
    SDL_QueueAudio(device_, samples.data() + first,
                   static_cast<Uint32>((samples.size() - first) * sizeof(std::int16_t)));
    lastSample_ = samples.back();
}

void AudioOutput::close() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (subsystemStarted_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemStarted_ = false;
    }
}

} // namespace trazolin
