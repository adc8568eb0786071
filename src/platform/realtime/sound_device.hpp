#pragma once
// The real-time host's sound device: it hears the tone player's decisions, in time order and
// each at the time it takes effect on the run's clock, and plays them.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/realtime/monotonic_clock.hpp"
#include "runtime/clock.hpp"

namespace trazolin {

class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    // Opens the device, whose decisions come on `clock`; the reason when there is none (the
    // run then goes on in silence).
    virtual std::optional<std::string> open(const MonotonicClock& clock) = 0;
    // From `at` on, a square wave of timerHz / divisor Hz (a divisor of 0 counts as 65536).
    virtual void sound(Nanoseconds at, std::uint16_t divisor) = 0;
    // From `at` on, silence.
    virtual void silence(Nanoseconds at) = 0;
    // Stops at once, whatever is queued.
    virtual void close() = 0;
};

// A device that plays nothing, for a host that has none.
class SilentDevice final : public SoundDevice {
public:
    std::optional<std::string> open(const MonotonicClock&) override { return std::nullopt; }
    void sound(Nanoseconds, std::uint16_t) override {}
    void silence(Nanoseconds) override {}
    void close() override {}
};

} // namespace trazolin
