#pragma once
// Waits that an ending signal (SIGINT, SIGTERM, SIGHUP, once a SignalWatch is in place) cuts
// short on whichever thread the kernel delivered it: each polls the signals' wake descriptor
// beside what it waits for.

#include <functional>

namespace trazolin {

enum class WaitEnd { ready, signalled, timedOut };

// While it stands, the waits below made on the thread that made it call `service` every few
// milliseconds: a live screen stays serviced and its picture keeps showing while an output waits
// for its reader. `service` must not throw.
class WaitServicing {
public:
    explicit WaitServicing(std::function<void()> service);
    ~WaitServicing();
    WaitServicing(const WaitServicing&) = delete;
    WaitServicing& operator=(const WaitServicing&) = delete;
    void service() const { service_(); }

private:
    std::function<void()> service_;
    const WaitServicing* outer_;
};

// Waits until `descriptor` shows `events` (or an error or hang-up, which the next read or write
// reports), a signal comes, or `milliseconds` pass (-1: no limit). Readiness wins over a signal
// that came before, so that what can still be done is done.
WaitEnd waitForDescriptor(int descriptor, short events, int milliseconds);

// Sleeps `milliseconds` unless a signal comes first; gives whether one came.
bool sleepUnlessSignalled(int milliseconds);

} // namespace trazolin
