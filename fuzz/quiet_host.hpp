#pragma once
// A host for fuzzing whole runs: a virtual clock that each wait jumps forward, keys pressed
// over ranges of steps, and nothing recorded, so that memory stays flat however long the run.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/host.hpp"

namespace trazolin::fuzz {

// A key typed before each poll from step `first` to step `last`.
struct Press {
    std::int64_t first = 0;
    std::int64_t last = 0;
    KeyString key;
};

class QuietHost : public Host {
public:
    // `presses` in the order of their first steps.
    explicit QuietHost(std::vector<Press> presses) : presses_(std::move(presses)) {}

    // The key the latest poll returned and its step.
    std::int64_t lastReturnedStep = 0;
    KeyString lastReturned;

    std::optional<std::string> takeDisplay(const DisplaySurface&) override { return std::nullopt; }
    void giveBackDisplay() override {}

    Nanoseconds now() override { return clock_; }
    void waitUntil(Nanoseconds deadline) override {
        if (deadline > clock_) clock_ = deadline;
    }

    // Polls come once a step, in order, so presses wholly behind `step` are never looked at again.
    void collectKeys(KeyboardQueue& queue, std::int64_t step) override {
        while (done_ < presses_.size() && presses_[done_].last < step) ++done_;
        for (std::size_t i = done_; i < presses_.size() && presses_[i].first <= step; ++i) {
            if (step <= presses_[i].last) queue.push(presses_[i].key);
        }
    }
    void keyReturned(std::int64_t step, KeyString key) override {
        lastReturnedStep = step;
        lastReturned = key;
    }

    bool standardInputIsConsole() override { return true; }
    bool standardOutputIsConsole() override { return true; }
    int readStandardInput() override { return -1; }
    void writeStandardOutput(std::string_view) override {}
    bool canAnswerPrompt() override { return false; }
    void waitForPromptKey() override {}

    void sound(Nanoseconds, std::uint16_t) override {}
    void silence(Nanoseconds) override {}

private:
    std::vector<Press> presses_;
    std::size_t done_ = 0;
    Nanoseconds clock_ = 0;
};

} // namespace trazolin::fuzz
