// The real program run headless: its command line, its key sources and its exits.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "process_runner.hpp"
#include "scratch_folder.hpp"

namespace trazolin {
namespace {

using test::InputKind;
using test::runTrazolin;

using test::readFile;
using test::writeFile;

// Each case must fail during argument handling: status 2, an empty standard output and a single
// line of error text that points to --help. The last argument of a case labels its failures, since
// that is the one the program should reject.
TEST(CommandLine, UsageErrorsGiveOneLineAndStatus2) {
    // The step counts cover zero, a negative number and a value too large for 64 bits. Three cases
    // pair --headless with options it must refuse, and the last two name paths whose directory
    // does not exist.
    const std::vector<std::vector<std::string>> cases{
        {"--bogus"},
        {"--headless", "--steps", "0"},
        {"--headless", "--steps", "-3"},
        {"--headless", "--steps", "99999999999999999999999"},
        {"--headless", "--pace", "1000001"},
        {"--headless", "--pace", "fast"},
        {"--headless", "--window"},
        {"--headless", "--scale", "2"},
        {"--headless", "--stats"},
        {"--headless", "--png", "/nonexistent-directory/picture.png"},
        {"--headless", "--keys", "/nonexistent-directory/keys.txt"},
    };
    for (const auto& arguments : cases) {
        const auto result = runTrazolin(arguments);
        EXPECT_EQ(result.exitStatus, 2) << arguments.back();
        EXPECT_TRUE(result.standardOutput.empty()) << arguments.back();
        // Counting newlines pins the message to exactly one terminated line, so a usage text
        // dumped after the error would fail here.
        EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\n'), 1)
            << result.standardError;
        EXPECT_NE(result.standardError.find("--help"), std::string::npos) << result.standardError;
    }
}

TEST(CommandLine, HelpListsTheKeysAndVersionExitsZero) {
    const auto help = runTrazolin({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.standardOutput.find("--record-keys"), std::string::npos);
    EXPECT_NE(help.standardOutput.find("bounce tones on and off"), std::string::npos);
    const auto version = runTrazolin({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test
    // that leaves the version number itself free to change.
    EXPECT_EQ(version.standardOutput.rfind("trazolin ", 0), 0u);
}

TEST(CommandLine, AnOutputThatCannotBeCreatedLeavesNoFileBehind) {
    // A path below a regular file cannot be created, not even by root.
    const test::ScratchFolder scratch;
    const std::string& directory = scratch.folder();
    writeFile(directory + "/plain", "");
    for (const char* option : {"--png", "--wav", "--record-keys"}) {
        const auto result = runTrazolin({"--headless", "--steps", "2", option, directory + "/plain/out"});
        EXPECT_EQ(result.exitStatus, 2) << option;
        // The error has to quote the full path, so that with several outputs on the command line
        // the user can tell which one was refused.
        EXPECT_NE(result.standardError.find(directory + "/plain/out"), std::string::npos) << result.standardError;
    }
    // One bad output among good ones: the good ones are not left half-made either.
    const auto mixed = runTrazolin({"--headless", "--steps", "2", "--png", directory + "/good.png", "--wav",
                                    directory + "/plain/out"});
    EXPECT_EQ(mixed.exitStatus, 2);
    // The whole folder listing is compared, so a leftover good.png fails the test, and so does a
    // temporary file under any other name. Only the regular file made at the start may remain.
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"plain"});
}

TEST(HeadlessRun, EndsAfterItsStepsSilently) {
    const auto result = runTrazolin({"--headless", "--steps", "50", "--pace", "0"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(result.standardOutput.empty());
    EXPECT_TRUE(result.standardError.empty());  // no progress line off a terminal
}

TEST(HeadlessRun, RedirectedInputIsTheKeySourceAndItsEndEndsTheRun) {
    const test::ScratchFolder scratch;
    const std::string& directory = scratch.folder();
    const std::string record = directory + "/keys.txt";
    // Two heading keys, then "c" twice, then the end of input inside the fifth poll.
    const auto result = runTrazolin({"--headless", "--record-keys", record}, "64cc", InputKind::pipe);
    EXPECT_EQ(result.exitStatus, 0);
    // The record holds one line per key, the step number and then the key, followed by a closing
    // line with the number of completed steps. Four keys give steps 1 to 4, and the poll that
    // meets the end of input adds no step.
    EXPECT_EQ(readFile(record), "1 6\n2 4\n3 c\n4 c\n# ended after step 4\n");
    // A key the animator does not use ends the run after its step.
    const auto ended = runTrazolin({"--headless", "--record-keys", record}, "6N66", InputKind::pipe);
    EXPECT_EQ(ended.exitStatus, 0);
    // N is itself recorded at step 2 before the run ends, and the two keys after it are never
    // played. The record path is the one the previous run used, so the exact match also shows that
    // the old content is replaced and not appended to.
    EXPECT_EQ(readFile(record), "1 6\n2 N\n# ended after step 2\n");
}

// Unlike an exhausted pipe, which ends the run, these two inputs must not stop it: all 30 steps
// are completed and the record contains no keys, only its closing line.
TEST(HeadlessRun, DevNullAndAClosedInputCountAsTheConsole) {
    for (const InputKind kind : {InputKind::devNull, InputKind::closed}) {
        const test::ScratchFolder scratch;
        const std::string& directory = scratch.folder();
        const std::string record = directory + "/keys.txt";
        const auto result = runTrazolin({"--headless", "--steps", "30", "--record-keys", record}, "", kind);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(readFile(record), "# ended after step 30\n");
    }
}

TEST(HeadlessRun, KeyScriptErrorsNameTheFileAndLine) {
    const test::ScratchFolder scratch;
    const std::string& directory = scratch.folder();
    const std::string keys = directory + "/keys.txt";
    writeFile(keys, "# a comment\n1 6\n\n3 \\x00\\x48\\x01\n");
    const auto result = runTrazolin({"--headless", "--steps", "5", "--keys", keys});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.standardError.find(keys + ":4"), std::string::npos) << result.standardError;
}

// A FIFO gives its bytes once: the key file must be read from it once, not opened again.
TEST(KeyFile, AFifoIsReadOnceAndItsKeysPlayed) {
    const test::ScratchFolder scratch;
    const std::string fifo = scratch.path("keys.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The writer needs its own thread because the test's thread is occupied by the run until the
    // program ends.
    std::thread writer([&] {
        // The run's opening for reading lets this one through; it gives up if the run never opens it.
        int descriptor = -1;
        // A non-blocking open of a FIFO for writing fails while no reader has it open, so it is
        // tried again every 5 ms. 2000 tries make about 10 seconds, which is below the 20 seconds
        // given to the run.
        for (int tries = 0; tries < 2000 && descriptor < 0; ++tries) {
            descriptor = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (descriptor < 0) usleep(5000);
        }
        if (descriptor < 0) return;
        // Clears O_NONBLOCK, which was only wanted for the opening, so that the write below is an
        // ordinary blocking one.
        fcntl(descriptor, F_SETFL, 0);
        const std::string script = "1 6\n2 N\n";
        EXPECT_EQ(write(descriptor, script.data(), script.size()), static_cast<ssize_t>(script.size()));
        // Closing the only writing end is what gives the program its end of file; until then a
        // reader would keep waiting for more keys.
        close(descriptor);
    });
    test::ProcessSpec spec;
    spec.arguments = {"--headless", "--steps", "10", "--keys", fifo, "--record-keys", scratch.path("out.keys")};
    spec.timeoutSeconds = 20;
    const auto result = test::runMeasured(spec);
    // Joined before any check: a std::thread destroyed while still joinable terminates the whole
    // test process, and the lambda refers to this function's locals.
    writer.join();
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(readFile(scratch.path("out.keys")), "1 6\n2 N\n# ended after step 2\n");
}

// A FIFO whose writer never comes: a signal still ends the wait, and nothing is left behind.
TEST(KeyFile, ASignalEndsTheWaitForAFifoWriter) {
    const test::ScratchFolder scratch;
    const std::string fifo = scratch.path("keys.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    test::ProcessSpec spec;
    spec.arguments = {"--headless", "--keys", fifo, "--record-keys", scratch.path("out.keys")};
    spec.inputKind = InputKind::pipe;
    spec.timeoutSeconds = 20;
    bool waiting = false;
    spec.whileInputOpen = [&](int pid) {
        waiting = test::waitForOpenFiles(pid, scratch.folder(), 1);
        // Again until it ends, in case the first comes before the wait has begun.
        siginfo_t ended{};
        // At most 20 signals 100 ms apart, so about two seconds. si_pid stays 0 as long as waitid
        // has no ended child to report, which keeps the loop going.
        for (int signals = 0; signals < 20 && ended.si_pid == 0; ++signals) {
            kill(pid, SIGTERM);
            usleep(100'000);
            // WNOHANG makes this a poll, and WNOWAIT leaves the ended child waitable, so its
            // status can still be collected afterwards for the checks on the result. It also keeps
            // the process number from being reused while the loop may still signal it.
            waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT);
        }
    };
    const auto result = test::runMeasured(spec);
    EXPECT_TRUE(waiting);
    EXPECT_EQ(result.signal, SIGTERM) << "the program ended with status " << result.exitStatus;
    EXPECT_EQ(result.standardError, "trazolin: --keys " + fifo + ": cannot read it: a signal came before its end (see trazolin --help)\n");
    // Only the FIFO made by the test remains: out.keys must not exist, although it was named on
    // the command line.
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"keys.fifo"});
}

// `--keys <(...)`: a pipe behind a /dev/fd path, which a second opening would find empty.
TEST(KeyFile, AProcessSubstitutionGivesItsKeys) {
    const test::ScratchFolder scratch;
    const std::string record = scratch.path("out.keys");
    // std::system uses sh, which need not know <(...), hence the explicit bash. The binary arrives
    // as $0 and the record path as $1, and exec puts the program in the place of bash, so the
    // status checked below is the program's own.
    const std::string command = "bash -c 'exec \"$0\" --headless --steps 10 --keys <(printf \"1 6\\n2 N\\n\")"
                                " --record-keys \"$1\"' " TRAZOLIN_BINARY " " + record;
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(record), "1 6\n2 N\n# ended after step 2\n");
}

TEST(HeadlessRun, RecordedKeysReplayTheSameRun) {
    const test::ScratchFolder scratch;
    const std::string& directory = scratch.folder();
    const std::string first = directory + "/first.txt";
    const std::string second = directory + "/second.txt";
    const auto recorded = runTrazolin({"--headless", "--record-keys", first, "--png", directory + "/a.png"},
                                      "66c8nq", InputKind::pipe);
    ASSERT_EQ(recorded.exitStatus, 0);
    // The replay is allowed 1000 steps, but the comparison of the records includes their closing
    // lines, so it must stop after the same step as the first run. The pictures must then match
    // byte for byte.
    const auto replayed = runTrazolin(
        {"--headless", "--steps", "1000", "--keys", first, "--record-keys", second, "--png", directory + "/b.png"});
    ASSERT_EQ(replayed.exitStatus, 0);
    EXPECT_EQ(readFile(first), readFile(second));
    EXPECT_EQ(readFile(directory + "/a.png"), readFile(directory + "/b.png"));
}

} // namespace
} // namespace trazolin

namespace trazolin {
namespace {

// The zero defaults double as the failure value: a file that readWav rejects comes back with
// format 0 and no samples, which the tests' checks on format or sample count then catch.
struct WavFile {
    std::uint16_t format = 0, channels = 0, bitsPerSample = 0;
    std::uint32_t sampleRate = 0;
    std::vector<std::int16_t> samples;
};

// Reads the fields at fixed offsets, assuming the plain 44-byte header with the sample data right
// behind it; it does not walk the chunks, so an extra chunk before the data would be misread.
WavFile readWav(const std::string& path) {
    const std::string bytes = readFile(path);
    auto u16 = [&](std::size_t at) {
        // Each char goes through uint8_t first, because a signed char such as 0xFF would otherwise
        // extend its sign over the other byte. The low byte comes first: 0x80 0xBB gives 0xBB80,
        // or 48000.
        return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                          static_cast<std::uint8_t>(bytes[at + 1]) << 8);
    };
    auto u32 = [&](std::size_t at) { return static_cast<std::uint32_t>(u16(at) | u16(at + 2) << 16); };
    WavFile wav;
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return wav;
    wav.format = u16(20);
    wav.channels = u16(22);
    wav.sampleRate = u32(24);
    wav.bitsPerSample = u16(34);
    const std::uint32_t dataBytes = u32(40);
    // The bound on at + 1 admits whole samples only: with 3 data bytes, the pair at 44 is read and
    // the odd byte at 46 is left out.
    for (std::size_t at = 44; at + 1 < 44 + static_cast<std::size_t>(dataBytes); at += 2) {
        wav.samples.push_back(static_cast<std::int16_t>(u16(at)));
    }
    return wav;
}

TEST(HeadlessRun, WavOfASilentRunIsSilenceForTheWholeRun) {
    const test::ScratchFolder scratch;
    const std::string& directory = scratch.folder();
    const auto result = runTrazolin({"--headless", "--steps", "1000", "--wav", directory + "/out.wav"});
    ASSERT_EQ(result.exitStatus, 0);
    const WavFile wav = readWav(directory + "/out.wav");
    EXPECT_EQ(wav.format, 1);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.sampleRate, 48000u);
    EXPECT_EQ(wav.bitsPerSample, 16);
    EXPECT_EQ(wav.samples.size(), 96000u);  // 1000 steps at 500 a second: two seconds
    // all_of is also true for an empty range, so this check means something only together with the
    // sample count above it.
    EXPECT_TRUE(std::all_of(wav.samples.begin(), wav.samples.end(), [](std::int16_t s) { return s == 0; }));
}

TEST(HeadlessRun, WavHoldsTheBounceTonesOnTheirTicks) {
    // Tones on from step 1; the first pattern's circle is sent right, to bounce at the edge.
    const test::ScratchFolder scratch;
    const std::string& directory = scratch.folder();
    writeFile(directory + "/keys.txt", "1 c\n2 6\n");
    const auto result = runTrazolin({"--headless", "--steps", "3000", "--keys", directory + "/keys.txt",
                                     "--wav", directory + "/out.wav"});
    ASSERT_EQ(result.exitStatus, 0);
    const WavFile wav = readWav(directory + "/out.wav");
    // Find the sounding stretches: a tone lasts 165 ticks; tones that follow each other join.
    const double tickSamples = 2048.0 / 1193180.0 * 48000.0;
    std::vector<std::pair<std::size_t, std::size_t>> stretches;
    std::size_t quietRun = 0;
    for (std::size_t i = 0; i < wav.samples.size(); ++i) {
        if (std::abs(wav.samples[i]) > 100) {
            // A wave passes through low values in every cycle, so a quiet spell of up to 200
            // samples, about 4 ms, does not split a stretch. A stretch runs from its first to its
            // last loud sample.
            if (stretches.empty() || quietRun > 200) stretches.emplace_back(i, i);
            stretches.back().second = i;
            quietRun = 0;
        } else {
            ++quietRun;
        }
    }
    // A tone still sounding when the run ends is cut there.
    if (!stretches.empty() && stretches.back().second + 200 >= wav.samples.size()) stretches.pop_back();
    // Without this the loop below could pass with nothing to check.
    ASSERT_GE(stretches.size(), 2u);
    for (const auto& [first, last] : stretches) {
        // Joined tones must give a near-whole number: two in a row span about 27188 samples,
        // giving 2.0. The tolerance of 0.02 tone allows about 272 samples either way.
        const double tones = static_cast<double>(last - first) / (165 * tickSamples);
        EXPECT_NEAR(tones, std::round(tones), 0.02) << first << ".." << last;
        EXPECT_GE(std::round(tones), 1);
    }
    // 96 samples a step, from 48000 a second at 500 steps a second, so 3000 steps need at least
    // 288000 samples.
    EXPECT_GE(wav.samples.size(), 3000u * 96);
}

} // namespace
} // namespace trazolin

namespace trazolin {
namespace {

// The run ends in order, its outputs written, and then the process ends by the signal, so that
// a shell sees 143, 130 or 129 and a loop of runs stops at Ctrl+C.
TEST(HeadlessRun, ASignalEndsTheRunInOrderAndThenTheProcess) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const test::ScratchFolder scratch;
        const std::string& directory = scratch.folder();
        const std::string png = directory + "/end.png", keys = directory + "/keys.txt";
        const pid_t child = fork();
        if (child == 0) {
            const int devNull = open("/dev/null", O_RDWR);
            // /dev/null as standard input counts as the console, so its immediate end does not
            // finish the run before the signal comes. The huge step count likewise keeps it from
            // ending by itself.
            dup2(devNull, STDIN_FILENO);
            dup2(devNull, STDOUT_FILENO);
            execl(TRAZOLIN_BINARY, TRAZOLIN_BINARY, "--headless", "--pace", "0", "--steps", "1000000000000",
                  "--png", png.c_str(), "--record-keys", keys.c_str(), static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit skips the exit handlers and buffered output
            // copied from the test process, and status 127 then fails the WIFSIGNALED check.
            _exit(127);
        }
        // Gives the program time to start and take charge of its signals; a signal that came
        // earlier would kill it before it could write its outputs.
        usleep(300'000);
        kill(child, signal);
        int status = 0;
        waitpid(child, &status, 0);
        // True only if the process really died by the signal. A program that caught it and
        // returned 143 by itself would count as exited and fail here.
        ASSERT_TRUE(WIFSIGNALED(status)) << signal;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(scratch.names(), (std::vector<std::string>{"end.png", "keys.txt"})) << signal;
        // No key was played, so the closing line must be the first in the record. Its step number
        // depends on the speed of the machine and is left open.
        EXPECT_EQ(readFile(keys).rfind("# ended after step ", 0), 0u) << readFile(keys);
    }
}

} // namespace
} // namespace trazolin
