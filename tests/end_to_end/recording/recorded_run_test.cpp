// The binary records runs; the ffmpeg tool decodes them; the frames are checked against the
// pictures the binary writes with --png for the steps they show.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "decoded_video.hpp"
#include "lossy_picture.hpp"
#include "png_reader.hpp"
#include "process_runner.hpp"
#include "scratch_folder.hpp"

namespace trazolin {
namespace {

namespace fs = std::filesystem;
using test::runTrazolin;

constexpr int steps = 3000;  // six seconds at the default pace
constexpr int fps = 30;
constexpr int frames = steps * fps / 500;
// A few patterns, steered: squares renewed at once, then circles and a scatter later.
constexpr const char* patternKeys = "1 n\n2 n\n3 6\n700 8\n1400 n\n2200 n\n";

class RecordedRun : public testing::Test {
protected:
    std::string file(const std::string& name) const { return folder_.path(name); }
    std::string keys(const std::string& name, const std::string& text) const {
        test::writeFile(file(name), text);
        return file(name);
    }
    void run(std::vector<std::string> arguments) const {
        const test::ProcessResult result = runTrazolin(arguments);
        ASSERT_EQ(result.exitStatus, 0) << result.standardError;
        ASSERT_EQ(result.standardError, "");
    }

    // The run's picture after `step`, as --png writes it (step 0: start-up, a cleared screen).
    std::vector<std::uint8_t> pictureAfter(int step, const std::string& keyFile) const {
        if (step == 0) return std::vector<std::uint8_t>(std::size_t{DisplaySurface::width} * DisplaySurface::height, 0);
        const std::string png = file("step" + std::to_string(step) + ".png");
        run({"--headless", "--steps", std::to_string(step), "--keys", keyFile, "--png", png});
        return readIndexedPng(png).colours;
    }

    test::ScratchFolder folder_;
};

struct FormatCase {
    const char* extension;
    bool lossless;
};
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.extension; }

class RecordedFormat : public RecordedRun, public testing::WithParamInterface<FormatCase> {};

TEST_P(RecordedFormat, FramesAreThePicturesOfTheStepsTheyShow) {
    const std::string keyFile = keys("patterns.keys", patternKeys);
    const std::string video = file(std::string("run.") + GetParam().extension);
    run({"--headless", "--steps", std::to_string(steps), "--keys", keyFile, "--record", video});
    const bool gif = std::string(GetParam().extension) == "gif";

    const test::DecodedVideo decoded = test::decodeFrames(video);
    ASSERT_FALSE(decoded.frames.empty());
    for (const int k : {0, 1, frames / 2, frames - 1}) {
        // At the default pace step s ends at s / 500 s: frame k shows step floor(k · 50 / 3).
        const std::vector<std::uint8_t> colours = pictureAfter(k * 50 / 3, keyFile);
        std::size_t shown = static_cast<std::size_t>(k);
        if (gif) {
            // Repeated pictures are merged: the one shown at k / fps is the last begun by then.
            const double at = std::round(k * 100.0 / fps) / 100.0 + 1e-9;
            for (shown = 0; shown + 1 < decoded.times.size() && decoded.times[shown + 1] <= at;) ++shown;
        }
        ASSERT_LT(shown, decoded.frames.size());
        if (GetParam().lossless) {
            EXPECT_TRUE(decoded.frames[shown] == test::toRgb(colours.data())) << "frame " << k;
        } else {
            EXPECT_TRUE(test::showsPicture(decoded.frames[shown], colours.data())) << "frame " << k;
        }
    }

    // The run's frames and the one at its end.
    const test::VideoFacts facts = test::probeVideo(video);
    const double seconds = (frames + 1.0) / fps;
    if (gif) {
        EXPECT_NEAR(facts.duration, seconds, 0.010);
    } else {
        EXPECT_EQ(facts.frameCount, frames + 1);
        EXPECT_DOUBLE_EQ(facts.frameRate, fps);
        EXPECT_NEAR(facts.duration, seconds, 1.0 / fps);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RecordedFormat,
                         testing::Values(FormatCase{"gif", true}, FormatCase{"mkv", true}, FormatCase{"mp4", false},
                                         FormatCase{"webm", false}),
                         [](const auto& info) { return std::string(info.param.extension); });

std::vector<std::int16_t> wavSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::int16_t> samples;
    for (std::size_t at = 44; at + 1 < bytes.size(); at += 2) {
        samples.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                                    (static_cast<std::uint8_t>(bytes[at + 1]) << 8)));
    }
    return samples;
}

// Each stretch of sound: where it starts, how long it lasts and its pitch, from the span of its
// zero crossings (so that how its edges were smoothed does not count).
struct Tone {
    double start, length, hertz;
};

std::vector<Tone> tonesOf(const std::vector<std::int16_t>& samples) {
    constexpr double rate = 48000;
    constexpr int loud = 2000;               // the wave's peak is 8000
    constexpr std::size_t gap = 48;          // a millisecond of quiet ends a tone
    std::vector<Tone> tones;
    std::size_t i = 0;
    while (i < samples.size()) {
        while (i < samples.size() && std::abs(samples[i]) < loud) ++i;
        if (i == samples.size()) break;
        const std::size_t first = i;
        // A crossing counts where a loud sample's sign differs from the loud one before it, so
        // that neither the slopes between nor a codec's low noise add any.
        std::size_t last = i, crossings = 0, firstCrossing = 0, lastCrossing = 0;
        bool negative = samples[i] < 0;
        for (std::size_t quiet = 0; i < samples.size() && quiet < gap; ++i) {
            quiet = std::abs(samples[i]) < loud ? quiet + 1 : 0;
            if (quiet != 0) continue;
            last = i;
            if ((samples[i] < 0) != negative) {
                negative = !negative;
                if (crossings++ == 0) firstCrossing = i;
                lastCrossing = i;
            }
        }
        const double length = static_cast<double>(last - first + 1) / rate;
        const double span = static_cast<double>(lastCrossing - firstCrossing) / rate;
        const double hertz = crossings > 1 ? static_cast<double>(crossings - 1) / 2 / span : 0;
        tones.push_back({static_cast<double>(first) / rate, length, hertz});
    }
    return tones;
}

class RecordedSound : public RecordedRun, public testing::WithParamInterface<FormatCase> {};

TEST_P(RecordedSound, TheTonesAreThoseOfTheWav) {
    // Tones on at the first step, over circles that bounce often.
    const std::string keyFile = keys("tones.keys", "1 c\n2 n\n");
    const std::string video = file(std::string("tones.") + GetParam().extension);
    const std::string wav = file("tones.wav");
    run({"--headless", "--steps", "1500", "--keys", keyFile, "--wav", wav, "--record", video});
    const std::vector<std::int16_t> expected = wavSamples(wav);
    const std::vector<std::int16_t> sound = test::decodeSound(video);
    if (GetParam().lossless) {
        EXPECT_TRUE(sound == expected) << sound.size() << " samples against " << expected.size();
        return;
    }
    const std::vector<Tone> want = tonesOf(expected);
    const std::vector<Tone> got = tonesOf(sound);
    ASSERT_GE(want.size(), 3u);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t t = 0; t < want.size(); ++t) {
        EXPECT_NEAR(got[t].start, want[t].start, 0.002) << "tone " << t;
        EXPECT_NEAR(got[t].length, want[t].length, 0.002) << "tone " << t;
        EXPECT_GT(want[t].hertz, 37.0) << "tone " << t;
        EXPECT_NEAR(got[t].hertz, want[t].hertz, want[t].hertz * 0.02) << "tone " << t;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RecordedSound,
                         testing::Values(FormatCase{"mkv", true}, FormatCase{"mp4", false}, FormatCase{"webm", false}),
                         [](const auto& info) { return std::string(info.param.extension); });

TEST_F(RecordedRun, ARunFromAnotherSeedIsRecordedFromThatSeed) {
    const std::string video = file("seeded.mkv");
    run({"--headless", "--seed", "12345", "--steps", "600", "--record", video});
    const test::DecodedVideo decoded = test::decodeFrames(video);
    ASSERT_EQ(decoded.frames.size(), 37u);
    const std::string png = file("seeded.png");
    run({"--headless", "--seed", "12345", "--steps", std::to_string(35 * 50 / 3), "--png", png});
    EXPECT_TRUE(decoded.frames[35] == test::toRgb(readIndexedPng(png).colours.data()));
}

TEST_F(RecordedRun, ToneslessVideosStillCarryASilentTrack) {
    const std::string video = file("quiet.mp4");
    run({"--headless", "--steps", "500", "--record", video});
    const std::vector<std::int16_t> sound = test::decodeSound(video);
    EXPECT_NEAR(static_cast<double>(sound.size()), 48000.0, 1024);
    EXPECT_TRUE(std::all_of(sound.begin(), sound.end(), [](std::int16_t s) { return s == 0; }));
}

TEST_F(RecordedRun, RecordingsThatCannotBeMadeAreRefusedBeforeTheRun) {
    const std::string fifo = file("pipe.mp4");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Refusal {
        std::vector<std::string> arguments;
        std::string line;
    };
    for (const Refusal& r : std::vector<Refusal>{
             {{"--record", file("run.avi")},
              "--record " + file("run.avi") + ": the format follows the file's extension, .gif, .mkv, .mp4 or .webm"},
             {{"--record", file("missing/run.gif")},
              "--record " + file("missing/run.gif") + ": cannot write it: " + std::strerror(ENOENT)},
             {{"--record", fifo},
              "--record " + fifo + ": an MP4 is written with seeks, into a file only; a pipe or standard output "
                                   "takes .mkv, .webm or .gif"}}) {
        std::vector<std::string> arguments{"--headless", "--steps", "10"};
        arguments.insert(arguments.end(), r.arguments.begin(), r.arguments.end());
        const test::ProcessResult result = runTrazolin(arguments);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.standardError, "trazolin: " + r.line + " (see trazolin --help)\n");
    }
    EXPECT_EQ(folder_.names(), std::vector<std::string>{"pipe.mp4"});
}

// What the binary writes to standard error when that is a terminal (a pseudo-terminal here).
// Standard input is the terminal too (the keys left to a keyboard) and standard output a file.
std::string standardErrorOnATerminal(const std::vector<std::string>& arguments, const std::string& output,
                                     int& status) {
    int terminal = -1, child = -1;
    if (::openpty(&terminal, &child, nullptr, nullptr, nullptr) != 0) return {};
    std::vector<std::string> words{TRAZOLIN_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, child, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, child, 2);
    posix_spawn_file_actions_addclose(&actions, terminal);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(child);
    std::string text;
    char buffer[4096];
    // The terminal reads EIO once the child has closed its side.
    for (ssize_t n; spawned == 0 && (n = ::read(terminal, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    ::close(terminal);
    if (spawned == 0) ::waitpid(pid, &status, 0);
    return text;
}

TEST_F(RecordedRun, OnATerminalAProgressLineCountsTheFramesAndGoes) {
    int status = -1;
    const std::string shown = standardErrorOnATerminal({"--headless", "--steps", "20000", "--record", file("run.mp4")},
                                                       file("output.txt"), status);
    ASSERT_TRUE(WIFEXITED(status)) << shown;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(shown.find(" of 20000 steps, "), std::string::npos) << shown;
    EXPECT_NE(shown.find(" frames, "), std::string::npos) << shown;
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K");  // gone at the end
}

TEST_F(RecordedRun, AFullDiskEndsInOneLineAndLeavesNoPartialFile) {
    // A small file system of the test's own, filled by the recording.
    const std::string small = file("small");
    fs::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string video = small + "/run.mkv";
    const test::ProcessResult result = runTrazolin({"--headless", "--steps", "3000", "--record", video});
    const std::vector<std::string> left = test::namesIn(small);
    ::umount(small.c_str());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError, "trazolin: --record " + video + ": cannot write it: " + std::strerror(ENOSPC) + "\n");
    EXPECT_TRUE(left.empty());
}

} // namespace
} // namespace trazolin
