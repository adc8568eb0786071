#include "platform/realtime/realtime_host.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/process/terminal_key_reader.hpp"
#include "runtime/termination.hpp"

namespace trazolin {
namespace {

constexpr Nanoseconds millisecond = 1'000'000;
// Events are looked at no more often than this when steps run back to back.
constexpr Nanoseconds pumpInterval = 1 * millisecond;
// The longest sleep: a closed screen is noticed within it even with nothing else to do.
constexpr Nanoseconds longestSleep = 10 * millisecond;
constexpr Nanoseconds promptPause = 200 * millisecond;
// What Ctrl+C types: character 3 on the key of the C.
constexpr Keystroke interruptKey{3, 0x2E};

} // namespace

RealtimeHost::RealtimeHost(RealtimeSettings settings, std::unique_ptr<LiveScreen> screen,
                           std::unique_ptr<SoundDevice> sound, KeySource* keys)
    : settings_(settings),
      inputIsConsole_(trazolin::standardInputIsConsole()),
      outputIsConsole_(trazolin::standardOutputIsConsole()),
      signals_(settings.interruptEnds, settings.inAnotherWindow),
      screen_(std::move(screen)),
      sound_(std::move(sound)),
      keys_(keys) {}

RealtimeHost::~RealtimeHost() {
    sound_->close();
    screen_->close();
}

std::optional<std::string> RealtimeHost::takeDisplay(const DisplaySurface& surface) {
    if (auto refusal = screen_->open()) {
        std::fprintf(stderr, "trazolin: no display: %s\n", refusal->c_str());
        return refusal;
    }
    surface_ = &surface;
    noSound_ = sound_->open(clock_);
    const Nanoseconds time = now();
    displayTakenAt_ = time;
    cadence_.start(time);
    frameRate_.start(time);
    return std::nullopt;
}

void RealtimeHost::sound(Nanoseconds at, std::uint16_t divisor) {
    // A run whose tones stay off never needed the device: said once, when one would sound.
    if (noSound_) {
        std::fprintf(stderr, "trazolin: no sound: %s\n", noSound_->c_str());
        noSound_.reset();
    }
    sound_->sound(at, divisor);
}

void RealtimeHost::giveBackDisplay() {
    // The sound stops at once, queued samples and all.
    sound_->close();
    if (showing()) {
        displayGivenBackAt_ = now();
        // The run's last picture is the one left on the screen.
        if (!screen_->lost()) screen_->present(*surface_, caption(displayGivenBackAt_));
        // Another program's window keeps it until that program ends the run.
        holdingPicture_ = settings_.inAnotherWindow && !endRequested();
    }
    if (!holdingPicture_) {
        screen_->close();
        surface_ = nullptr;
    }
}

void RealtimeHost::waitUntil(Nanoseconds deadline) {
    for (;;) {
        endIfRequested();
        const Nanoseconds time = now();
        service(time, deadline - time);
        if (time >= deadline) return;
        clock_.sleepUntil(nextServiceTime(time, deadline));
    }
}

void RealtimeHost::collectKeys(KeyboardQueue& queue, std::int64_t) {
    serviceBetweenSteps();
    if (keys_ != nullptr) keys_->takeTyped(queue);
    for (int n = signals_.takeInterrupts(); n > 0; --n) queue.push(interruptKey);
    endIfRequested();
}

bool RealtimeHost::waitForStandardInput(Nanoseconds until) {
    serviceBetweenSteps();
    for (;;) {
        endIfRequested();
        if (input_.ready()) return true;
        // The run stands still until the byte comes: the screen has all the room it needs.
        const Nanoseconds time = now();
        service(time, unlimitedRoom());
        const Nanoseconds wake = std::min(until, nextServiceTime(time, time + longestSleep));
        // The poll counts whole milliseconds: the last fraction before `until` is the caller's
        // to wait, on the precise clock.
        const Nanoseconds wait = std::max<Nanoseconds>(wake - time, 0);
        if (wake == until && wait < millisecond) return false;
        const Nanoseconds rounded = wake == until ? wait : wait + millisecond - 1;
        pollfd request{STDIN_FILENO, POLLIN, 0};
        poll(&request, 1, static_cast<int>(rounded / millisecond));
    }
}

int RealtimeHost::readStandardInput() {
    waitForStandardInput(std::numeric_limits<Nanoseconds>::max());
    return input_.next();
}

bool RealtimeHost::canAnswerPrompt() { return (keys_ != nullptr && showing()) || TerminalKeyReader::available(); }

void RealtimeHost::waitForPromptKey() {
    // The prompt ends the run whatever happens, so nothing here throws: an ending signal or a
    // closed screen answer it like a key.
    auto answered = [this] { return endRequested() || signals_.takeInterrupts() > 0; };
    if (keys_ != nullptr && showing()) {
        pauseServiced(now() + promptPause);
        takeScreenNews();  // keys typed so far answer nothing
        keys_->discardTyped();
        while (!keys_->keyPressed() && !answered()) {
            const Nanoseconds time = now();
            service(time, unlimitedRoom());
            if (keys_->keyPressed()) return;
            clock_.sleepUntil(nextServiceTime(time, time + longestSleep));
        }
        return;
    }
    if (!TerminalKeyReader::available()) return;
    TerminalKeyReader terminal;  // raw from here on, so that nothing typed is echoed
    pauseServiced(now() + promptPause);
    terminal.discardTyped();
    while (!answered()) {
        if (terminal.waitForKey(static_cast<int>(longestSleep / millisecond))) return;
    }
}

void RealtimeHost::runEnded(Nanoseconds, std::int64_t stepsShown) {
    if (settings_.showStats) printStats(stepsShown);
    if (!holdingPicture_) return;
    // Shown again whenever uncovered, until that program's SIGTERM or the window's end.
    while (!endRequested()) {
        const Nanoseconds time = now();
        service(time, unlimitedRoom());
        clock_.sleepUntil(nextServiceTime(time, time + longestSleep));
    }
    holdingPicture_ = false;
    screen_->close();
    surface_ = nullptr;
    signals_.restore();
}

void RealtimeHost::printStats(std::int64_t stepsShown) {
    const Nanoseconds end = displayGivenBackAt_ > 0 ? displayGivenBackAt_ : now();
    const double seconds = static_cast<double>(end - displayTakenAt_) / nanosecondsPerSecond;
    const double steps = seconds > 0 ? static_cast<double>(stepsShown) / seconds : 0.0;
    const double frames = seconds > 0 ? static_cast<double>(frames_) / seconds : 0.0;
    std::fprintf(stderr, "trazolin: %.1f steps/s, %.1f frames/s (%lld steps, %lld frames in %.2f s), seed %lu\n",
                 steps, frames, static_cast<long long>(stepsShown), static_cast<long long>(frames_), seconds,
                 static_cast<unsigned long>(seed_));
}

void RealtimeHost::serviceBetweenSteps() {
    // Between two paced steps there is no room to spare: a frame is shown here only when the
    // waits left none for it. Unpaced steps have no deadline to keep.
    const Nanoseconds time = now();
    if (time >= nextPump_ || time >= cadence_.nextFrame()) service(time, settings_.unpaced ? unlimitedRoom() : 0);
}

void RealtimeHost::service(Nanoseconds time, Nanoseconds room) {
    // A display that is gone has nothing more to show or to say.
    if (screen_->lost()) return;
    if (time >= nextPump_) {
        takeScreenNews();
        nextPump_ = time + pumpInterval;
    }
    presentIfDue(time, room);
}

void RealtimeHost::takeScreenNews() {
    const ScreenNews news = screen_->service();
    if (news.showAgain) cadence_.showAgainNow();
    if (news.closed) screenClosed_ = true;
}

void RealtimeHost::presentIfDue(Nanoseconds time, Nanoseconds room) {
    if (!showing()) return;
    const Nanoseconds period = screen_->framePeriod();
    if (!cadence_.due(time, room, period)) return;
    // A picture that did not change since the last frame is not shown again.
    const bool changed = screen_->present(*surface_, caption(time));
    if (changed) {
        ++frames_;
        frameRate_.frameShown();
    }
    cadence_.shown(time, now(), changed, period);
}

std::string_view RealtimeHost::caption(Nanoseconds time) {
    if (!settings_.showFrameRate) return {};
    return frameRate_.caption(time);
}

Nanoseconds RealtimeHost::nextServiceTime(Nanoseconds time, Nanoseconds deadline) const {
    Nanoseconds wake = std::min(deadline, time + longestSleep);
    if (showing()) wake = std::min(wake, cadence_.nextWake(time, screen_->framePeriod()));
    return wake;
}

void RealtimeHost::pauseServiced(Nanoseconds end) {
    for (Nanoseconds time = now(); time < end && !endRequested(); time = now()) {
        service(time, unlimitedRoom());
        clock_.sleepUntil(nextServiceTime(time, end));
    }
}

void RealtimeHost::endIfRequested() {
    if (endThrown_ || !endRequested()) return;
    endThrown_ = true;
    if (const auto lost = screen_->lost()) std::fprintf(stderr, "trazolin: %s\n", lost->c_str());
    endProgram();
}

} // namespace trazolin
