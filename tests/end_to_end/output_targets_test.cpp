// The one rule every output follows, tried on the real binary as root and as an unprivileged
// user: new files and regular files are staged and put in place at the end, links are followed
// and stay links, devices, FIFOs and standard output are written straight through and never
// replaced, and what no run may write to is refused before the run.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "output_user_fixture.hpp"
#include "process_runner.hpp"
#include "scratch_folder.hpp"

namespace trazolin {
namespace {

namespace fs = std::filesystem;
using test::MeasuredResult;
using test::OutputKind;
using test::ProcessSpec;
using test::readFile;
using test::ScratchFolder;
using test::writeFile;

// The picture of this run, for comparing what reached a target.
const std::vector<std::string> shortRun{"--steps", "40"};

mode_t permissionBits(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

bool isCharacterDevice(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
}

// Short runs with their outputs, as root and as nobody.
class OutputTargets : public test::AsEachUser {
protected:
    ProcessSpec spec(std::vector<std::string> outputs) const {
        std::vector<std::string> arguments = shortRun;
        arguments.insert(arguments.end(), outputs.begin(), outputs.end());
        return AsEachUser::spec(arguments);
    }
    MeasuredResult run(std::vector<std::string> outputs) const { return test::runMeasured(spec(outputs)); }
    // The picture of the short run as a plain file would hold it.
    std::string expectedPicture() { return pictureOf(shortRun); }
};

TEST_P(OutputTargets, ANewFileAppearsWithWhatTheUmaskAllows) {
    const MeasuredResult result = run({"--png", path("new.png")});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(readFile(path("new.png")), expectedPicture());
    EXPECT_EQ(permissionBits(path("new.png")), 0644u);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"new.png"});
}

TEST_P(OutputTargets, AReplacedFileKeepsItsPermissionBits) {
    makeFile("old.png", "an older picture", 0640);
    EXPECT_EQ(run({"--png", path("old.png")}).exitStatus, 0);
    EXPECT_EQ(readFile(path("old.png")), expectedPicture());
    EXPECT_EQ(permissionBits(path("old.png")), 0640u);
}

TEST_P(OutputTargets, ALinkIsFollowedAndStaysALink) {
    makeFile("picture.png", "an older picture", 0644);
    fs::create_symlink("picture.png", path("link.png"));
    EXPECT_EQ(run({"--png", path("link.png")}).exitStatus, 0);
    EXPECT_TRUE(fs::is_symlink(path("link.png")));
    EXPECT_EQ(readFile(path("picture.png")), expectedPicture());
}

TEST_P(OutputTargets, ALinkToAFolderIsRefusedBeforeTheRun) {
    fs::create_directory(path("pictures"));
    fs::create_symlink("pictures", path("link"));
    const MeasuredResult result = run({"--png", path("link")});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.standardError,
              "trazolin: --png " + path("link") + ": cannot write it: it is a directory (see trazolin --help)\n");
    EXPECT_TRUE(fs::is_empty(path("pictures")));
}

TEST_P(OutputTargets, ADeviceIsWrittenThroughAndNeverReplaced) {
    // A null device of the test's own; every output may take it at once.
    ASSERT_EQ(::mknod(path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ::chmod(path("null").c_str(), 0666);
    const MeasuredResult result = run({"--png", path("null"), "--wav", path("null"), "--record-keys", path("null")});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_TRUE(isCharacterDevice(path("null")));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"null"});
}

TEST_P(OutputTargets, AFifosReaderReceivesTheWholeFile) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0666), 0);
    ::chmod(path("fifo").c_str(), 0666);
    // The reader is there from the start; the picture fits the FIFO's buffer.
    const int reader = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const MeasuredResult result = run({"--png", path("fifo")});
    std::string received;
    char buffer[4096];
    for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;) received.append(buffer, got);
    ::close(reader);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(received, expectedPicture());
    EXPECT_TRUE(fs::is_fifo(path("fifo")));
}

TEST_P(OutputTargets, StandardOutputTakesAPictureInAPipeButNotOnATerminal) {
    const MeasuredResult piped = run({"--png", "-"});
    EXPECT_EQ(piped.exitStatus, 0);
    EXPECT_EQ(piped.standardOutput, expectedPicture());

    ProcessSpec onTerminal = spec({"--png", "-"});
    onTerminal.outputKind = OutputKind::terminal;
    const MeasuredResult refused = test::runMeasured(onTerminal);
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_EQ(refused.standardError, "trazolin: --png - would write binary data to the terminal; redirect "
                                     "standard output (see trazolin --help)\n");

    ProcessSpec keys = spec({"--record-keys", "-"});
    keys.outputKind = OutputKind::terminal;
    const MeasuredResult text = test::runMeasured(keys);
    EXPECT_EQ(text.exitStatus, 0) << text.standardError;
    EXPECT_NE(text.standardOutput.find("# ended after step 40"), std::string::npos) << text.standardOutput;
}

TEST_P(OutputTargets, WhatNoRunMayWriteIsAUsageErrorAndChangesNothing) {
    makeFile("kept.png", "kept", 0644);
    fs::create_symlink("kept.png", path("link.png"));
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0666), 0);
    struct Case {
        std::vector<std::string> outputs;
        std::string error;
    };
    const std::string kept = path("kept.png");
    const std::string link = path("link.png");
    for (const Case& c : {
             Case{{"--png", ""}, "--png is missing its FILE"},
             Case{{"--png", kept, "--wav", kept}, "--png " + kept + " and --wav " + kept + " name the same file"},
             Case{{"--wav", link, "--png", kept}, "--png " + kept + " and --wav " + link + " name the same file"},
             Case{{"--png", path("fifo"), "--record-keys", path("fifo")},
                  "--record-keys " + path("fifo") + " and --png " + path("fifo") + " name the same file"},
             Case{{"--png", "-", "--record-keys", "-"}, "--record-keys - and --png - name the same file"},
         }) {
        const MeasuredResult result = run(c.outputs);
        EXPECT_EQ(result.exitStatus, 2) << c.error;
        EXPECT_EQ(result.standardError, "trazolin: " + c.error + " (see trazolin --help)\n");
    }
    EXPECT_EQ(readFile(kept), "kept");
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"fifo", "kept.png", "link.png"}));
}

TEST_P(OutputTargets, ARunKilledMidwayLeavesWhatWasThereAndNothingElse) {
    makeFile("old.wav", "an older sound", 0644);
    ProcessSpec s = spec({"--wav", path("old.wav"), "--png", path("new.png"), "--record-keys", path("new.keys")});
    s.arguments.erase(s.arguments.begin() + 1, s.arguments.begin() + 3);  // no step limit
    s.inputKind = test::InputKind::pipe;
    bool staged = false;
    s.whileInputOpen = [&](int pid) {
        staged = test::waitForOpenFiles(pid, folder.folder(), 3);
        ::kill(pid, SIGKILL);
    };
    const MeasuredResult result = test::runMeasured(s);
    EXPECT_TRUE(staged);
    EXPECT_EQ(result.signal, SIGKILL);
    EXPECT_EQ(readFile(path("old.wav")), "an older sound");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"old.wav"});
}

TEST_P(OutputTargets, ALinkToNothingYetMakesTheFileItNames) {
    fs::create_symlink("picture.png", path("link.png"));
    const MeasuredResult result = run({"--png", path("link.png")});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_TRUE(fs::is_symlink(path("link.png")));
    EXPECT_EQ(readFile(path("picture.png")), expectedPicture());
}

// fs.protected_symlinks: in a sticky folder open to all, a link of a third user is followed by
// no one but that user and the folder's owner, root included. The run must not walk it by hand.
TEST_P(OutputTargets, ALinkTheKernelWouldNotFollowIsNotFollowed) {
    if (readFile("/proc/sys/fs/protected_symlinks").rfind('1', 0) != 0) {
        GTEST_SKIP() << "fs.protected_symlinks is off on this machine";
    }
    makeFile("victim.png", "kept", 0666);
    fs::create_symlink("victim.png", path("link.png"));
    ASSERT_EQ(::lchown(path("link.png").c_str(), 12345, 12345), 0);
    const MeasuredResult result = run({"--png", path("link.png")});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.standardError,
              "trazolin: --png " + path("link.png") + ": cannot write it: Permission denied (see trazolin --help)\n");
    EXPECT_EQ(readFile(path("victim.png")), "kept");
}

// A name as long as the file system allows: the staging name beside it must still fit.
TEST_P(OutputTargets, ANameOfTheLongestLegalLengthIsWrittenNewOrReplaced) {
    const std::string name = std::string(246, 'a') + ".png";
    ASSERT_EQ(name.size(), 250u);
    for (const bool replaced : {false, true}) {
        if (replaced) makeFile(name, "an older picture", 0644);
        const MeasuredResult result = run({"--png", path(name)});
        EXPECT_EQ(result.exitStatus, 0) << (replaced ? "replaced: " : "new: ") << result.standardError;
        EXPECT_EQ(readFile(path(name)), expectedPicture());
        EXPECT_EQ(folder.names(), std::vector<std::string>{name});
    }
}

// In a container every run is process 1: the staging names an earlier run left (killed with
// SIGKILL) are passed over, and left alone.
TEST_P(OutputTargets, StagingNamesLeftByAnEarlierProcessOneArePassedOver) {
    if (std::system("unshare --pid --fork true 2>/dev/null") != 0) {
        GTEST_SKIP() << "no process namespaces here";
    }
    makeFile("old.png", "an older picture", 0644);
    std::vector<std::string> left;
    for (int n = 0; n < 5; ++n) {
        left.push_back(".old.png.tmp-1-" + std::to_string(n));
        test::writeFile(path(left.back()), "left behind");
    }
    ProcessSpec s = spec({"--png", path("old.png")});
    // unshare runs as root; the user's own run is started from its process 1 by setpriv.
    std::vector<std::string> arguments{"--pid", "--fork", "--"};
    if (asNobody()) arguments.insert(arguments.end(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    arguments.push_back(binary.empty() ? TRAZOLIN_BINARY : binary);
    arguments.insert(arguments.end(), s.arguments.begin(), s.arguments.end());
    s.arguments = arguments;
    s.binary = "/usr/bin/unshare";
    s.asNobody = false;
    const MeasuredResult result = test::runMeasured(s);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(readFile(path("old.png")), expectedPicture());
    for (const std::string& name : left) EXPECT_EQ(readFile(path(name)), "left behind") << name;
}

struct Ownership {
    uid_t owner;
    gid_t group;
    mode_t mode;
};

Ownership ownershipOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return {status.st_uid, status.st_gid, status.st_mode & 07777};
}

// A file of another user, setuid and setgid, open to all for writing, in a folder open to all
// (not sticky, so that anyone may replace it): root keeps its owner, group and bits, as cp would
// write it; nobody cannot give it away, and so it loses the setuid and setgid bits.
TEST_P(OutputTargets, AReplacedFileKeepsItsOwnerOrLosesItsSetIdBits) {
    const std::string shared = path("shared");
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all);
    const std::string file = shared + "/other.png";
    test::writeFile(file, "another user's");
    ASSERT_EQ(::chown(file.c_str(), 12345, 12345), 0);
    ASSERT_EQ(::chmod(file.c_str(), 06666), 0);
    const MeasuredResult result = run({"--png", file});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(readFile(file), expectedPicture());
    const Ownership now = ownershipOf(file);
    const Ownership expected = asNobody() ? Ownership{test::nobodyId, test::nobodyId, 0666} : Ownership{12345, 12345, 06666};
    EXPECT_EQ(now.owner, expected.owner);
    EXPECT_EQ(now.group, expected.group);
    EXPECT_EQ(now.mode, expected.mode);
}

// A file the user could not open for writing is not theirs to replace, even in a folder they
// may write: refused before the run; root may replace it, and it stays read-only.
TEST_P(OutputTargets, AReadOnlyFileIsRefusedUnlessTheUserIsRoot) {
    makeFile("read-only.png", "kept", 0444);
    const MeasuredResult result = run({"--png", path("read-only.png"), "--record-keys", path("run.keys")});
    if (asNobody()) {
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardError, "trazolin: --png " + path("read-only.png") + ": cannot write it: Permission denied\n");
        EXPECT_EQ(readFile(path("read-only.png")), "kept");
        EXPECT_EQ(folder.names(), std::vector<std::string>{"read-only.png"});
    } else {
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        EXPECT_EQ(readFile(path("read-only.png")), expectedPicture());
        EXPECT_EQ(permissionBits(path("read-only.png")), 0444u);
    }
}

INSTANTIATE_TEST_SUITE_P(AsEachUser, OutputTargets, testing::Values(test::User::root, test::User::nobody),
                         test::userName);

// A slow run streams its sound out as it goes: a second a step holds no more than a step's
// samples in memory, so 300 s of sound (29 MB of samples) cost no more than 3 s do.
TEST(RunOutputs, ASlowRunsSoundStaysInBoundedMemory) {
    const ScratchFolder folder;
    auto peak = [&](const char* steps) {
        ProcessSpec spec;
        spec.arguments = {"--headless", "--pace", "1", "--steps", steps, "--wav", folder.path("slow.wav")};
        spec.fixedAddresses = true;
        const MeasuredResult result = test::runMeasured(spec);
        EXPECT_EQ(result.exitStatus, 0);
        return result.maxResidentKilobytes;
    };
    const long shortRun = peak("3");
    const long longRun = peak("300");
    EXPECT_EQ(fs::file_size(folder.path("slow.wav")), 44u + 300u * 96000u);
    EXPECT_LT(longRun - shortRun, 4'000) << "the samples of a long run were held in memory";
}

TEST(RunOutputs, ASoundBoundToPassTheWavLimitIsRefusedBeforeTheRun) {
    const ScratchFolder folder;
    const test::ProcessResult result =
        test::runTrazolin({"--headless", "--pace", "1", "--steps", "100000", "--wav", folder.path("long.wav")});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.standardError, "trazolin: --wav cannot hold 100000 steps at 1 a second: a WAV file ends "
                                    "after 12 hours of sound (see trazolin --help)\n");
    EXPECT_TRUE(folder.names().empty());
}

#ifdef TRAZOLIN_TEST_DESKTOP
// A run that cannot start writes nothing at all and leaves what was there.
TEST(RunOutputs, ARunWithoutADisplayLeavesEveryFileAsItWas) {
    const ScratchFolder folder;
    writeFile(folder.path("old.png"), "an older picture");
    ProcessSpec spec;
    spec.arguments = {"--steps", "5", "--png", folder.path("old.png"), "--wav", folder.path("new.wav"),
                      "--record-keys", folder.path("new.keys")};
    spec.unsetVariables = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    const MeasuredResult result = test::runMeasured(spec);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"old.png"});
    EXPECT_EQ(readFile(folder.path("old.png")), "an older picture");
}
#endif

} // namespace
} // namespace trazolin
