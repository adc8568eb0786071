#pragma once
// The headless front end: no window, no sound device and no real waiting. Its clock is virtual:
// a wait ends the moment it begins, at the time it waits for.

#include <chrono>
#include <cstdint>

#include "platform/common/options.hpp"
#include "platform/common/run_outputs.hpp"
#include "platform/common/signals.hpp"
#include "platform/common/standard_streams.hpp"
#include "runtime/host.hpp"

namespace trazolin {

class HeadlessHost final : public Host {
public:
    HeadlessHost(const Options& options, RunOutputs& outputs);

    std::optional<std::string> takeDisplay(const DisplaySurface& surface) override;
    void giveBackDisplay() override;
    Nanoseconds now() override { return now_; }
    void waitUntil(Nanoseconds deadline) override;
    void collectKeys(KeyboardQueue& queue, std::int64_t step) override;
    void keyReturned(std::int64_t step, KeyString key) override;
    bool standardInputIsConsole() override;
    bool standardOutputIsConsole() override;
    int readStandardInput() override;
    void writeStandardOutput(std::string_view text) override;
    // Nothing can answer the error prompt: there is no keyboard.
    bool canAnswerPrompt() override { return false; }
    void waitForPromptKey() override {}
    void sound(Nanoseconds at, std::uint16_t divisor) override { outputs_.sound(at, divisor); }
    void silence(Nanoseconds at) override { outputs_.silence(at); }
    void restoreSystemState() override { signals_.restore(); }
    void runEnded(Nanoseconds at, std::int64_t stepsRun) override;

private:
    void showProgress(std::int64_t step);
    // SIGINT, SIGTERM and SIGHUP end the run as endProgram does, at the next poll.
    void endIfSignalled() const;

    RunOutputs& outputs_;
    const DisplaySurface* surface_ = nullptr;
    Nanoseconds now_ = 0;
    StandardInputReader input_;
    SignalWatch signals_{true};
    // The progress line, shown only on a terminal when the run has a known length.
    std::int64_t stepLimit_ = 0;
    bool progressShown_ = false;
    std::chrono::steady_clock::time_point startedAt_;
    std::chrono::steady_clock::time_point lastProgress_;
};

} // namespace trazolin
