#include "platform/process/signals.hpp"

#include <atomic>
#include <cstdio>

namespace trazolin {
namespace {

// Lock-free atomics are safe to touch from a handler.
std::atomic<bool> endSignalled{false};
std::atomic<int> interruptsSignalled{0};
std::atomic<bool> interruptEndsRun{false};
std::atomic<bool> terminationEndsNormally{false};
// The first signal that came, which the process ends by in the end.
std::atomic<int> firstSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void remember(int signal) {
    int none = 0;
    firstSignal.compare_exchange_strong(none, signal);
}

extern "C" void noteEndSignal(int signal) {
    if (signal != SIGTERM || !terminationEndsNormally.load()) remember(signal);
    endSignalled.store(true);
}

extern "C" void noteInterrupt(int signal) {
    remember(signal);
    if (interruptEndsRun.load()) {
        endSignalled.store(true);
    } else {
        interruptsSignalled.fetch_add(1);
    }
}

void install(int signal, void (*handler)(int), struct sigaction& old) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Interrupted reads and writes resume; sleeps and polls still return early, so the main
    // thread sees the signal at once.
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, &old);
}

} // namespace

SignalWatch::SignalWatch(bool interruptEnds, bool terminationIsTheEnd) {
    endSignalled.store(false);
    interruptsSignalled.store(0);
    firstSignal.store(0);
    interruptEndsRun.store(interruptEnds);
    terminationEndsNormally.store(terminationIsTheEnd);
    install(SIGTERM, noteEndSignal, oldTerminate_);
    install(SIGHUP, noteEndSignal, oldHangUp_);
    install(SIGINT, noteInterrupt, oldInterrupt_);
    install(SIGPIPE, SIG_IGN, oldPipe_);
    installed_ = true;
}

void SignalWatch::restore() {
    if (!installed_) return;
    sigaction(SIGTERM, &oldTerminate_, nullptr);
    sigaction(SIGHUP, &oldHangUp_, nullptr);
    sigaction(SIGINT, &oldInterrupt_, nullptr);
    sigaction(SIGPIPE, &oldPipe_, nullptr);
    installed_ = false;
}

bool SignalWatch::endRequested() const { return endSignalled.load(); }

int SignalWatch::takeInterrupts() { return interruptsSignalled.exchange(0); }

void endBySignalThatCame() {
    const int signal = firstSignal.load();
    if (signal == 0) return;
    std::fflush(nullptr);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
}

} // namespace trazolin
