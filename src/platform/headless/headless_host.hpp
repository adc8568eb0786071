#pragma once
// The headless front end: no window, no sound device and no real waiting. Its clock is virtual:
// a wait ends the moment it begins, at the time it waits for.

#include "platform/process/signals.hpp"
#include "platform/process/standard_streams.hpp"
#include "runtime/host.hpp"

namespace trazolin {

class HeadlessHost final : public Host {
public:
    std::optional<std::string> takeDisplay(const DisplaySurface&) override { return std::nullopt; }
    void giveBackDisplay() override {}
    Nanoseconds now() override { return now_; }
    void waitUntil(Nanoseconds deadline) override;
    void collectKeys(KeyboardQueue&, std::int64_t) override { endIfSignalled(); }
    bool standardInputIsConsole() override { return trazolin::standardInputIsConsole(); }
    bool standardOutputIsConsole() override { return trazolin::standardOutputIsConsole(); }
    int readStandardInput() override;
    void writeStandardOutput(std::string_view text) override { writeStandardOutputBytes(text); }
    // Nothing can answer the error prompt: there is no keyboard.
    bool canAnswerPrompt() override { return false; }
    void waitForPromptKey() override {}
    void sound(Nanoseconds, std::uint16_t) override {}
    void silence(Nanoseconds) override {}
    void restoreSystemState() override { signals_.restore(); }

private:
    // SIGINT, SIGTERM and SIGHUP end the run as endProgram does, at the next poll.
    void endIfSignalled() const;

    Nanoseconds now_ = 0;
    StandardInputReader input_;
    SignalWatch signals_{true};
};

} // namespace trazolin
