#include "runtime/runtime.hpp"

#include "runtime/termination.hpp"

namespace trazolin {

Runtime::Runtime(Host& runHost, RunSettings runSettings)
    : host(runHost),
      settings(runSettings),
      inputRedirected(!runHost.standardInputIsConsole()),
      outputRedirected(!runHost.standardOutputIsConsole()) {
    host.seedChosen(random.seed);
}

Nanoseconds Runtime::now() {
    const Nanoseconds hostNow = host.now();
    if (hostNow > now_) now_ = hostNow;
    return now_;
}

void Runtime::waitUntil(Nanoseconds deadline) {
    // The player's ticks are run at their own times, so that each sound and each silence
    // reaches the speaker when the player decides it.
    while (tones.running() && tones.nextTickTime() <= deadline) {
        const Nanoseconds tick = tones.nextTickTime();
        if (tick > now_) {
            host.waitUntil(tick);
            now_ = tick;
        }
        tones.playerTick(host);
    }
    if (deadline > now_) {
        host.waitUntil(deadline);
        now_ = deadline;
    }
}

void Runtime::waitForPace() {
    // Absolute deadlines: the step ends 1/pace after it began, or when its last wait ended. A
    // step that ran late is made up by the ones after it, unless the run fell so far behind (a
    // stalled machine) that catching up would be a burst the user could see.
    const Nanoseconds period = (nanosecondsPerSecond + settings.pace / 2) / settings.pace;
    constexpr Nanoseconds longestCatchUp = nanosecondsPerSecond / 4;
    if (host.now() - now_ > longestCatchUp) now();
    waitUntil(stepStart_ + period);
}

void Runtime::finishStep() {
    ++stepsRun_;
    if (settings.pace != 0) waitForPace();
    stepStart_ = now_;
    host.stepEnded(stepsRun_, now_);
    if (settings.stepLimit != 0 && stepsRun_ >= settings.stepLimit) endProgram();
}

void setScreenMode(Runtime& runtime, std::int16_t mode, SourceLocation where) {
    if (mode != 12) raiseRuntimeError(5, where);
    if (runtime.host.takeDisplay(runtime.surface)) raiseRuntimeError(5, where);
    runtime.surface.resetForMode();
    runtime.restartPace();
}

void clearScreen(Runtime& runtime) { runtime.surface.clear(); }

namespace {

// Redirected standard input: the next byte, however long it takes to come.
KeyString nextStandardInputKey(Runtime& runtime) {
    // However long the next byte takes, the tone player keeps its own clock: a tone sounds
    // its ticks and no more.
    while (runtime.tones.running() && !runtime.host.waitForStandardInput(runtime.tones.nextTickTime())) {
        runtime.waitUntil(runtime.tones.nextTickTime());
    }
    const int byte = runtime.host.readStandardInput();
    if (byte < 0) endProgram();
    return KeyString::character(static_cast<std::uint8_t>(byte));
}

// The poll's key, now that it has returned one.
[[gnu::noinline]] KeyString keyPolled(Runtime& runtime, KeyString key) {
    runtime.pollReturned();
    if (!key.empty()) runtime.host.keyReturned(runtime.stepsRun() + 1, key);
    return key;
}

[[gnu::noinline]] KeyString pollStandardInput(Runtime& runtime) { return keyPolled(runtime, nextStandardInputKey(runtime)); }

} // namespace

KeyString pollKey(Runtime& runtime) {
    if (runtime.settings.keysFromStandardInput) return pollStandardInput(runtime);
    runtime.host.collectKeys(runtime.keyboard, runtime.stepsRun() + 1);
    // Nearly every poll finds nothing: that one costs a test.
    if (!runtime.keyboard.empty()) return keyPolled(runtime, takeKeyString(runtime.keyboard));
    runtime.pollReturned();
    return {};
}

} // namespace trazolin
