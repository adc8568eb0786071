#include "platform/sdl/sdl_sound_device.hpp"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace trazolin {
namespace {

// The sample handed to the device at time t was rendered for t - lead on the run's clock, so
// that the step loop's decisions have come well before their samples are needed. With what the
// sound server holds queued it makes the sound's latency, about 45 ms through PulseAudio.
constexpr Nanoseconds lead = 30'000'000;
// A device this far behind (a machine that stood still) skips ahead instead of catching up.
constexpr Nanoseconds longestLag = 250'000'000;
// 10 ms a buffer: drivers that pace themselves in whole milliseconds then keep close to time.
constexpr int deviceBufferSamples = SquareWave::sampleRate / 100;
// What a PulseAudio stream (PipeWire's PulseAudio service too) keeps queued. SDL asks for one
// buffer's worth, so the stream ran dry whenever a wait of a loaded machine outlasted the last
// buffer written: a parallel build made gaps inside tones several times a second. 30 ms queued,
// written 10 ms at a time, rides such waits out.
constexpr const char* soundServerLatencyMilliseconds = "30";
constexpr Nanoseconds samplesToTime(std::int64_t samples) { return SquareWave::samplesToTime(samples); }

} // namespace

SdlSoundDevice::SdlSoundDevice() {
    // Read by the sound server's client library when the device opens; set now, before any
    // thread runs, and only when the user has not chosen.
    setenv("PULSE_LATENCY_MSEC", soundServerLatencyMilliseconds, 0);
}

std::optional<std::string> SdlSoundDevice::open(const MonotonicClock& runClock) {
    if (isOpen()) return std::nullopt;
    clock_ = &runClock;
    // With no sound card, ALSA's probe only prints noise on standard error: ask the sound
    // servers alone, which fail quietly when there is none.
    if (std::getenv("SDL_AUDIODRIVER") == nullptr && access("/dev/snd", F_OK) != 0) {
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "pipewire,pulseaudio");
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return std::string(SDL_GetError());
    subsystemStarted_ = true;
    SDL_AudioSpec wanted{};
    wanted.freq = SquareWave::sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = deviceBufferSamples;
    wanted.callback = &SdlSoundDevice::play;
    wanted.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device_ == 0) {
        std::string reason = SDL_GetError();
        if (reason.empty()) reason = "no audio device could be opened";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemStarted_ = false;
        return reason;
    }
    {
        // Nothing sounded before the device opened: it starts where the clock stands. The wave
        // (and its table of steps) is made only now, for a run that has a device to play it.
        const std::lock_guard lock(mutex_);
        wave_.emplace(SquareWave::devicePeak);
        passOver(clock() - lead);
    }
    SDL_PauseAudioDevice(device_, 0);
    return std::nullopt;
}

void SdlSoundDevice::sound(Nanoseconds at, std::uint16_t divisor) {
    if (!isOpen()) return;
    const std::lock_guard lock(mutex_);
    arrived_.push_back({at, true, divisor});
}

void SdlSoundDevice::silence(Nanoseconds at) {
    if (!isOpen()) return;
    const std::lock_guard lock(mutex_);
    arrived_.push_back({at, false, 0});
}

void SdlSoundDevice::close() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);  // waits for the device's thread to end
        device_ = 0;
    }
    if (subsystemStarted_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemStarted_ = false;
    }
}

void SdlSoundDevice::play(void* self, Uint8* stream, int length) {
    static_cast<SdlSoundDevice*>(self)->fill(reinterpret_cast<std::int16_t*>(stream),
                                          static_cast<std::size_t>(length) / sizeof(std::int16_t));
}

void SdlSoundDevice::fill(std::int16_t* out, std::size_t count) {
    {
        const std::lock_guard lock(mutex_);
        for (const Decision& decision : arrived_) {
            if (decision.sounding) {
                wave_->sound(decision.at, decision.divisor);
            } else {
                wave_->silence(decision.at);
            }
            decisions_.push_back(decision);
        }
        arrived_.clear();
    }
    const Nanoseconds due = clock() - lead;
    const Nanoseconds handedOut = producedUntil() - samplesToTime(static_cast<std::int64_t>(ready_.size()));
    if (due - handedOut > longestLag) {
        ready_.clear();
        passOver(due);
        drift_ = StreamDrift{};
    } else {
        drift_.measured(due - handedOut);
    }
    while (ready_.size() < count) renderMore(count - ready_.size());
    std::copy_n(ready_.begin(), count, out);
    ready_.erase(ready_.begin(), ready_.begin() + static_cast<std::ptrdiff_t>(count));
}

Nanoseconds SdlSoundDevice::clock() const { return clock_->now(); }

Nanoseconds SdlSoundDevice::producedUntil() const { return samplesToTime(samplesRendered_); }

void SdlSoundDevice::renderMore(std::size_t count) {
    // The decisions for these samples have normally come long since. When the step loop is late
    // with one, the wave goes on as decided so far and the decision takes effect where it finds
    // the wave: a tone a little longer rather than a gap.
    scratch_.clear();
    const auto last = samplesRendered_ + static_cast<std::int64_t>(count) + SquareWave::stepHalfWidth;
    wave_->renderUntil(samplesToTime(last) + 1, scratch_);
    samplesRendered_ += static_cast<std::int64_t>(scratch_.size());
    drift_.correct(scratch_, cycleAtEnd());
    ready_.insert(ready_.end(), scratch_.begin(), scratch_.end());
}

void SdlSoundDevice::passOver(Nanoseconds until) {
    scratch_.clear();
    wave_->renderUntil(until, scratch_);
    samplesRendered_ += static_cast<std::int64_t>(scratch_.size());
    cycleAtEnd();
}

double SdlSoundDevice::cycleAtEnd() {
    const Nanoseconds end = producedUntil();
    std::size_t reached = 0;
    for (; reached < decisions_.size() && decisions_[reached].at <= end; ++reached) {
        const Decision& decision = decisions_[reached];
        cycle_ = decision.sounding ? SquareWave::cycleSamples(decision.divisor) : 0.0;
    }
    decisions_.erase(decisions_.begin(), decisions_.begin() + static_cast<std::ptrdiff_t>(reached));
    return cycle_;
}

} // namespace trazolin
