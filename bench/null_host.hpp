#pragma once
// A host that does nothing and takes no time, so that a benchmark measures the core alone.

#include "runtime/host.hpp"

namespace trazolin::bench {

class NullHost final : public Host {
public:
    std::optional<std::string> takeDisplay(const DisplaySurface&) override { return std::nullopt; }
    void giveBackDisplay() override {}
    Nanoseconds now() override { return clock_; }
    void waitUntil(Nanoseconds deadline) override { clock_ = deadline > clock_ ? deadline : clock_; }
    void collectKeys(KeyboardQueue&, std::int64_t) override {}
    bool standardInputIsConsole() override { return true; }
    bool standardOutputIsConsole() override { return true; }
    int readStandardInput() override { return -1; }
    void writeStandardOutput(std::string_view) override {}
    bool canAnswerPrompt() override { return false; }
    void waitForPromptKey() override {}
    void sound(Nanoseconds, std::uint16_t) override {}
    void silence(Nanoseconds) override {}

private:
    Nanoseconds clock_ = 0;
};

} // namespace trazolin::bench
