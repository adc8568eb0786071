#pragma once
// The speaker on an SDL audio device. The tone player decides on the run's clock; the device's
// own thread asks for samples as it plays and gets those decisions rendered as the band-limited
// square wave, a steady lead behind the clock. The device's pace is never a clock: where it
// drifts from the run's clock, long silences are made a little shorter or longer (a tone too long
// for that, by whole cycles) to keep the lead. Since the device's thread renders, a step loop
// that is busy a while (a slow frame) delays the next decision but leaves no gap in the sound.

#include <SDL_audio.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/realtime/monotonic_clock.hpp"
#include "platform/realtime/sound_device.hpp"
#include "platform/sdl/sdl_session.hpp"
#include "platform/sound/square_wave.hpp"
#include "platform/sound/stream_drift.hpp"
#include "runtime/clock.hpp"

namespace trazolin {

class SdlSoundDevice final : public SoundDevice {
public:
    SdlSoundDevice();
    ~SdlSoundDevice() override { close(); }
    SdlSoundDevice(const SdlSoundDevice&) = delete;
    SdlSoundDevice& operator=(const SdlSoundDevice&) = delete;

    // Opens the device and starts it; the reason when there is none.
    std::optional<std::string> open(const MonotonicClock& clock) override;
    bool isOpen() const { return device_ != 0; }

    void sound(Nanoseconds at, std::uint16_t divisor) override;
    void silence(Nanoseconds at) override;
    // Stops at once, dropping whatever is rendered.
    void close() override;

private:
    struct Decision {
        Nanoseconds at;
        bool sounding;
        std::uint16_t divisor;
    };

    static void play(void* self, Uint8* stream, int length);
    // On the device's thread: the next `count` samples.
    void fill(std::int16_t* out, std::size_t count);
    Nanoseconds clock() const;
    Nanoseconds producedUntil() const;
    // Renders about `count` more samples, corrected for drift, onto the end of ready_.
    void renderMore(std::size_t count);
    // Renders and throws away the wave until `until`, resuming the lead after a long stall.
    void passOver(Nanoseconds until);
    // One cycle, in samples, of the tone sounding where the rendered samples end; 0 in silence.
    double cycleAtEnd();

    std::shared_ptr<SdlSession> session_ = SdlSession::acquire();
    const MonotonicClock* clock_ = nullptr;
    SDL_AudioDeviceID device_ = 0;
    bool subsystemStarted_ = false;

    // Shared by the step loop and the device's thread.
    std::mutex mutex_;
    std::vector<Decision> arrived_;

    // The device's thread's own, once the device runs.
    std::optional<SquareWave> wave_;
    std::vector<Decision> decisions_;  // given to the wave, not yet reached by its samples
    double cycle_ = 0.0;
    std::int64_t samplesRendered_ = 0;  // since time 0 of the run's clock
    StreamDrift drift_;
    std::vector<std::int16_t> ready_;  // rendered and corrected, not yet played
    std::vector<std::int16_t> scratch_;
};

} // namespace trazolin
