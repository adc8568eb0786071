#pragma once
// The one interface through which the run-time reaches the world: the display, the clock, the
// keyboard, the standard streams and the speaker. Each front end is a host of it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/clock.hpp"
#include "runtime/keyboard.hpp"
#include "runtime/screen.hpp"
#include "runtime/tones.hpp"

namespace trazolin {

class Host : public Speaker {
public:
    // Display. takeDisplay shows `surface` from now on (the host reads it whenever it shows a
    // frame) and gives the reason when there is no display that can show it.
    virtual std::optional<std::string> takeDisplay(const DisplaySurface& surface) = 0;
    // Puts the display back as it was found at start-up.
    virtual void giveBackDisplay() = 0;

    // Time since start-up. waitUntil returns at `deadline` or later; while it waits the window
    // stays serviced, keys are queued and the picture keeps showing.
    virtual Nanoseconds now() = 0;
    virtual void waitUntil(Nanoseconds deadline) = 0;

    // Before the poll of `step`: move what was typed (and any key string due at this step) into
    // the keyboard queue.
    virtual void collectKeys(KeyboardQueue& queue, std::int64_t step) = 0;
    // A poll of `step` returned `key` (not called for "").
    virtual void keyReturned(std::int64_t /*step*/, KeyString /*key*/) {}

    // Standard streams, as found at start-up.
    virtual bool standardInputIsConsole() = 0;
    virtual bool standardOutputIsConsole() = 0;
    // The next byte of a redirected standard input, or -1 at its end.
    virtual int readStandardInput() = 0;
    // Bytes for standard output, written through at once.
    virtual void writeStandardOutput(std::string_view text) = 0;

    // The error prompt: whether a key can answer it at all, and the wait for that key (a brief
    // pause, every key typed so far thrown away, then one key press).
    virtual bool canAnswerPrompt() = 0;
    virtual void waitForPromptKey() = 0;

    // Puts back what the host changed in the system at start-up (break handling).
    virtual void restoreSystemState() {}
    // The run ended at `at` after `stepsRun` steps: finish what records the run.
    virtual void runEnded(Nanoseconds /*at*/, std::int64_t /*stepsRun*/) {}
};

} // namespace trazolin
