#pragma once
// One output of the recorder (a key record, the picture, the sound, a video): it learns of the
// run only through these events, in the order they happen, all on the run's clock. A new kind
// of output is one class behind this interface, added to the recorder in one place.

#include <cstdint>

#include "runtime/clock.hpp"
#include "runtime/keyboard.hpp"
#include "runtime/screen.hpp"

namespace trazolin {

class RunOutput {
public:
    virtual ~RunOutput() = default;

    // The run starts from this seed of the random source (told before it starts).
    virtual void seedChosen(std::uint32_t /*seed*/) {}
    // The display was taken at `at`: the run has begun and `surface` is its picture from now on
    // (it stays readable until the output is destroyed). An output that writes straight through
    // (standard output, a FIFO, a device) opens it only now, so a run that cannot start writes
    // nothing.
    virtual void started(const DisplaySurface& /*surface*/, Nanoseconds /*at*/) {}
    // Step `step` (counted from 1) ended at `at`, its waits included: the picture now stands
    // as that step left it. Every speaker change up to `at` has been told.
    virtual void stepEnded(std::int64_t /*step*/, Nanoseconds /*at*/) {}
    // Whether stepEnded does anything: a run whose outputs all say no tells none of them of its
    // steps, which costs a run that records only its keys nothing a step.
    virtual bool hearsSteps() const { return true; }
    // From `at` on the speaker sounds timerHz / divisor Hz (a divisor of 0 counts as 65536, as
    // the timer counts it).
    virtual void speakerSounded(Nanoseconds /*at*/, std::uint16_t /*divisor*/) {}
    // From `at` on the speaker is silent.
    virtual void speakerSilenced(Nanoseconds /*at*/) {}
    // The poll of `step` returned `key` (never "").
    virtual void keyReturned(std::int64_t /*step*/, KeyString /*key*/) {}
    // The run ended at `at`, the picture showing the work of `stepsShown` steps (a step cut
    // short after its drawing counts): complete the output and put it in place. Throws
    // std::runtime_error with a one-line reason when it cannot be completed.
    virtual void runEnded(Nanoseconds /*at*/, std::int64_t /*stepsShown*/) {}

    // Whether it only shows how the run goes (a progress line) rather than being something the
    // run is made for: a run whose every other output failed has nothing left to make.
    virtual bool onlyShowsProgress() const { return false; }
};

} // namespace trazolin
