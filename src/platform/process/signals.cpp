#include "platform/process/signals.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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
// Turns readable once any of the signals came and stays so: a wait on any thread polls it beside
// what it waits for, so that the signal ends the wait wherever the kernel delivered it.
int wakePipe[2] = {-1, -1};

void remember(int signal) {
    int none = 0;
    firstSignal.compare_exchange_strong(none, signal);
}

void wakeWaits() {
    const int saved = errno;
    if (wakePipe[1] >= 0) {
        [[maybe_unused]] const ssize_t ignored = ::write(wakePipe[1], "!", 1);
    }
    errno = saved;
}

// Made once for the process; a new watch starts it empty again.
void emptyWakePipe() {
    if (wakePipe[0] < 0 && ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    char bytes[64];
    while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
}

extern "C" void noteEndSignal(int signal) {
    if (signal != SIGTERM || !terminationEndsNormally.load()) remember(signal);
    endSignalled.store(true);
    wakeWaits();
}

extern "C" void noteInterrupt(int signal) {
    remember(signal);
    if (interruptEndsRun.load()) {
        endSignalled.store(true);
    } else {
        interruptsSignalled.fetch_add(1);
    }
    wakeWaits();
}

void install(int signal, void (*handler)(int), struct sigaction& old) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking call that the signal interrupts returns, so that no wait
    // outlasts it (the wake pipe ends the waits of the threads it did not interrupt).
    action.sa_flags = 0;
    sigaction(signal, &action, &old);
}

} // namespace

SignalWatch::SignalWatch(bool interruptEnds, bool terminationIsTheEnd) {
    endSignalled.store(false);
    interruptsSignalled.store(0);
    firstSignal.store(0);
    interruptEndsRun.store(interruptEnds);
    terminationEndsNormally.store(terminationIsTheEnd);
    emptyWakePipe();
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

int signalWakeDescriptor() { return wakePipe[0]; }

bool signalCame() {
    pollfd ready{wakePipe[0], POLLIN, 0};
    return wakePipe[0] >= 0 && ::poll(&ready, 1, 0) > 0;
}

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
