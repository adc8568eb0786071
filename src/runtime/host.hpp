#pragma once
// What the run-time needs from the world, as the roles a host plays: the display, the clock and
// its waits, the keyboard, the standard streams, the error prompt, the speaker and the run's
// events. Each front end (headless, the real-time host of every live screen, the browser) is a
// Host, which plays them all, and the recorder wraps any of them. What a host promises and may
// do:
//
// - Ending the run. Only the calls marked "may end the run" do: they throw ProgramEnded (through
//   endProgram, termination.hpp) when the run must stop at once (an ending signal, a closed
//   window, a lost display), and the run-time unwinds to its entry, which runs the termination
//   sequence. No other call throws; giveBackDisplay, restoreSystemState and runEnded are made
//   while the run ends and must not.
// - Waiting. Only waitUntil, waitForStandardInput, readStandardInput and waitForPromptKey
//   wait. While they wait the window is serviced, keys are queued and the picture keeps showing.
// - The tone player. Its ticks are run by the run-time itself, on this clock, inside its waits
//   (Runtime::waitUntil): a host never runs them, and learns of the player's decisions only as
//   the Speaker calls below, in time order and each at the time it takes effect.
//
// The flow of a key: the window (or page, or key script) -> the host's collectKeys -> the
// KeyboardQueue -> pollKey -> the animator's pendingKey. The flow of a tone: the animator ->
// requestTone -> the ToneQueue -> the player's tick on the run's clock -> Speaker::sound and
// silence -> the host's sound device and the recorder's outputs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/clock.hpp"
#include "runtime/keyboard.hpp"
#include "runtime/screen.hpp"

namespace trazolin {

// The display the run's picture is shown on.
class HostDisplay {
public:
    virtual ~HostDisplay() = default;
    // Shows `surface` from now on (the host reads it whenever it shows a frame); the reason when
    // there is no display that can show it.
    virtual std::optional<std::string> takeDisplay(const DisplaySurface& surface) = 0;
    // Puts the display back as it was found at start-up.
    virtual void giveBackDisplay() = 0;
};

// The run's clock: time since start-up, never going back, and the waits on it.
class RunClock {
public:
    virtual ~RunClock() = default;
    virtual Nanoseconds now() = 0;
    // Returns at `deadline` or later. Waits; may end the run.
    virtual void waitUntil(Nanoseconds deadline) = 0;
};

// The keyboard, as polls see it.
class KeyInput {
public:
    virtual ~KeyInput() = default;
    // Before the poll of `step`: moves what was typed (and any key string due at this step) into
    // the keyboard queue. May end the run.
    virtual void collectKeys(KeyboardQueue& queue, std::int64_t step) = 0;
};

// Standard input and output, as found at start-up.
class StandardStreams {
public:
    virtual ~StandardStreams() = default;
    virtual bool standardInputIsConsole() = 0;
    virtual bool standardOutputIsConsole() = 0;
    // Waits until the next byte of a redirected standard input (or its end) is there, or until
    // `until` on the run's clock, whichever comes first, and gives whether input is there; the
    // run-time runs the tone player's ticks between such waits. A host whose clock stands still
    // while it waits (the headless one) lets readStandardInput do the waiting. May end the run.
    virtual bool waitForStandardInput(Nanoseconds /*until*/) { return true; }
    // The next byte of a redirected standard input, or -1 at its end. Waits; may end the run.
    virtual int readStandardInput() = 0;
    // Bytes for standard output, written through at once.
    virtual void writeStandardOutput(std::string_view text) = 0;
};

// The error prompt: whether a key can answer it at all, and the wait for that key (a brief
// pause, every key typed so far thrown away, then one key press). Waits; an ending signal or a
// closed window answers it like a key.
class ErrorPrompt {
public:
    virtual ~ErrorPrompt() = default;
    virtual bool canAnswerPrompt() = 0;
    virtual void waitForPromptKey() = 0;
};

// Where the player's decisions go: the host's speaker (and any recording of it).
class Speaker {
public:
    virtual ~Speaker() = default;
    // From `at` on, the speaker sounds a square wave of timerHz / divisor Hz (a divisor of 0
    // counts as 65536, as the timer counts it).
    virtual void sound(Nanoseconds at, std::uint16_t divisor) = 0;
    // From `at` on, the speaker is silent.
    virtual void silence(Nanoseconds at) = 0;
};

// A host: every role, and what it hears of the run's course.
class Host : public HostDisplay, public RunClock, public KeyInput, public StandardStreams, public ErrorPrompt,
             public Speaker {
public:
    // The random source's start value of this run, told once as the run-time is made, before
    // anything else (for the reports and records that name it).
    virtual void seedChosen(std::uint32_t /*seed*/) {}
    // The poll of `step` returned `key` (not called for "").
    virtual void keyReturned(std::int64_t /*step*/, KeyString /*key*/) {}
    // Step `step` ended at `at`, its waits included.
    virtual void stepEnded(std::int64_t /*step*/, Nanoseconds /*at*/) {}
    // Whether the host had to end the run for a failure of its own (a lost display): the run
    // then ended in order all the same, and the program ends with status 1.
    virtual bool endedInFailure() const { return false; }
    // Puts back what the host changed in the system at start-up (signal handling).
    virtual void restoreSystemState() {}
    // The run ended at `at`; the picture shows the work of `stepsShown` steps (a step cut short
    // after its drawing counts). The last call a host gets.
    virtual void runEnded(Nanoseconds /*at*/, std::int64_t /*stepsShown*/) {}
};

} // namespace trazolin
