// --tones and --seed, end to end: the run they start, what --record-keys keeps of them, and the
// replay of a recorded run.

#include <gtest/gtest.h>

#include <string>

#include "process_runner.hpp"
#include "scratch_folder.hpp"

namespace trazolin {
namespace {

using test::readFile;
using test::runTrazolin;
using test::writeFile;

// The first line of a file, without its line end.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(Tones, OnFromTheStartIsTheRunThatPressesCAtTheFirstStep) {
    const test::ScratchFolder scratch;
    writeFile(scratch.path("c.keys"), "1 c\n");
    ASSERT_EQ(runTrazolin({"--headless", "--steps", "3000", "--tones", "--wav", scratch.path("tones.wav"), "--png",
                           scratch.path("tones.png")})
                  .exitStatus,
              0);
    ASSERT_EQ(runTrazolin({"--headless", "--steps", "3000", "--keys", scratch.path("c.keys"), "--wav",
                           scratch.path("c.wav"), "--png", scratch.path("c.png")})
                  .exitStatus,
              0);
    const std::string tones = readFile(scratch.path("tones.wav"));
    EXPECT_EQ(tones, readFile(scratch.path("c.wav")));
    EXPECT_EQ(readFile(scratch.path("tones.png")), readFile(scratch.path("c.png")));
    // and it did sound: a silent run of the same length holds fewer samples
    ASSERT_EQ(runTrazolin({"--headless", "--steps", "3000", "--wav", scratch.path("silent.wav")}).exitStatus, 0);
    EXPECT_GT(tones.size(), readFile(scratch.path("silent.wav")).size());
}

struct SeededRun {
    std::string record;   // the --record-keys file
    std::string picture;  // the --png file
};

SeededRun runSeeded(const test::ScratchFolder& scratch, const std::string& name, std::vector<std::string> options) {
    const std::string record = scratch.path(name + ".keys");
    const std::string picture = scratch.path(name + ".png");
    options.insert(options.begin(), {"--headless", "--steps", "2000", "--record-keys", record, "--png", picture});
    const auto result = runTrazolin(options);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    return {readFile(record), readFile(picture)};
}

TEST(Seed, AnotherSeedIsAnotherRunAndItsRecordSaysWhichOne) {
    const test::ScratchFolder scratch;
    const SeededRun usual = runSeeded(scratch, "usual", {});
    const SeededRun fixed = runSeeded(scratch, "fixed", {"--seed", "327680"});
    const SeededRun seven = runSeeded(scratch, "seven", {"--seed", "7"});
    const SeededRun zero = runSeeded(scratch, "zero", {"--seed=0"});
    // The fixed start value is the default run, and its record needs no seed line.
    EXPECT_EQ(fixed.picture, usual.picture);
    EXPECT_EQ(usual.record, "# ended after step 2000\n");
    EXPECT_EQ(fixed.record, usual.record);
    EXPECT_EQ(seven.record, "seed 7\n# ended after step 2000\n");
    EXPECT_EQ(firstLine(zero.record), "seed 0");
    EXPECT_NE(seven.picture, usual.picture);
    EXPECT_NE(zero.picture, seven.picture);
    // The same seed again is the same run.
    EXPECT_EQ(runSeeded(scratch, "again", {"--seed", "7"}).picture, seven.picture);
}

TEST(Seed, RandomRunsDifferAndEachOneRecordsItsSeed) {
    const test::ScratchFolder scratch;
    const SeededRun first = runSeeded(scratch, "first", {"--seed", "random"});
    const SeededRun second = runSeeded(scratch, "second", {"--seed", "random"});
    ASSERT_EQ(first.record.rfind("seed ", 0), 0u) << first.record;
    ASSERT_EQ(second.record.rfind("seed ", 0), 0u) << second.record;
    EXPECT_NE(firstLine(first.record), firstLine(second.record));
    EXPECT_NE(first.picture, second.picture);
    // Drawn from the seed it recorded.
    const std::string seed = firstLine(first.record).substr(5);
    EXPECT_EQ(runSeeded(scratch, "named", {"--seed", seed}).picture, first.picture);
}

TEST(Seed, ARecordedRunReplaysFromItsSeedUnlessSeedSaysOtherwise) {
    const test::ScratchFolder scratch;
    const SeededRun random = runSeeded(scratch, "random", {"--seed", "random"});
    const std::string& record = scratch.path("random.keys");
    // The replay records the seed it took from the file.
    const SeededRun replay = runSeeded(scratch, "replay", {"--keys", record});
    EXPECT_EQ(replay.picture, random.picture);
    EXPECT_EQ(replay.record, random.record);
    // --seed is the user's word and goes before the file's.
    EXPECT_EQ(runSeeded(scratch, "usual", {"--keys", record, "--seed", "327680"}).picture,
              runSeeded(scratch, "default", {}).picture);
}

} // namespace
} // namespace trazolin
