#pragma once
// The run-time services of one run, held in one object: a test builds a fresh run in a line.

#include <cstdint>

#include "runtime/clock.hpp"
#include "runtime/figures.hpp"
#include "runtime/host.hpp"
#include "runtime/keyboard.hpp"
#include "runtime/library_fallbacks.hpp"
#include "runtime/random_source.hpp"
#include "runtime/screen.hpp"
#include "runtime/tones.hpp"

namespace trazolin {

struct RunSettings {
    // Steps a second; 0 lets a step last only as long as its waits.
    std::uint32_t pace = 500;
    // After this many steps the run ends as endProgram ends it; 0 for no limit.
    std::int64_t stepLimit = 0;
    // Whether polls read redirected standard input (one byte a poll) instead of the keyboard.
    bool keysFromStandardInput = false;
    // The random source's start value: the fixed one gives the same run every time.
    std::uint32_t seed = RandomSource::startSeed;
    // Bounce tones from the first step, for runs that have no key to switch them on.
    bool tonesAtStart = false;
};

class Runtime {
public:
    Runtime(Host& host, RunSettings settings);
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    Host& host;
    const RunSettings settings;
    RandomSource random{settings.seed};
    DisplaySurface surface;
    Figures figures{surface};
    KeyboardQueue keyboard;
    ToneQueue tones;
    // Found at start-up: standard input, standard output is not the console.
    bool inputRedirected = false;
    bool outputRedirected = false;

    // The run's time for the tone service: where the last wait ended, caught up with the host's
    // clock when that has run ahead (a real clock moves while a step works; the virtual one
    // does not), so that a tone starts when it is asked for.
    Nanoseconds now();
    // Waits until `deadline` on the host's clock, running the player's ticks on the way.
    void waitUntil(Nanoseconds deadline);
    // Steps whose work is done (the one in progress not counted).
    std::int64_t stepsRun() const { return stepsRun_; }
    // Steps whose poll has returned: their drawing is on the surface, or about to be, even when
    // the run ends before the step does (in a tone wait, say).
    std::int64_t stepsPolled() const { return stepsPolled_; }
    void pollReturned() { ++stepsPolled_; }

    // Ends the current step: it lasts at least 1/pace, and after the last step of a limited
    // run the program ends here.
    void finishStep();
    // The steps' pace counts from now: taking the display may take a while, and the first
    // steps must not rush to make that time up.
    void restartPace() { stepStart_ = now(); }

private:
    // The rest of a step's 1/pace, apart so that an unpaced step does not pay for it.
    [[gnu::noinline]] void waitForPace();

    Nanoseconds now_ = 0;
    Nanoseconds stepStart_ = 0;
    std::int64_t stepsRun_ = 0;
    std::int64_t stepsPolled_ = 0;
};

// The mode switch: only mode 12, the 640 × 480 16-colour raster, exists; it raises error 5
// when the display cannot show it.
void setScreenMode(Runtime& runtime, std::int16_t mode,
                   SourceLocation where = SourceLocation::current());
void clearScreen(Runtime& runtime);
// Takes at most one keystroke and never waits (but for the next byte of redirected input).
KeyString pollKey(Runtime& runtime);
// Queues a tone of `frequency` Hz lasting `duration` clock ticks; may wait while earlier tones
// sound. Raises error 5 for a refused request.
void requestTone(Runtime& runtime, std::int16_t frequency, float duration,
                 SourceLocation where = SourceLocation::current());
// Silences the speaker at once and drops every waiting tone.
void stopTones(Runtime& runtime);

} // namespace trazolin
