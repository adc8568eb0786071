#include "platform/process/interruptible_wait.hpp"

#include <poll.h>

#include <cerrno>
#include <chrono>

#include "platform/process/signals.hpp"

namespace trazolin {
namespace {

using Clock = std::chrono::steady_clock;

// How often a wait services the screen of the thread that waits.
constexpr int servicingMilliseconds = 10;

thread_local const WaitServicing* servicing = nullptr;

// What is left of `milliseconds` since `start`, for a poll that an interruption cut short.
int left(int milliseconds, Clock::time_point start) {
    if (milliseconds < 0) return -1;
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    return spent >= milliseconds ? 0 : milliseconds - static_cast<int>(spent);
}

// The slice of a wait before the screen is serviced again, if it is to be.
int slice(int remaining) {
    if (servicing == nullptr) return remaining;
    return remaining < 0 || remaining > servicingMilliseconds ? servicingMilliseconds : remaining;
}

} // namespace

WaitServicing::WaitServicing(std::function<void()> service) : service_(std::move(service)), outer_(servicing) {
    servicing = this;
}

WaitServicing::~WaitServicing() { servicing = outer_; }

WaitEnd waitForDescriptor(int descriptor, short events, int milliseconds) {
    const Clock::time_point start = Clock::now();
    for (;;) {
        pollfd waits[2] = {{descriptor, events, 0}, {signalWakeDescriptor(), POLLIN, 0}};
        const int count = descriptor < 0 ? 1 : 2;
        pollfd* first = descriptor < 0 ? &waits[1] : &waits[0];
        const int ready = ::poll(first, static_cast<nfds_t>(count), slice(left(milliseconds, start)));
        if (ready == 0 && servicing != nullptr) servicing->service();
        if (ready < 0 && errno != EINTR) return WaitEnd::ready;  // the call that follows says why
        if (descriptor >= 0 && waits[0].revents != 0) return WaitEnd::ready;
        if (waits[1].revents != 0 || (ready < 0 && signalCame())) return WaitEnd::signalled;
        if (ready == 0 && left(milliseconds, start) == 0) return WaitEnd::timedOut;
    }
}

bool sleepUnlessSignalled(int milliseconds) { return waitForDescriptor(-1, 0, milliseconds) == WaitEnd::signalled; }

} // namespace trazolin
