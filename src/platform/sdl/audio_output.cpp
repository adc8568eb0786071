#include "platform/sdl/audio_output.hpp"

#include <SDL.h>

#include <algorithm>

namespace trazolin {
namespace {

// A sample rendered for time t plays at t + lead on the run's clock.
constexpr Nanoseconds lead = 50'000'000;
// 10 ms a buffer: drivers that pace themselves in whole milliseconds then keep close to time.
constexpr int deviceBufferSamples = SquareWave::sampleRate / 100;
// Loud enough to hear, well below full scale: a square wave carries much energy.
constexpr double volumePeak = 5000.0;

constexpr Nanoseconds samplesToTime(std::int64_t samples) {
    return samples * nanosecondsPerSecond / SquareWave::sampleRate;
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
    drift_ = StreamDrift{};
    feed(known, now);
    SDL_PauseAudioDevice(device_, 0);
    return std::nullopt;
}

void AudioOutput::sound(Nanoseconds at, std::uint16_t divisor) {
    if (!isOpen()) return;
    wave_.sound(at, divisor);
    // The timer counts a divisor of 0 as 65536.
    decisions_.push_back({at, divisor == 0 ? 65536u : divisor});
}

void AudioOutput::silence(Nanoseconds at) {
    if (!isOpen()) return;
    wave_.silence(at);
    decisions_.push_back({at, 0});
}

double AudioOutput::cycleAtEnd() {
    const Nanoseconds end = producedUntil();
    std::size_t reached = 0;
    while (reached < decisions_.size() && decisions_[reached].at <= end) {
        cycle_ = static_cast<double>(decisions_[reached].periods) * SquareWave::sampleRate / static_cast<double>(timerHz);
        ++reached;
    }
    decisions_.erase(decisions_.begin(), decisions_.begin() + static_cast<std::ptrdiff_t>(reached));
    return cycle_;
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
    }
    measureDrift(now);
    scratch_.clear();
    wave_.renderUntil(std::min(known, now + lead), scratch_);
    samplesRendered_ += static_cast<std::int64_t>(scratch_.size());
    drift_.correct(scratch_, cycleAtEnd());
    if (!scratch_.empty()) {
        SDL_QueueAudio(device_, scratch_.data(), static_cast<Uint32>(scratch_.size() * sizeof(std::int16_t)));
    }
}

void AudioOutput::measureDrift(Nanoseconds now) {
    const auto queuedSamples = static_cast<std::int64_t>(SDL_GetQueuedAudioSize(device_) / sizeof(std::int16_t));
    // The device holds about half a buffer beyond SDL's queue, on average.
    const Nanoseconds queued = samplesToTime(queuedSamples) + deviceBuffer_ / 2;
    // Every sample rendered for a time after now - lead should still be waiting to play.
    const Nanoseconds expected = std::max<Nanoseconds>(producedUntil() - (now - lead), 0);
    drift_.measured(queued, expected);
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
