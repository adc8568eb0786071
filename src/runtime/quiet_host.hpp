#pragma once
// A host that records nothing and allocates nothing: a virtual clock that each wait jumps
// forward, no keys, and every output thrown away. For runs that only their pictures are wanted
// from (a recording's replay) and for long runs in tests, benchmarks and fuzzing, where memory
// must stay flat; derive to hand out keys.

#include <optional>
#include <string>
#include <string_view>

#include "runtime/host.hpp"

namespace trazolin {

class QuietHost : public Host {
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

} // namespace trazolin
