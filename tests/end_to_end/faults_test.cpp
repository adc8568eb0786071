// Faults from outside, tried on the real binary: key scripts that cannot be used, counts that
// overflow, standard streams that are closed or broken, outputs that cannot be completed. Each
// gets a clear message and its documented exit status; nothing crashes, and no partial file is
// left behind.

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include "platform/keys/key_script.hpp"
#include "png_reader.hpp"
#include "process_runner.hpp"
#include "scratch_folder.hpp"

namespace trazolin {
namespace {

using test::InputKind;
using test::MeasuredResult;
using test::OutputKind;
using test::ProcessSpec;

using Scratch = test::ScratchFolder;
using test::readFile;
using test::writeFile;

long lineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

MeasuredResult runHeadless(std::vector<std::string> arguments) {
    ProcessSpec spec;
    spec.arguments = std::move(arguments);
    spec.arguments.insert(spec.arguments.begin(), "--headless");
    spec.fixedAddresses = true;
    return test::runMeasured(spec);
}

// --- Key scripts that cannot be used --------------------------------------------------------

struct KeyFileFault {
    const char* name;
    std::function<void(const std::string& path)> make;
    std::string message;  // what standard error says after "trazolin: ", PATH standing for the file
    std::size_t keysHeld = 0;  // the good keys before the fault, which are held until it
};

void PrintTo(const KeyFileFault& fault, std::ostream* os) { *os << fault.name; }

std::string randomBytes(std::size_t count) {
    std::mt19937 generator(20240611);
    std::string bytes(count, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// Written a piece at a time: this process must not hold the file, since a child's peak
// resident memory counts what it shared with its parent at the fork.
void writeRepeated(const std::string& path, const std::string& start, char byte, std::size_t count) {
    std::ofstream out(path, std::ios::binary);
    out << start;
    const std::string piece(64 * 1024, byte);
    for (std::size_t left = count; left > 0; left -= std::min(left, piece.size())) {
        out.write(piece.data(), static_cast<std::streamsize>(std::min(left, piece.size())));
    }
}

// Lines "1 6", "2 4", "3 6", … up to `goodLines`.
std::string goodLine(int step) { return std::to_string(step) + (step % 2 ? " 6\n" : " 4\n"); }

void writeGoodLines(const std::string& path, int goodLines, const std::string& last = "") {
    std::ofstream out(path, std::ios::binary);
    for (int step = 1; step <= goodLines; ++step) out << goodLine(step);
    out << last;
}

const KeyFileFault keyFileFaults[] = {
    {"missing", [](const std::string&) {}, "--keys PATH: cannot read it: No such file or directory"},
    {"aDirectory", [](const std::string& path) { std::filesystem::create_directory(path); },
     "--keys PATH: cannot read it: Is a directory"},
    {"malformed", [](const std::string& path) { writeFile(path, "1 6\nsix c\n"); },
     "--keys PATH:2: the line must begin with a step number"},
    {"randomBytes", [](const std::string& path) { writeFile(path, randomBytes(64 * 1024)); },
     "--keys PATH:1: the control byte \\x18 stands in the line; a key script is text"},
    {"nulBytes", [](const std::string& path) { writeFile(path, std::string("1 6\n2 \0\n", 8)); },
     "--keys PATH:2: the control byte \\x00 stands in the line; a key script is text"},
    {"stepBeyondSixtyFourBits", [](const std::string& path) { writeFile(path, "9223372036854775808 n\n"); },
     "--keys PATH:1: the step is beyond 1000000000000000"},
    {"fiftyMegabyteLine", [](const std::string& path) { writeRepeated(path, "1 ", '6', 50'000'000); },
     "--keys PATH:1: the line is longer than 4096 bytes"},
    {"sparseFourGigabytes",
     [](const std::string& path) {
         writeFile(path, "1 6\n");
         ASSERT_EQ(truncate(path.c_str(), 4LL << 30), 0);
     },
     "--keys PATH:2: the line is longer than 4096 bytes"},
    {"halfAMillionLinesThenAFault", [](const std::string& path) { writeGoodLines(path, 500'000, "0 n\n"); },
     "--keys PATH:500001: the step is 0; steps count from 1", 500'000},
    {"moreKeysThanAScriptHolds", [](const std::string& path) { writeGoodLines(path, maxScriptKeys + 1); },
     "--keys PATH:1000001: a script holds at most 1000000 keys", maxScriptKeys},
    {"keyNoKeyboardGives", [](const std::string& path) { writeFile(path, "1 6\n2 \\xFD\n"); },
     "--keys PATH:2: no keyboard gives the key \"\\xFD\""},
    {"seedAfterTheFirstKey", [](const std::string& path) { writeFile(path, "1 6\nseed 7\n"); },
     "--keys PATH:2: the seed line must come before the first key"},
};

// What holding `keys` keys may cost, with room for the growth of the vector that holds them.
long kilobytesForKeys(std::size_t keys) { return static_cast<long>(keys * sizeof(ScriptedKey) * 3 / 2 / 1024); }

// The reader reserves room for the keys a file of its size may hold, at most a script's worth.
// Untouched, that room costs nothing, but the address sanitizer marks an eighth of it in its
// shadow memory at once.
long sanitizerShadowOfReservation() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<long>(maxScriptKeys * sizeof(ScriptedKey) / 8 / 1024);
#else
    return 0;
#endif
}

std::string replaced(std::string text, const std::string& placeholder, const std::string& value) {
    const std::size_t at = text.find(placeholder);
    if (at != std::string::npos) text.replace(at, placeholder.size(), value);
    return text;
}

// The peak resident memory of a short run with a good script: what reading any script may cost.
long residentWithATinyScript() {
    // The highest of three runs: a run reads lower when library pages have left the page cache.
    static const long resident = [] {
        const Scratch scratch;
        writeFile(scratch.path("tiny.keys"), "1 6\n");
        long highest = 0;
        for (int run = 0; run < 3; ++run) {
            const MeasuredResult result = runHeadless({"--steps", "5", "--keys", scratch.path("tiny.keys")});
            EXPECT_EQ(result.exitStatus, 0);
            highest = std::max(highest, result.maxResidentKilobytes);
        }
        return highest;
    }();
    return resident;
}

class KeyFilesThatCannotBeUsed : public testing::TestWithParam<KeyFileFault> {};

TEST_P(KeyFilesThatCannotBeUsed, AreRefusedInBoundedMemory) {
    const KeyFileFault& fault = GetParam();
    const Scratch scratch;
    const std::string keys = scratch.path("keys.txt");
    fault.make(keys);
    const std::vector<std::string> before = scratch.names();

    const MeasuredResult result =
        runHeadless({"--steps", "5", "--keys", keys, "--png", scratch.path("out.png"), "--record-keys",
                     scratch.path("out.keys")});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError,
              "trazolin: " + replaced(fault.message, "PATH", keys) + " (see trazolin --help)\n");
    EXPECT_EQ(scratch.names(), before) << "an output was left behind";
    // A reader that held the file, or a line of it, would take megabytes more.
    EXPECT_LE(result.maxResidentKilobytes,
              residentWithATinyScript() + 1024 + kilobytesForKeys(fault.keysHeld) + sanitizerShadowOfReservation());
}

INSTANTIATE_TEST_SUITE_P(Faults, KeyFilesThatCannotBeUsed, testing::ValuesIn(keyFileFaults),
                         [](const testing::TestParamInfo<KeyFileFault>& info) { return info.param.name; });

TEST(Faults, TheLargestScriptIsHeldInBoundedMemory) {
    const Scratch scratch;
    const std::string keys = scratch.path("keys.txt");
    writeGoodLines(keys, maxScriptKeys);
    const MeasuredResult result =
        runHeadless({"--steps", "2000", "--pace", "0", "--keys", keys, "--record-keys", scratch.path("out.keys")});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_LE(result.maxResidentKilobytes, residentWithATinyScript() + 1024 + kilobytesForKeys(maxScriptKeys));
    // The run polled the script's first 2000 keys.
    std::string expected;
    for (int step = 1; step <= 2000; ++step) expected += goodLine(step);
    EXPECT_EQ(readFile(scratch.path("out.keys")), expected + "# ended after step 2000\n");
}

// The key file is rewritten the moment the run has read it, before its first step: the run
// plays the keys it read and checked. The keys stand far apart, each after more filler than a
// reader's buffer holds, so that a reader going back to the file would find the new ones.
TEST(Faults, AKeyFileRewrittenDuringTheRunChangesNothing) {
    const Scratch scratch;
    const std::string keys = scratch.path("keys.txt");
    const auto script = [](const char* heading, const char* last) {
        std::string filler;
        for (int line = 0; line < 200; ++line) filler += "# " + std::string(62, 'x') + "\n";
        return "1 6\n" + filler + "100000 " + heading + "\n" + filler + "200000 " + last + "\n";
    };
    writeFile(keys, script("4", "N"));
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, keys.c_str(), IN_CLOSE_NOWRITE), 0);

    ProcessSpec spec;
    spec.arguments = {"--headless", "--pace", "0", "--steps", "200010", "--keys", keys, "--record-keys",
                      scratch.path("out.keys")};
    spec.inputKind = InputKind::pipe;
    bool read = false;
    spec.whileInputOpen = [&](int) {
        pollfd closed{watch, POLLIN, 0};
        read = poll(&closed, 1, 10'000) == 1;
        writeFile(keys, script("2", "c"));
    };
    const MeasuredResult result = test::runMeasured(spec);
    close(watch);
    ASSERT_TRUE(read);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(readFile(scratch.path("out.keys")), "1 6\n100000 4\n200000 N\n# ended after step 200000\n");
}

// More keys than a key file holds came from standard input: the record stops at the step before
// the first key beyond them, so that what it holds is still a key file a replay takes.
TEST(Faults, ARunOfMoreKeysThanAKeyFileHoldsRecordsWhatAReplayTakes) {
    const Scratch scratch;
    const std::string record = scratch.path("run.keys");
    ProcessSpec spec;
    spec.arguments = {"--headless", "--record-keys", record};
    spec.inputKind = InputKind::pipe;
    spec.input = std::string(maxScriptKeys + 5, '5');  // one key a step, each holding the shape
    const MeasuredResult result = test::runMeasured(spec);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError, "trazolin: --record-keys stopped after step 1000000: a key file holds at most "
                                    "1000000 keys, and the run went on to step 1000005\n");
    EXPECT_TRUE(readFile(record).ends_with("\n1000000 5\n# recorded to step 1000000 only: a key file holds at most "
                                           "1000000 keys\n"));
    const MeasuredResult replay = runHeadless({"--keys", record, "--steps", "1000000"});
    EXPECT_EQ(replay.exitStatus, 0);
    EXPECT_EQ(replay.standardError, "");
}

// --- Counts that overflow -------------------------------------------------------------------

TEST(Faults, CountsThatOverflowAreRefusedRatherThanWrapped) {
    // Each would wrap to a count the options accept: 2^63 to a negative, 2^64 + 1 to 1, 2^32 to
    // 0 and 2^32 + 501 to 501.
    const std::vector<std::pair<std::string, std::string>> counts{
        {"--steps", "9223372036854775808"},  {"--steps", "18446744073709551617"},
        {"--steps", "-9223372036854775808"}, {"--pace", "4294967296"},
        {"--pace", "4294967797"},
    };
    for (const auto& [option, count] : counts) {
        const MeasuredResult result = runHeadless({option, count});
        EXPECT_EQ(result.exitStatus, 2) << option << " " << count;
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(lineCount(result.standardError), 1) << result.standardError;
        // Out of range or too large, never taken for another number.
        EXPECT_EQ(result.standardError.rfind("trazolin: " + option + " '" + count + "' is ", 0), 0u)
            << result.standardError;
        EXPECT_EQ(result.standardError.find("not a whole number"), std::string::npos) << result.standardError;
    }
}

TEST(Faults, TheLargestStepCountRunsUntilAKeyEndsIt) {
    const Scratch scratch;
    ProcessSpec spec;
    spec.arguments = {"--headless", "--steps", "9223372036854775807", "--record-keys", scratch.path("out.keys")};
    spec.inputKind = InputKind::pipe;
    spec.input = "6q";
    const MeasuredResult result = test::runMeasured(spec);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(readFile(scratch.path("out.keys")), "1 6\n2 q\n# ended after step 2\n");
}

// --- Standard streams -----------------------------------------------------------------------

#ifdef TRAZOLIN_TEST_DESKTOP
struct BrokenStreams {
    const char* name;
    OutputKind output;
    OutputKind error;
};

class NoDisplayReportOnBrokenStreams : public testing::TestWithParam<BrokenStreams> {};

// Without a display the desktop writes its report to standard output and ends with status 1,
// whatever became of standard output and standard error: never killed by SIGPIPE, never a crash.
TEST_P(NoDisplayReportOnBrokenStreams, EndsWithStatusOne) {
    const BrokenStreams& streams = GetParam();
    ProcessSpec spec;
    spec.arguments = {"--steps", "5"};
    spec.unsetVariables = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    spec.outputKind = streams.output;
    spec.errorKind = streams.error;
    const MeasuredResult result = test::runMeasured(spec);
    EXPECT_EQ(result.signal, 0) << strsignal(result.signal);
    EXPECT_EQ(result.exitStatus, 1);
    if (streams.output == OutputKind::pipe) {
        // The report is really written, so the broken cases do meet a failing write.
        EXPECT_EQ(result.standardOutput.rfind("\r\n", 0), 0u) << result.standardOutput;
        EXPECT_NE(result.standardOutput.find("TRAZOLIN"), std::string::npos) << result.standardOutput;
    }
    if (streams.error == OutputKind::pipe) {
        EXPECT_NE(result.standardError.find("trazolin: no display"), std::string::npos) << result.standardError;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, NoDisplayReportOnBrokenStreams,
    testing::Values(BrokenStreams{"bothRead", OutputKind::pipe, OutputKind::pipe},
                    BrokenStreams{"outputClosed", OutputKind::closed, OutputKind::pipe},
                    BrokenStreams{"outputReaderGone", OutputKind::readerGone, OutputKind::pipe},
                    BrokenStreams{"bothReadersGone", OutputKind::readerGone, OutputKind::readerGone},
                    BrokenStreams{"bothClosed", OutputKind::closed, OutputKind::closed}),
    [](const testing::TestParamInfo<BrokenStreams>& info) { return info.param.name; });
#endif

// Files opened for the outputs must not land on the closed standard descriptors, where a
// report or a progress line would be written into them.
TEST(Faults, EveryStandardStreamClosedLeavesTheOutputsWhole) {
    const Scratch scratch;
    ProcessSpec spec;
    spec.arguments = {"--headless", "--steps", "20", "--png", scratch.path("out.png"), "--record-keys",
                      scratch.path("out.keys")};
    spec.inputKind = InputKind::closed;
    spec.outputKind = OutputKind::closed;
    spec.errorKind = OutputKind::closed;
    const MeasuredResult result = test::runMeasured(spec);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"out.keys", "out.png"}));
    EXPECT_EQ(readFile(scratch.path("out.keys")), "# ended after step 20\n");
    EXPECT_EQ(readIndexedPng(scratch.path("out.png")).colours.size(), 640u * 480u);
}

// --- The program's own libraries ------------------------------------------------------------

// A library cut short (a full disk during an install): loading it would map it past its end,
// and the first touch there would end the program with SIGBUS.
TEST(Faults, ATruncatedLibraryIsOneLineAndStatusOne) {
    struct Case {
        const char* library;
        std::vector<std::string> arguments;
        std::string refusal;
    };
    std::vector<Case> cases{{"trazolin-video.so", {"--headless", "--steps", "1", "--record"}, "--record is not available"}};
#ifdef TRAZOLIN_TEST_DESKTOP
    cases.push_back({"trazolin-desktop.so", {"--steps", "1", "--png"}, "the desktop is not available"});
#endif
    const std::filesystem::path built = std::filesystem::path(TRAZOLIN_BINARY).parent_path();
    for (const Case& c : cases) {
        const Scratch scratch;
        const std::string library = scratch.path(c.library);
        std::filesystem::copy_file(TRAZOLIN_BINARY, scratch.path("trazolin"));
        std::filesystem::copy_file(built / c.library, library);
        // Its headers whole, its code and its dynamic section cut off.
        std::filesystem::resize_file(library, 48 * 1024);
        ProcessSpec spec;
        spec.binary = scratch.path("trazolin");
        spec.arguments = c.arguments;
        spec.arguments.push_back(scratch.path("run.mkv"));
        const MeasuredResult result = test::runMeasured(spec);
        EXPECT_EQ(result.signal, 0) << c.library << ": " << strsignal(result.signal);
        EXPECT_EQ(result.exitStatus, 1) << c.library;
        EXPECT_EQ(result.standardError.rfind("trazolin: " + c.refusal + ": " + library + ": it is damaged: it holds ", 0), 0u)
            << result.standardError;
        EXPECT_EQ(lineCount(result.standardError), 1) << result.standardError;
        EXPECT_EQ(scratch.names(), (std::vector<std::string>{"trazolin", c.library}));
    }
}

// --- Outputs that cannot be completed -------------------------------------------------------

// Waits until `directory` holds `count` files, for at most ten seconds.
// The run waits on its standard input while the directory of its picture and sound is taken
// away; at the end neither can be put in place. The keys, recorded elsewhere, are still
// completed, and the run ends with status 1.
TEST(Faults, OutputsThatCannotBeCompletedAreReportedAndEndWithStatusOne) {
    const Scratch lost;
    const Scratch kept;
    const std::string png = lost.path("out.png");
    const std::string wav = lost.path("out.wav");
    const std::string keys = kept.path("out.keys");
    ProcessSpec spec;
    spec.arguments = {"--headless", "--png", png, "--wav", wav, "--record-keys", keys};
    spec.inputKind = InputKind::pipe;
    spec.input = "6c";
    bool staged = false;
    spec.whileInputOpen = [&](int pid) {
        // The files staged for the picture and the sound are open once the run has started.
        staged = test::waitForOpenFiles(pid, lost.folder(), 2);
        std::filesystem::remove_all(lost.folder());
    };
    const MeasuredResult result = test::runMeasured(spec);
    ASSERT_TRUE(staged);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, "trazolin: --png " + png + ": cannot write it: No such file or directory\n" +
                                        "trazolin: --wav " + wav + ": cannot write it: No such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists(lost.folder())) << "a file was left behind";
    EXPECT_EQ(readFile(keys), "1 6\n2 c\n# ended after step 2\n");
}

} // namespace
} // namespace trazolin
