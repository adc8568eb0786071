#pragma once
// The quiet host of long runs, with keys pressed over ranges of steps: nothing is recorded, so
// memory stays flat however long the run.

#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/quiet_host.hpp"

namespace trazolin::fuzz {

// A key typed before each poll from step `first` to step `last`.
struct Press {
    std::int64_t first = 0;
    std::int64_t last = 0;
    KeyString key;
};

class PressedKeysHost : public QuietHost {
public:
    // `presses` in the order of their first steps.
    explicit PressedKeysHost(std::vector<Press> presses) : presses_(std::move(presses)) {}

    // The key the latest poll returned and its step.
    std::int64_t lastReturnedStep = 0;
    KeyString lastReturned;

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

private:
    std::vector<Press> presses_;
    std::size_t done_ = 0;
};

} // namespace trazolin::fuzz
