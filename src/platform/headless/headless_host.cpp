#include "platform/headless/headless_host.hpp"

#include <cstdio>

#include "runtime/termination.hpp"

namespace trazolin {

HeadlessHost::HeadlessHost(const Options& options, RunOutputs& outputs)
    : outputs_(outputs),
      stepLimit_(standardErrorIsTerminal() ? options.steps : 0),
      startedAt_(std::chrono::steady_clock::now()),
      lastProgress_(startedAt_) {}

std::optional<std::string> HeadlessHost::takeDisplay(const DisplaySurface& surface) {
    surface_ = &surface;
    return std::nullopt;
}

void HeadlessHost::giveBackDisplay() {
    if (surface_ != nullptr) outputs_.surfaceAtEnd(*surface_);
    surface_ = nullptr;
}

void HeadlessHost::waitUntil(Nanoseconds deadline) {
    if (deadline > now_) now_ = deadline;
}

void HeadlessHost::collectKeys(KeyboardQueue& queue, std::int64_t step) {
    endIfSignalled();
    outputs_.feedKeys(queue, step);
    if ((step & 0x3FF) == 0) outputs_.timePassed(now_);
    if (stepLimit_ != 0 && (step & 0xFFFF) == 0) showProgress(step);
}

int HeadlessHost::readStandardInput() {
    // A slow pipe is waited for in slices, so that a signal still ends the run.
    while (!input_.ready()) {
        endIfSignalled();
        input_.waitReady(100);
    }
    endIfSignalled();
    return input_.next();
}

void HeadlessHost::endIfSignalled() const {
    if (signals_.endRequested()) endProgram();
}

void HeadlessHost::keyReturned(std::int64_t step, KeyString key) { outputs_.keyReturned(step, key); }

bool HeadlessHost::standardInputIsConsole() { return trazolin::standardInputIsConsole(); }

bool HeadlessHost::standardOutputIsConsole() { return trazolin::standardOutputIsConsole(); }

void HeadlessHost::writeStandardOutput(std::string_view text) { writeStandardOutputBytes(text); }

void HeadlessHost::runEnded(Nanoseconds at, std::int64_t stepsRun) {
    if (progressShown_) std::fputs("\r\033[K", stderr);
    outputs_.runEnded(at, stepsRun);
}

void HeadlessHost::showProgress(std::int64_t step) {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastProgress_ < std::chrono::milliseconds(250)) return;
    lastProgress_ = now;
    const double seconds = std::chrono::duration<double>(now - startedAt_).count();
    const double rate = seconds > 0 ? static_cast<double>(step) / seconds : 0;
    const double left = rate > 0 ? static_cast<double>(stepLimit_ - step) / rate : 0;
    std::fprintf(stderr, "\r\033[K%lld of %lld steps, %.0f steps/s, %.0f s left",
                 static_cast<long long>(step), static_cast<long long>(stepLimit_), rate, left);
    std::fflush(stderr);
    progressShown_ = true;
}

} // namespace trazolin
