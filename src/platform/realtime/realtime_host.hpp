#pragma once
// The one host of every live screen: real time on the monotonic clock, made from a screen, a
// sound device and a key source. It owns what every such host shares: the steps' waits, which
// sleep to absolute deadlines while the screen is serviced and frames are shown on its cadence;
// the process's signals; redirected standard input; the error prompt; and --stats. Time 0 is
// the host's construction (its sound device is told so when it opens). A new live screen is one LiveScreen class (and a SoundDevice where it
// has one), given to this host where hosts are made.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process/interruptible_wait.hpp"
#include "platform/process/signals.hpp"
#include "platform/process/standard_streams.hpp"
#include "platform/realtime/frame_cadence.hpp"
#include "platform/realtime/frame_rate_meter.hpp"
#include "platform/realtime/key_source.hpp"
#include "platform/realtime/live_screen.hpp"
#include "platform/realtime/monotonic_clock.hpp"
#include "platform/realtime/sound_device.hpp"
#include "runtime/host.hpp"

namespace trazolin {

struct RealtimeSettings {
    bool showStats = false;  // --stats: the achieved rates and the seed at the end
    bool unpaced = false;    // --pace 0: steps have no deadline to keep
    // Nothing reads the keyboard (standard input is the run's keys, or the screen takes none),
    // so Ctrl+C ends the run at once instead of typing a key.
    bool interruptEnds = false;
    // The screen is another program's window: SIGTERM, which is how that program ends the run,
    // is the normal end, and a run that ends by itself keeps its last picture shown until then.
    bool inAnotherWindow = false;
    bool showFrameRate = false;  // --fps: the screen shows its frame rate over the picture
};

class RealtimeHost final : public Host {
public:
    // `keys` may be null: the screen takes no keys.
    RealtimeHost(RealtimeSettings settings, std::unique_ptr<LiveScreen> screen, std::unique_ptr<SoundDevice> sound,
                 KeySource* keys);
    ~RealtimeHost() override;

    void seedChosen(std::uint32_t seed) override { seed_ = seed; }
    std::optional<std::string> takeDisplay(const DisplaySurface& surface) override;
    void giveBackDisplay() override;
    Nanoseconds now() override { return clock_.now(); }
    void waitUntil(Nanoseconds deadline) override;
    void collectKeys(KeyboardQueue& queue, std::int64_t step) override;
    bool standardInputIsConsole() override { return inputIsConsole_; }
    bool standardOutputIsConsole() override { return outputIsConsole_; }
    bool waitForStandardInput(Nanoseconds until) override;
    int readStandardInput() override;
    void writeStandardOutput(std::string_view text) override { writeStandardOutputBytes(text); }
    bool canAnswerPrompt() override;
    void waitForPromptKey() override;
    void sound(Nanoseconds at, std::uint16_t divisor) override;
    void silence(Nanoseconds at) override { sound_->silence(at); }
    bool endedInFailure() const override { return screen_->lost().has_value(); }
    // While another program's window holds the last picture, its SIGTERM must still end the
    // run in order: the handlers stay until the hold is over.
    void restoreSystemState() override {
        if (!holdingPicture_) signals_.restore();
    }
    void runEnded(Nanoseconds at, std::int64_t stepsShown) override;

private:
    // Takes the screen's events and shows a frame when one is due and fits in `room` (the time
    // left before the run's next deadline).
    void service(Nanoseconds time, Nanoseconds room);
    // Services at the start of a step, when something is due.
    void serviceBetweenSteps();
    void takeScreenNews();
    static constexpr Nanoseconds unlimitedRoom() { return std::numeric_limits<Nanoseconds>::max(); }
    void presentIfDue(Nanoseconds time, Nanoseconds room);
    // The next time servicing has something to do, and never later than `deadline`.
    Nanoseconds nextServiceTime(Nanoseconds time, Nanoseconds deadline) const;
    // Waits until `end` with everything serviced; stops early at an ending signal or a closed
    // screen.
    void pauseServiced(Nanoseconds end);
    bool showing() const { return surface_ != nullptr && screen_->isOpen(); }
    bool endRequested() const { return screenClosed_ || screen_->lost() || signals_.endRequested(); }
    // Ends the run (once) when a signal or the screen asked for it.
    void endIfRequested();
    void printStats(std::int64_t stepsShown);
    // What the screen shows over the picture at `time`: the frame rate, or nothing.
    std::string_view caption(Nanoseconds time);

    const RealtimeSettings settings_;
    const bool inputIsConsole_;
    const bool outputIsConsole_;
    const MonotonicClock clock_;
    SignalWatch signals_;
    std::unique_ptr<LiveScreen> screen_;
    std::unique_ptr<SoundDevice> sound_;
    KeySource* keys_;
    StandardInputReader input_;
    const DisplaySurface* surface_ = nullptr;
    // An output that waits for its reader keeps the screen serviced meanwhile.
    WaitServicing servicedWhileOutputsWait_{[this] { service(now(), unlimitedRoom()); }};
    // Why the sound device could not be had, said when a tone would first sound.
    std::optional<std::string> noSound_;

    Nanoseconds nextPump_ = 0;
    FrameCadence cadence_;
    bool screenClosed_ = false;
    bool endThrown_ = false;
    bool holdingPicture_ = false;

    // For --stats.
    Nanoseconds displayTakenAt_ = 0;
    Nanoseconds displayGivenBackAt_ = 0;
    std::int64_t frames_ = 0;
    std::uint32_t seed_ = 0;
    FrameRateMeter frameRate_;
};

} // namespace trazolin
