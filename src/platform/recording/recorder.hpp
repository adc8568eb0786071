#pragma once
// Records and replays a run for any host. It wraps the host the run was given and passes every
// call through, adding what records or replays the run: the scripted keys of a key script join
// the keyboard queue after what was typed, and every output (--record-keys, --png, --wav, a
// video, the progress line) learns of the run through the RunOutput events. No host knows of
// files; makeRecorder (recorder_for_options.hpp) makes the one a command line asks for.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/keys/key_script.hpp"
#include "platform/recording/run_output.hpp"
#include "runtime/host.hpp"

namespace trazolin {

class Recorder final : public Host {
public:
    // What a run does once every output it was made for has failed (a full disk): one that
    // nothing else is for ends at its next poll, one that someone watches goes on.
    enum class IfEveryOutputFails { goOn, endTheRun };

    // `keys` join the keyboard queue at their steps; `outputs` hear the run's events, in order.
    Recorder(Host& host, std::optional<KeyScript> keys, std::vector<std::unique_ptr<RunOutput>> outputs,
             IfEveryOutputFails ifAllFail = IfEveryOutputFails::goOn);
    ~Recorder() override;

    // The start value of a `seed N` line of the --keys script, if it has one.
    std::optional<std::uint32_t> scriptSeed() const { return scriptSeed_; }

    void seedChosen(std::uint32_t seed) override;
    std::optional<std::string> takeDisplay(const DisplaySurface& surface) override;
    void giveBackDisplay() override { host_.giveBackDisplay(); }
    Nanoseconds now() override;
    void waitUntil(Nanoseconds deadline) override { host_.waitUntil(deadline); }
    void collectKeys(KeyboardQueue& queue, std::int64_t step) override;
    void keyReturned(std::int64_t step, KeyString key) override;
    void stepEnded(std::int64_t step, Nanoseconds at) override;
    bool standardInputIsConsole() override { return host_.standardInputIsConsole(); }
    bool standardOutputIsConsole() override { return host_.standardOutputIsConsole(); }
    bool waitForStandardInput(Nanoseconds until) override;
    int readStandardInput() override;
    void writeStandardOutput(std::string_view text) override { host_.writeStandardOutput(text); }
    bool canAnswerPrompt() override { return host_.canAnswerPrompt(); }
    void waitForPromptKey() override { host_.waitForPromptKey(); }
    void sound(Nanoseconds at, std::uint16_t divisor) override;
    void silence(Nanoseconds at) override;
    // Also when an output could not be completed (its message went to standard error).
    bool endedInFailure() const override { return failed_ || host_.endedInFailure(); }
    // Put off until the outputs are complete, so that a signal still ends a wait of theirs in
    // order.
    void restoreSystemState() override { restoreWhenComplete_ = true; }
    void runEnded(Nanoseconds at, std::int64_t stepsShown) override;

private:
    // Tells every output still working of an event; one that fails is reported and given up.
    template <typename Event>
    void tell(Event&& event);
    void report(const std::exception& error);
    // Ends the run when nothing is left that it was for.
    void endIfNothingLeft();
    [[gnu::noinline]] void collectAndFeedKeys(KeyboardQueue& queue, std::int64_t step);
    [[gnu::noinline]] void tellStepEnded(std::int64_t step, Nanoseconds at);

    Host& host_;
    std::optional<ScriptedKeyFeeder> keys_;
    std::vector<std::unique_ptr<RunOutput>> outputs_;
    std::vector<bool> givenUp_;
    bool outputsHearSteps_ = false;
    std::optional<std::uint32_t> scriptSeed_;
    bool started_ = false;
    // When the outputs were told the run started: the run's next look at the clock (the pace's
    // start) reads the same instant, so that steps and a recording's frames count from one origin.
    std::optional<Nanoseconds> startedAt_;
    bool failed_ = false;
    const IfEveryOutputFails ifAllFail_;
    bool nothingLeft_ = false;
    bool restoreWhenComplete_ = false;
};

} // namespace trazolin
