// Outputs named by a descriptor the program was given ("-", /dev/stdout, /dev/stdin, /dev/fd/N),
// tried on the real binary as root and as an unprivileged user: each is written through the
// descriptor as it was given, never reopened by its name, and one that is not open for writing
// is refused before the run with nothing written.

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output_user_fixture.hpp"
#include "process_runner.hpp"
#include "scratch_folder.hpp"

namespace trazolin {
namespace {

using test::HandedDescriptor;
using test::InputKind;
using test::MeasuredResult;
using test::OutputKind;
using test::ProcessSpec;
using test::readFile;

const std::vector<std::string> shortRun{"--steps", "40"};

class OutputDescriptors : public test::AsEachUser {};

struct Refusal {
    const char* name;
    std::vector<std::string> arguments;
    std::string error;  // after "trazolin: ", NOTES standing for the notes file
    InputKind input = InputKind::devNull;
    std::string piped{};  // standard input, for InputKind::pipe
    OutputKind output = OutputKind::pipe;
    bool notesAsStandardInput = false;
    bool notesAsDescriptor3 = false;
};

TEST_P(OutputDescriptors, OneNotOpenForWritingIsAUsageErrorAndNothingIsWritten) {
    makeFile("notes.txt", "the user's notes\n", 0644);
    const std::string notes = path("notes.txt");
    for (const Refusal& c : {
             Refusal{.name = "a descriptor open for reading",
                     .arguments = {"--png", "/dev/fd/3"},
                     .error = "--png /dev/fd/3: descriptor 3 is open for reading only",
                     .notesAsDescriptor3 = true},
             Refusal{.name = "standard input from a file",
                     .arguments = {"--wav", "/dev/stdin"},
                     .error = "--wav /dev/stdin: descriptor 0 is open for reading only",
                     .notesAsStandardInput = true},
             Refusal{.name = "the key record beside the keys",
                     .arguments = {"--keys", "/dev/stdin", "--record-keys", "/dev/stdin"},
                     .error = "--record-keys /dev/stdin: descriptor 0 is open for reading only",
                     .input = InputKind::pipe,
                     .piped = "1 c\n"},
             Refusal{.name = "a descriptor never given",
                     .arguments = {"--png", "/dev/fd/57"},
                     .error = "--png /dev/fd/57: descriptor 57 is not open"},
             Refusal{.name = "a closed standard output",
                     .arguments = {"--record-keys", "-"},
                     .error = "--record-keys -: standard output is not open",
                     .output = OutputKind::closed},
         }) {
        std::vector<std::string> arguments = shortRun;
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ProcessSpec s = spec(arguments);
        s.inputKind = c.input;
        s.input = c.piped;
        s.outputKind = c.output;
        if (c.notesAsStandardInput) s.handed.push_back(HandedDescriptor{0, notes, O_RDONLY});
        if (c.notesAsDescriptor3) s.handed.push_back(HandedDescriptor{3, notes, O_RDONLY});
        const MeasuredResult result = test::runMeasured(s);
        EXPECT_EQ(result.exitStatus, 2) << c.name;
        EXPECT_EQ(result.standardError, "trazolin: " + c.error + " (see trazolin --help)\n") << c.name;
        EXPECT_EQ(result.standardOutput, "") << c.name;
        EXPECT_EQ(readFile(notes), "the user's notes\n") << c.name;
    }
    EXPECT_EQ(folder.names(), std::vector<std::string>{"notes.txt"});
}

// Opened for reading and writing at its start, as `3<>FILE` opens it: the record goes where the
// descriptor stands, over the start of what was there, and the file is the same file.
TEST_P(OutputDescriptors, OneOpenForWritingIsWrittenWhereItStands) {
    const std::string before(60, 'X');
    makeFile("shared.txt", before, 0644);
    struct stat was {};
    ASSERT_EQ(::stat(path("shared.txt").c_str(), &was), 0);
    std::vector<std::string> arguments = shortRun;
    arguments.insert(arguments.end(), {"--record-keys", "/dev/fd/3"});
    ProcessSpec s = spec(arguments);
    s.handed.push_back(HandedDescriptor{3, path("shared.txt"), O_RDWR});
    const MeasuredResult result = test::runMeasured(s);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    const std::string record = "# ended after step 40\n";
    EXPECT_EQ(readFile(path("shared.txt")), record + before.substr(record.size()));
    struct stat now {};
    ASSERT_EQ(::stat(path("shared.txt").c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, was.st_ino);
}

// A socket takes what a pipe takes, by either name of standard output.
TEST_P(OutputDescriptors, StandardOutputThatIsASocketWorksAsAPipeDoes) {
    const std::string picture = pictureOf(shortRun);
    for (const char* name : {"-", "/dev/stdout"}) {
        std::vector<std::string> arguments = shortRun;
        arguments.insert(arguments.end(), {"--png", name});
        ProcessSpec s = spec(arguments);
        s.outputKind = OutputKind::socket;
        const MeasuredResult result = test::runMeasured(s);
        EXPECT_EQ(result.exitStatus, 0) << name << ": " << result.standardError;
        EXPECT_EQ(result.standardOutput, picture) << name;
    }
}

// The same holds for the keys: standard input read as it was given, a pipe that another user
// (here the test, as root) made and that nobody could open again by its /proc name.
TEST_P(OutputDescriptors, AKeyFileOnStandardInputIsReadAsItWasGiven) {
    ProcessSpec s = spec({"--steps", "3", "--keys", "/dev/stdin", "--record-keys", path("run.keys")});
    s.inputKind = InputKind::pipe;
    s.input = "1 c\n2 6\n";
    const MeasuredResult result = test::runMeasured(s);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(readFile(path("run.keys")), "1 c\n2 6\n# ended after step 3\n");
}

INSTANTIATE_TEST_SUITE_P(AsEachUser, OutputDescriptors, testing::Values(test::User::root, test::User::nobody),
                         test::userName);

} // namespace
} // namespace trazolin
