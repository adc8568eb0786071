#pragma once
// The desktop front end on SDL2: a real window or the whole screen, the keyboard, the sound
// device and real time. Time 0 is the host's construction; every wait sleeps on the monotonic
// clock until its absolute deadline while the window and the signals are serviced; the sound
// device's own thread renders the speaker.

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/options/options.hpp"
#include "platform/process/signals.hpp"
#include "platform/process/standard_streams.hpp"
#include "platform/sdl/audio_output.hpp"
#include "platform/sdl/key_merger.hpp"
#include "platform/sdl/presenter.hpp"
#include "platform/x11/display_loss.hpp"
#include "platform/x11/foreign_window.hpp"
#include "runtime/host.hpp"

namespace trazolin {

class DesktopHost final : public Host {
public:
    explicit DesktopHost(const Options& options);
    ~DesktopHost() override;

    std::optional<std::string> takeDisplay(const DisplaySurface& surface) override;
    void giveBackDisplay() override;
    Nanoseconds now() override;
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
    void silence(Nanoseconds at) override;
    bool endedInFailure() const override { return displayLoss_.happened(); }
    void restoreSystemState() override { signals_.restore(); }
    void seedChosen(std::uint32_t seed) override { seed_ = seed; }
    void runEnded(Nanoseconds at, std::int64_t stepsShown) override;

private:
    // How servicing treats key presses: queued as keystrokes, or taken as the prompt's answer.
    enum class KeyUse { queue, answerPrompt };

    // Handles the window's events and presents a frame when one is due and fits in `room` (the
    // time left before the run's next deadline). Gives whether a key
    // answered the prompt (only for KeyUse::answerPrompt).
    bool service(Nanoseconds now, Nanoseconds room, KeyUse use = KeyUse::queue);
    // Services at the start of a step, when something is due.
    void serviceBetweenSteps();
    bool pumpEvents(KeyUse use);
    void presentIfDue(Nanoseconds now, Nanoseconds room);
    // The next time servicing has something to do, and never later than `deadline`.
    Nanoseconds nextServiceTime(Nanoseconds now, Nanoseconds deadline) const;
    // Sleeps until `wake` or a signal, whichever comes first.
    void sleepUntil(Nanoseconds wake);
    // Waits `length` with everything serviced and keys kept from the queue; stops at an ending
    // signal or a closed window.
    void pauseServiced(Nanoseconds length);
    // Whether a picture is shown (in our window or screen, or in another program's window), and
    // how often.
    bool showing() const;
    Nanoseconds framePeriod() const;
    bool endRequested() const { return windowClosed_ || displayLoss_.happened() || signals_.endRequested(); }
    // Ends the run (once) when a signal or the window asked for it.
    void endIfRequested();

    const DisplayChoice choice_;
    const bool showStats_;
    const bool unpaced_;
    const bool inputIsConsole_;
    const bool outputIsConsole_;
    const std::chrono::steady_clock::time_point start_;
    SignalWatch signals_;
    Presenter presenter_;
    std::unique_ptr<ForeignWindow> foreign_;  // instead, when drawing in another program's window
    DisplayLoss displayLoss_;
    AudioOutput audio_;
    KeyMerger merger_;
    KeyboardQueue typed_;  // what the keyboard typed since the last poll
    StandardInputReader input_;
    const DisplaySurface* surface_ = nullptr;

    Nanoseconds nextPump_ = 0;
    Nanoseconds nextFrame_ = 0;
    Nanoseconds presentCost_ = 0;  // what showing a frame takes, on a running average
    bool windowClosed_ = false;
    bool endThrown_ = false;

    // For --stats.
    Nanoseconds displayTakenAt_ = 0;
    Nanoseconds displayGivenBackAt_ = 0;
    std::int64_t frames_ = 0;
    std::uint32_t seed_ = 0;
};

std::unique_ptr<Host> makeDesktopHost(const Options& options);

} // namespace trazolin
