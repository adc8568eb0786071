/*
 * Passes a run's calls on to the wrapped host and, through tell, repeats its events to the
 * outputs. Nothing goes through tell until takeDisplay has succeeded. An output that throws is
 * dropped while the run goes on; if that leaves nothing worth running for, a flag is set, and the
 * next poll for keys or read of standard input ends the run. At the end the outputs complete
 * first, then the host's system state is restored if that was asked for, and the host hears of the
 * end last.
 */
#include "platform/recording/recorder.hpp"

#include <algorithm>
#include <cstdio>

#include "runtime/termination.hpp"

namespace trazolin {

// givenUp_ takes its size from the member outputs_, since the parameter has been moved from by
// then; outputs_ must therefore stay declared before it.
Recorder::Recorder(Host& host, std::optional<KeyScript> keys, std::vector<std::unique_ptr<RunOutput>> outputs,
                   IfEveryOutputFails ifAllFail)
    : host_(host), outputs_(std::move(outputs)), givenUp_(outputs_.size(), false), ifAllFail_(ifAllFail) {
    for (const auto& output : outputs_) outputsHearSteps_ = outputsHearSteps_ || output->hearsSteps();
    if (keys) {
        scriptSeed_ = keys->seed;
        keys_.emplace(std::move(*keys));
    }
}

Recorder::~Recorder() = default;

template <typename Event>
void Recorder::tell(Event&& event) {
    // A run whose display was refused stops here even at runEnded, so no output completes a record
    // it never started.
    if (!started_) return;
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
        if (givenUp_[i]) continue;
        try {
            event(*outputs_[i]);
        } catch (const std::exception& error) {
            // Destroying it drops what it staged; the other outputs still complete.
            givenUp_[i] = true;
            outputs_[i].reset();
            report(error);
            if (ifAllFail_ == IfEveryOutputFails::endTheRun) {
                // Dropped outputs are null and a progress line does not count: with a failed file
                // and a working progress line, nothing is left.
                nothingLeft_ = std::find_if(outputs_.begin(), outputs_.end(), [](const auto& output) {
                                   return output && !output->onlyShowsProgress();
                               }) == outputs_.end();
            }
        }
    }
}

void Recorder::endIfNothingLeft() {
    if (nothingLeft_) {
        // Cleared first, so that a later poll does not ask for the end again.
        nothingLeft_ = false;
        endProgram();
    }
}

void Recorder::report(const std::exception& error) {
    std::fprintf(stderr, "trazolin: %s\n", error.what());
    failed_ = true;
}

void Recorder::seedChosen(std::uint32_t seed) {
    host_.seedChosen(seed);
    // Before the run starts, so told whatever started says.
    for (const auto& output : outputs_) output->seedChosen(seed);
}

std::optional<std::string> Recorder::takeDisplay(const DisplaySurface& surface) {
    auto refusal = host_.takeDisplay(surface);
    if (refusal) return refusal;
    // Only a run that has begun writes anything, so a run that cannot start leaves every file
    // as it was.
    started_ = true;
    const Nanoseconds at = host_.now();
    tell([&](RunOutput& output) { output.started(surface, at); });
    startedAt_ = at;
    return std::nullopt;
}

Nanoseconds Recorder::now() {
    // If the outputs were told 5 ms and took 40 ms to start, the next call still answers 5 ms, and
    // the one after it reads the real clock.
    if (startedAt_) {
        const Nanoseconds at = *startedAt_;
        startedAt_.reset();
        return at;
    }
    return host_.now();
}

// Without a key script a poll passes straight to the host, and without outputs that hear them
// a step's end does: they come at every step, and the calls that do more are apart.
void Recorder::collectKeys(KeyboardQueue& queue, std::int64_t step) {
    endIfNothingLeft();
    if (keys_) {
        collectAndFeedKeys(queue, step);
        return;
    }
    host_.collectKeys(queue, step);
}

void Recorder::collectAndFeedKeys(KeyboardQueue& queue, std::int64_t step) {
    host_.collectKeys(queue, step);
    keys_->feed(queue, step);
}

bool Recorder::waitForStandardInput(Nanoseconds until) {
    endIfNothingLeft();
    return host_.waitForStandardInput(until);
}

int Recorder::readStandardInput() {
    endIfNothingLeft();
    return host_.readStandardInput();
}

void Recorder::keyReturned(std::int64_t step, KeyString key) {
    host_.keyReturned(step, key);
    tell([&](RunOutput& output) { output.keyReturned(step, key); });
}

void Recorder::stepEnded(std::int64_t step, Nanoseconds at) {
    if (outputsHearSteps_) {
        tellStepEnded(step, at);
        return;
    }
    host_.stepEnded(step, at);
}

void Recorder::tellStepEnded(std::int64_t step, Nanoseconds at) {
    host_.stepEnded(step, at);
    tell([&](RunOutput& output) { output.stepEnded(step, at); });
}

void Recorder::sound(Nanoseconds at, std::uint16_t divisor) {
    host_.sound(at, divisor);
    tell([&](RunOutput& output) { output.speakerSounded(at, divisor); });
}

void Recorder::silence(Nanoseconds at) {
    host_.silence(at);
    tell([&](RunOutput& output) { output.speakerSilenced(at); });
}

void Recorder::runEnded(Nanoseconds at, std::int64_t stepsShown) {
    // The host's runEnded may hold the last picture for long, so the outputs are completed before
    // it.
    tell([&](RunOutput& output) { output.runEnded(at, stepsShown); });
    if (restoreWhenComplete_) host_.restoreSystemState();
    host_.runEnded(at, stepsShown);
}

} // namespace trazolin
