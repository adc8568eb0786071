// Outputs that make the run wait, tried on the real binary as root and as an unprivileged user:
// a FIFO without a reader, a reader that stops reading, a device that takes nothing. No wait
// outlasts SIGINT, SIGTERM or SIGHUP: the run ends in order with what it can keep, and then by
// that signal. A headless run whose every output failed has nothing left to make and ends.

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "output_user_fixture.hpp"
#include "png_reader.hpp"
#include "process_runner.hpp"
#include "scratch_folder.hpp"

namespace trazolin {
namespace {

using test::MeasuredResult;
using test::ProcessSpec;
using test::readFile;

// A hang fails its test in this time rather than the suite's.
constexpr int hangTimeoutSeconds = 20;

class OutputWaits : public test::AsEachUser {
protected:
    std::string makeFifo(const std::string& name) const {
        const std::string fifo = path(name);
        EXPECT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
        ::chmod(fifo.c_str(), 0666);
        return fifo;
    }
};

TEST_P(OutputWaits, AFifoWithoutAReaderWaitsOnlyUntilASignal) {
    const std::string fifo = makeFifo("fifo");
    ProcessSpec s = spec({"--steps", "40", "--png", fifo});
    s.timeoutSeconds = hangTimeoutSeconds;
    s.whileInputOpen = [](int pid) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(pid, SIGTERM);
    };
    const MeasuredResult result = test::runMeasured(s);
    EXPECT_EQ(result.signal, SIGTERM) << strsignal(result.signal);
    EXPECT_EQ(result.standardError,
              "trazolin: --png " + fifo + ": cannot write it: a signal came before anything opened it for reading\n");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"fifo"});
}

TEST_P(OutputWaits, AFifoWhoseReaderComesLateGetsTheWholeFile) {
    const std::string fifo = makeFifo("fifo");
    ProcessSpec s = spec({"--steps", "40", "--png", fifo});
    int reader = -1;
    s.whileInputOpen = [&](int) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    };
    const MeasuredResult result = test::runMeasured(s);
    ASSERT_GE(reader, 0);
    std::string received;
    char buffer[4096];
    for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;) received.append(buffer, got);
    ::close(reader);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(received, pictureOf({"--steps", "40"}));
}

// The reader holds the FIFO open and takes nothing, as `--wav - | sleep 100` does: once the pipe
// is full, each of the ending signals ends the wait, and the picture beside it is still written.
// A recording's encoder writes on a thread of its own while the steps wait for the encoder: the
// signal ends both waits.
TEST_P(OutputWaits, AReaderThatTakesNothingHoldsTheRunOnlyUntilASignal) {
    struct Stalled {
        const char* option;
        const char* name;
    };
    for (const Stalled stalled : {Stalled{"--wav", "stalled"}, Stalled{"--record", "stalled.mkv"}}) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            const std::string what = std::string(stalled.option) + ", " + strsignal(signal);
            const std::string fifo = makeFifo(stalled.name);
            const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0);
            // No end but the signal.
            ProcessSpec s = spec({stalled.option, fifo, "--png", path("kept.png")});
            s.timeoutSeconds = hangTimeoutSeconds;
            bool filled = false;
            s.whileInputOpen = [&](int pid) {
                // Full once what it holds stops growing (partly filled pages count as full ones).
                int last = 0;
                for (int tries = 0; tries < 100 && !filled; ++tries) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    int held = 0;
                    filled = ::ioctl(reader, FIONREAD, &held) == 0 && held > 0 && held == last;
                    last = held;
                }
                ::kill(pid, signal);
            };
            const MeasuredResult result = test::runMeasured(s);
            ::close(reader);
            EXPECT_TRUE(filled) << what;
            EXPECT_EQ(result.signal, signal) << what << ", not " << strsignal(result.signal);
            EXPECT_EQ(result.standardError, "trazolin: " + std::string(stalled.option) + " " + fifo +
                                                ": cannot write it: a signal came while its reader was taking nothing\n")
                << what;
            EXPECT_NO_THROW(readIndexedPng(path("kept.png"))) << what;
            std::filesystem::remove(fifo);
            std::filesystem::remove(path("kept.png"));
        }
    }
}

// A full disk, as a device of the test's own that refuses every byte (/dev/full's numbers):
// without --steps the run would go on for ever with nothing to make.
TEST_P(OutputWaits, AHeadlessRunWhoseEveryOutputFailedEndsAtOnce) {
    const std::string full = path("full");
    ASSERT_EQ(::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    ::chmod(full.c_str(), 0666);
    ProcessSpec s = spec({"--wav", full});
    s.timeoutSeconds = hangTimeoutSeconds;
    const MeasuredResult result = test::runMeasured(s);
    EXPECT_EQ(result.signal, 0) << strsignal(result.signal);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError, "trazolin: --wav " + full + ": cannot write it: " + std::strerror(ENOSPC) + "\n");
}

INSTANTIATE_TEST_SUITE_P(AsEachUser, OutputWaits, testing::Values(test::User::root, test::User::nobody),
                         test::userName);

} // namespace
} // namespace trazolin
