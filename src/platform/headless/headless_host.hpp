#pragma once
// The headless front end: the quiet host's virtual clock, on which a wait ends the moment it
// begins, at the time it waits for, and no window and no sound device; but the process's
// signals end the run, and redirected standard input and standard output are the real ones.

#include "platform/process/signals.hpp"
#include "platform/process/standard_streams.hpp"
#include "runtime/quiet_host.hpp"

namespace trazolin {

class HeadlessHost final : public QuietHost {
public:
    void collectKeys(KeyboardQueue&, std::int64_t) override { endIfSignalled(); }
    bool standardInputIsConsole() override { return trazolin::standardInputIsConsole(); }
    bool standardOutputIsConsole() override { return trazolin::standardOutputIsConsole(); }
    int readStandardInput() override;
    void writeStandardOutput(std::string_view text) override { writeStandardOutputBytes(text); }
    void restoreSystemState() override { signals_.restore(); }

private:
    // SIGINT, SIGTERM and SIGHUP end the run as endProgram does, at the next poll.
    void endIfSignalled() const;

    StandardInputReader input_;
    SignalWatch signals_{true};
};

} // namespace trazolin
