/*
 * Draws a status line on standard error, passing two gates: a step count that spares clock reads,
 * then a minimum time between redraws.
 */
#include "platform/outputs/progress_line.hpp"

#include <cstdio>
#include <string>

namespace trazolin {
namespace {

constexpr auto redrawInterval = std::chrono::milliseconds(250);
// The clock is looked at only every this many steps: a step is far shorter than a look.
constexpr std::int64_t stepsBetweenLooks = 0x10000;
constexpr std::int64_t recordedStepsBetweenLooks = 0x40;

} // namespace

// The members' declaration order matters: frames_ is set before stepsBetweenLooks_ tests it, and
// startedAt_ before lastShown_ copies it, so nothing is drawn in the first 250 ms.
ProgressLine::ProgressLine(std::int64_t stepLimit, std::function<std::int64_t()> frames)
    : stepLimit_(stepLimit),
      frames_(std::move(frames)),
      stepsBetweenLooks_(frames_ ? recordedStepsBetweenLooks : stepsBetweenLooks),
      startedAt_(std::chrono::steady_clock::now()), lastShown_(startedAt_) {}

void ProgressLine::stepEnded(std::int64_t step, Nanoseconds) {
    if (step % stepsBetweenLooks_ == 0) show(step);
}

void ProgressLine::runEnded(Nanoseconds, std::int64_t) {
    // A run too short to have drawn anything leaves the terminal untouched.
    if (shown_) std::fputs("\r\033[K", stderr);
}

void ProgressLine::show(std::int64_t step) {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastShown_ < redrawInterval) return;
    lastShown_ = now;
    const double seconds = std::chrono::duration<double>(now - startedAt_).count();
    // The average since the start, not the current speed: 250000 steps in 5 s give 50000 steps/s,
    // and a limit of 1000000 then leaves 15 s.
    const double rate = seconds > 0 ? static_cast<double>(step) / seconds : 0;
    std::string line = std::to_string(step);
    if (stepLimit_ != 0) line += " of " + std::to_string(stepLimit_);
    line += " steps";
    if (frames_) line += ", " + std::to_string(frames_()) + " frames";
    char figures[64];
    std::snprintf(figures, sizeof figures, ", %.0f steps/s", rate);
    line += figures;
    if (stepLimit_ != 0) {
        const double left = rate > 0 ? static_cast<double>(stepLimit_ - step) / rate : 0;
        std::snprintf(figures, sizeof figures, ", %.0f s left", left);
        line += figures;
    }
    // Erasing first keeps a shorter line from leaving the tail of a longer one.
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    std::fflush(stderr);
    shown_ = true;
}

} // namespace trazolin
