#include "platform/sdl/desktop_host.hpp"

#include <SDL.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "platform/process/terminal_key_reader.hpp"
#include "platform/sdl/sdl_keys.hpp"
#include "platform/x11/x_server_probe.hpp"
#include "runtime/termination.hpp"

namespace trazolin {
namespace {

constexpr Nanoseconds millisecond = 1'000'000;
// Events are looked at no more often than this when steps run back to back.
constexpr Nanoseconds pumpInterval = 1 * millisecond;
// The longest sleep: a closed window is noticed within it even with nothing else to do.
constexpr Nanoseconds longestSleep = 10 * millisecond;
constexpr Nanoseconds promptPause = 200 * millisecond;
constexpr Nanoseconds presentMargin = millisecond / 4;
constexpr Nanoseconds longestFrameWait(Nanoseconds framePeriod) { return framePeriod / 2; }
constexpr Nanoseconds unlimitedRoom = INT64_MAX;
// What Ctrl+C types: character 3 on the key of the C.
constexpr Keystroke interruptKey{3, 0x2E};

} // namespace

DesktopHost::DesktopHost(const Options& options)
    : choice_{options.window, options.scale, options.screen},
      showStats_(options.stats),
      unpaced_(options.pace == 0),
      inputIsConsole_(trazolin::standardInputIsConsole()),
      outputIsConsole_(trazolin::standardOutputIsConsole()),
      start_(std::chrono::steady_clock::now()),
      // With redirected standard input (or another program's window, which gives no keys) and
      // no key script nothing reads the keyboard queue, so a typed Ctrl+C would never be seen:
      // the interrupt then ends the run at once. In another program's window SIGTERM is how
      // that program ends the run: the normal end.
      signals_(!options.keysFile && (!inputIsConsole_ || options.drawsInAnotherWindow()),
               options.drawsInAnotherWindow()),
      audio_(start_) {
    // The signals are this host's own; SDL must not turn them into quit events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, "trazolin");
    if (options.drawsInAnotherWindow() && !silentXServer()) {
        foreign_ = std::make_unique<ForeignWindow>(
            ForeignWindowChoice{options.windowId, options.windowIdFromSaver ? "XSCREENSAVER_WINDOW" : "--window-id"});
    }
}

DesktopHost::~DesktopHost() {
    audio_.close();
    if (foreign_) foreign_->close(displayLoss_.happened());
    presenter_.close();
    // After a lost display SDL would only meet the dead connection, and Xlib then ends the process.
    if (!displayLoss_.happened()) SDL_Quit();
}

Nanoseconds DesktopHost::now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count();
}

std::optional<std::string> DesktopHost::takeDisplay(const DisplaySurface& surface) {
    if (auto refusal = silentXServer() ? silentXServer() : foreign_ ? foreign_->open() : presenter_.open(choice_)) {
        std::fprintf(stderr, "trazolin: no display: %s\n", refusal->c_str());
        return refusal;
    }
    surface_ = &surface;
    if (foreign_) {
        displayLoss_.watchConnection(foreign_->connection());
    } else {
        displayLoss_.watchConnection(presenter_.xConnection());
        SDL_StartTextInput();
    }
    if (auto noSound = audio_.open()) std::fprintf(stderr, "trazolin: no sound: %s\n", noSound->c_str());
    const Nanoseconds time = now();
    displayTakenAt_ = time;
    nextFrame_ = time;
    return std::nullopt;
}

void DesktopHost::giveBackDisplay() {
    // The sound stops at once, queued samples and all.
    audio_.close();
    if (showing()) displayGivenBackAt_ = now();
    if (foreign_) foreign_->close(displayLoss_.happened());
    if (displayLoss_.happened()) {
        presenter_.abandon();
    } else {
        presenter_.close();
    }
    surface_ = nullptr;
}

void DesktopHost::waitUntil(Nanoseconds deadline) {
    for (;;) {
        endIfRequested();
        const Nanoseconds time = now();
        service(time, deadline - time);
        if (time >= deadline) return;
        sleepUntil(nextServiceTime(time, deadline));
    }
}

void DesktopHost::collectKeys(KeyboardQueue& queue, std::int64_t) {
    serviceBetweenSteps();
    for (int n = signals_.takeInterrupts(); n > 0; --n) typed_.push(interruptKey);
    endIfRequested();
    while (const auto entry = typed_.pop()) queue.push(entry->keystroke);
}

bool DesktopHost::waitForStandardInput(Nanoseconds until) {
    serviceBetweenSteps();
    for (;;) {
        endIfRequested();
        if (input_.ready()) return true;
        // The run stands still until the byte comes: the window has all the room it needs.
        const Nanoseconds time = now();
        service(time, unlimitedRoom);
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

int DesktopHost::readStandardInput() {
    waitForStandardInput(std::numeric_limits<Nanoseconds>::max());
    return input_.next();
}

bool DesktopHost::canAnswerPrompt() { return presenter_.isOpen() || TerminalKeyReader::available(); }

void DesktopHost::waitForPromptKey() {
    // The prompt ends the run whatever happens, so nothing here throws: an ending signal or a
    // closed window answer it like a key.
    auto answered = [this] { return endRequested() || signals_.takeInterrupts() > 0; };
    if (presenter_.isOpen()) {
        pauseServiced(promptPause);
        pumpEvents(KeyUse::answerPrompt);  // keys typed so far answer nothing
        typed_.clear();
        merger_.discard();
        for (;;) {
            const Nanoseconds time = now();
            if (service(time, unlimitedRoom, KeyUse::answerPrompt) || answered()) return;
            sleepUntil(nextServiceTime(time, time + longestSleep));
        }
    }
    if (!TerminalKeyReader::available()) return;
    TerminalKeyReader terminal;  // raw from here on, so that nothing typed is echoed
    pauseServiced(promptPause);
    terminal.discardTyped();
    while (!answered()) {
        if (terminal.waitForKey(static_cast<int>(longestSleep / millisecond))) return;
    }
}

void DesktopHost::sound(Nanoseconds at, std::uint16_t divisor) { audio_.sound(at, divisor); }

void DesktopHost::silence(Nanoseconds at) { audio_.silence(at); }

void DesktopHost::runEnded(Nanoseconds, std::int64_t stepsShown) {
    if (!showStats_) return;
    const Nanoseconds end = displayGivenBackAt_ > 0 ? displayGivenBackAt_ : now();
    const double seconds = static_cast<double>(end - displayTakenAt_) / nanosecondsPerSecond;
    const double steps = seconds > 0 ? static_cast<double>(stepsShown) / seconds : 0.0;
    const double frames = seconds > 0 ? static_cast<double>(frames_) / seconds : 0.0;
    std::fprintf(stderr, "trazolin: %.1f steps/s, %.1f frames/s (%lld steps, %lld frames in %.2f s), seed %lu\n",
                 steps, frames, static_cast<long long>(stepsShown), static_cast<long long>(frames_), seconds,
                 static_cast<unsigned long>(seed_));
}

void DesktopHost::serviceBetweenSteps() {
    // Between two paced steps there is no room to spare: a frame is shown here only when the
    // waits left none for it. Unpaced steps have no deadline to keep.
    const Nanoseconds time = now();
    if (time >= nextPump_ || time >= nextFrame_) service(time, unpaced_ ? unlimitedRoom : 0);
}

bool DesktopHost::service(Nanoseconds time, Nanoseconds room, KeyUse use) {
    // A connection that is gone has nothing more to show or to say.
    if (displayLoss_.happened()) return false;
    bool answered = false;
    if (time >= nextPump_ || use == KeyUse::answerPrompt) {
        answered = pumpEvents(use);
        nextPump_ = time + pumpInterval;
    }
    presentIfDue(time, room);
    return answered;
}

bool DesktopHost::pumpEvents(KeyUse use) {
    bool answered = false;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
            case SDL_QUIT:
                windowClosed_ = true;
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) windowClosed_ = true;
                if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    presenter_.resized();
                    nextFrame_ = 0;  // show the picture again at once
                }
                break;
            case SDL_KEYDOWN:
                if (use == KeyUse::answerPrompt) {
                    answered |= event.key.repeat == 0 && !isModifierKey(event.key.keysym.scancode);
                } else {
                    merger_.take(event, typed_);
                }
                break;
            case SDL_KEYUP:
            case SDL_TEXTINPUT:
                if (use == KeyUse::queue) merger_.take(event, typed_);
                break;
            default:
                break;
        }
    }
    // Text comes in the same batch as its key press; a press still waiting has none.
    merger_.flush(typed_);
    if (foreign_) {
        if (foreign_->service()) nextFrame_ = 0;  // resized or uncovered: shown again at once
        if (foreign_->gone()) windowClosed_ = true;
    }
    return answered;
}

void DesktopHost::presentIfDue(Nanoseconds time, Nanoseconds room) {
    if (!showing() || surface_ == nullptr || time < nextFrame_) return;
    const Nanoseconds period = framePeriod();
    // A frame waits for a wait long enough to hold it, so that showing it never makes a step
    // late; but never for longer than half a frame, so that frames too slow to fit any wait are
    // still shown at the full rate, each a little late.
    const bool overdue = time >= nextFrame_ + longestFrameWait(period);
    if (!overdue && room < presentCost_ + presentMargin) return;
    // A picture that did not change since the last frame is not shown again.
    const bool shown = foreign_ ? foreign_->present(*surface_) : presenter_.present(*surface_);
    const Nanoseconds shownAt = now();
    if (shown) {
        ++frames_;
        presentCost_ = (7 * presentCost_ + (shownAt - time)) / 8;
    }
    // Frames keep their cadence; but a display so slow to show them that frames would crowd out
    // the steps gets fewer, so that showing takes a quarter of the time at most.
    const Nanoseconds onCadence = nextFrame_ + period > time ? nextFrame_ + period : time + period;
    nextFrame_ = std::max(onCadence, shownAt + 3 * presentCost_);
}

Nanoseconds DesktopHost::nextServiceTime(Nanoseconds time, Nanoseconds deadline) const {
    Nanoseconds wake = std::min(deadline, time + longestSleep);
    if (showing()) {
        // A frame that waits for room is shown in a later wait, or once it is overdue: waking
        // for it sooner would only spin.
        const Nanoseconds frame = nextFrame_ > time ? nextFrame_ : nextFrame_ + longestFrameWait(framePeriod());
        wake = std::min(wake, frame);
    }
    return wake;
}

void DesktopHost::sleepUntil(Nanoseconds wake) {
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(start_.time_since_epoch()).count() + wake;
    // steady_clock is CLOCK_MONOTONIC: sleep to the absolute time, so a late wake-up never
    // adds up. A signal cuts the sleep short; the caller looks at it and sleeps again.
    const timespec until{static_cast<time_t>(since / nanosecondsPerSecond),
                         static_cast<long>(since % nanosecondsPerSecond)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
}

void DesktopHost::pauseServiced(Nanoseconds length) {
    const Nanoseconds end = now() + length;
    for (Nanoseconds time = now(); time < end && !endRequested(); time = now()) {
        service(time, unlimitedRoom);
        sleepUntil(nextServiceTime(time, end));
    }
}

void DesktopHost::endIfRequested() {
    if (endThrown_ || !endRequested()) return;
    endThrown_ = true;
    if (displayLoss_.happened()) std::fprintf(stderr, "trazolin: display lost: %s is gone\n", displayLoss_.display().c_str());
    endProgram();
}

bool DesktopHost::showing() const { return foreign_ ? foreign_->isOpen() : presenter_.isOpen(); }

Nanoseconds DesktopHost::framePeriod() const { return foreign_ ? foreign_->framePeriod() : presenter_.framePeriod(); }

std::unique_ptr<Host> makeDesktopHost(const Options& options) { return std::make_unique<DesktopHost>(options); }

} // namespace trazolin
