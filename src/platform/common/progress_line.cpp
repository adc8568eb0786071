/*
 * Estimates the speed and the remaining time of a run from its step count and a steady clock, and
 * redraws one terminal line with them. Each finished step passes two filters, a cheap one on the
 * step number and then one on the time since the last redraw.
 */
#include "platform/common/progress_line.hpp"

#include <cstdio>

namespace trazolin {
namespace {

constexpr auto redrawInterval = std::chrono::milliseconds(250);
// The clock is looked at only every this many steps: a step is far shorter than a look.
constexpr std::int64_t stepsBetweenLooks = 0x10000;

} // namespace

// lastShown_ starts at the start time, so a run shorter than the redraw interval shows nothing.
ProgressLine::ProgressLine(std::int64_t stepLimit)
    : stepLimit_(stepLimit), startedAt_(std::chrono::steady_clock::now()), lastShown_(startedAt_) {}

void ProgressLine::stepEnded(std::int64_t step, Nanoseconds) {
    if (step % stepsBetweenLooks == 0) show(step);
}

void ProgressLine::runEnded(Nanoseconds, std::int64_t) {
    if (shown_) std::fputs("\r\033[K", stderr);
}

void ProgressLine::show(std::int64_t step) {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastShown_ < redrawInterval) return;
    lastShown_ = now;
    const double seconds = std::chrono::duration<double>(now - startedAt_).count();
    const double rate = seconds > 0 ? static_cast<double>(step) / seconds : 0;
    // With 655,360 of 1,310,720 steps done in 2 s, the rate is 327,680 steps/s and 2 s are left.
    const double left = rate > 0 ? static_cast<double>(stepLimit_ - step) / rate : 0;
    std::fprintf(stderr, "\r\033[K%lld of %lld steps, %.0f steps/s, %.0f s left",
                 static_cast<long long>(step), static_cast<long long>(stepLimit_), rate, left);
    std::fflush(stderr);
    shown_ = true;
}

} // namespace trazolin
