#pragma once
// The process signals of a run. SIGTERM and SIGHUP ask the run to end at once; SIGINT
// (Ctrl+C in the terminal) types the key of code 3, or ends at once when nothing reads the
// keyboard; SIGPIPE is ignored. The handlers only note what came: the main thread acts on it,
// and every wait ends within moments of the signal.
// Once the run has ended in order, the process ends by the signal that came (see
// endBySignalThatCame), so that a shell sees it was interrupted and a loop of runs stops.

#include <csignal>

namespace trazolin {

class SignalWatch {
public:
    // Installs the handlers; `interruptEnds` makes SIGINT end the run like SIGTERM.
    // `terminationIsTheEnd` makes SIGTERM the normal end, after which the process exits with
    // status 0: so a screen saver ends the program it runs.
    explicit SignalWatch(bool interruptEnds, bool terminationIsTheEnd = false);
    ~SignalWatch() { restore(); }
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // Puts the handlers found at start-up back; harmless twice.
    void restore();

    // Whether an ending signal has come.
    bool endRequested() const;
    // Interrupts that came since the last call, each one a key of code 3 to type.
    int takeInterrupts();

private:
    struct sigaction oldTerminate_ {};
    struct sigaction oldHangUp_ {};
    struct sigaction oldInterrupt_ {};
    struct sigaction oldPipe_ {};
    bool installed_ = false;
};

// A descriptor that turns readable once SIGINT, SIGTERM or SIGHUP came under a watch, and stays
// so (-1 before the first watch): a wait polls it beside what it waits for. SIGINT counts even
// where it types a key, since that key ends the run too.
int signalWakeDescriptor();
// Whether one of those signals came under the current watch.
bool signalCame();

// After the run's orderly end: when an ending signal (or an interrupt typed as a key) came, ends
// the process by that signal with its default action; returns only when none came.
void endBySignalThatCame();

} // namespace trazolin
