// Whatever ends a recorded run, its video ends on the picture the run ended with: the last frame
// is the --png of the same run, in every format. Each run renews its pattern in its last step,
// so a frame that showed an earlier step would be far from the final picture.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "decoded_video.hpp"
#include "lossy_picture.hpp"
#include "png_reader.hpp"
#include "process_runner.hpp"
#include "scratch_folder.hpp"

namespace trazolin {
namespace {

// Heading right for 299 steps, then a new pattern: keys from standard input, one a step.
const std::string keysThenRenewal = std::string(299, '6') + "n";

struct Ending {
    const char* name;
    // The run's own options, the keys file (when there is one) written into the folder first.
    std::vector<std::string> options;
    const char* keysFile;
    bool keysFromInput;
    bool signalled;      // SIGTERM once standard input is used up
    bool outputFails;    // the --wav's folder is taken away during the run
    int exitStatus;      // -1: ended by the signal
};

struct FinalCase {
    Ending ending;
    const char* format;
};

void PrintTo(const FinalCase& c, std::ostream* out) { *out << c.ending.name << "_" << c.format; }

double lastFrameLength(const std::string& path) {
    std::istringstream lengths(test::runTool(
        "ffprobe -v error -select_streams v -show_entries packet=duration_time -of csv=p=0 '" + path + "'"));
    double last = 0;
    for (std::string line; std::getline(lengths, line);) {
        if (!line.empty()) last = std::stod(line);
    }
    return last;
}

class FinalPicture : public testing::TestWithParam<FinalCase> {};

TEST_P(FinalPicture, TheLastFrameIsThePngOfTheSameRun) {
    const Ending& ending = GetParam().ending;
    const test::ScratchFolder folder;
    const test::ScratchFolder lost;
    const std::string video = folder.path(std::string("run.") + GetParam().format);
    const std::string png = folder.path("run.png");
    test::ProcessSpec spec;
    spec.arguments = {"--headless", "--record", video, "--png", png};
    spec.arguments.insert(spec.arguments.end(), ending.options.begin(), ending.options.end());
    if (ending.keysFile != nullptr) {
        test::writeFile(folder.path("run.keys"), ending.keysFile);
        spec.arguments.insert(spec.arguments.end(), {"--keys", folder.path("run.keys")});
    }
    if (ending.outputFails) spec.arguments.insert(spec.arguments.end(), {"--wav", lost.path("run.wav")});
    if (ending.keysFromInput) {
        spec.inputKind = test::InputKind::pipe;
        spec.input = keysThenRenewal;
        spec.whileInputOpen = [&](int pid) {
            if (ending.outputFails) {
                ASSERT_TRUE(test::waitForOpenFiles(pid, lost.folder(), 1));
                std::filesystem::remove_all(lost.folder());
            }
            if (ending.signalled) {
                // The run takes its 300 keys and waits for more.
                std::this_thread::sleep_for(std::chrono::seconds(1));
                ::kill(pid, SIGTERM);
            }
        };
    }
    const test::MeasuredResult result = test::runMeasured(spec);
    EXPECT_EQ(result.exitStatus, ending.exitStatus) << result.standardError;
    EXPECT_EQ(result.signal, ending.signalled ? SIGTERM : 0);

    const std::vector<std::uint8_t> final = readIndexedPng(png).colours;
    const std::string format = GetParam().format;
    const bool lossless = format == "gif" || format == "mkv";
    const test::DecodedVideo decoded = test::decodeFrames(video);
    ASSERT_GE(decoded.frames.size(), 2u);
    if (lossless) {
        EXPECT_TRUE(decoded.frames.back() == test::toRgb(final.data()));
    } else {
        EXPECT_TRUE(test::showsPicture(decoded.frames.back(), final.data()));
    }
    // Shown as long as a frame lasts, and never so briefly that a viewer would stretch it.
    if (format == "gif") {
        EXPECT_GE(lastFrameLength(video), 0.02 - 1e-9);
    }
}

const Ending byKey{"byKey", {}, "1 n\n104 n\n105 q\n", false, false, false, 0};
// One frame a second: the start-up picture, then the one at the end.
const Ending bySteps{"bySteps", {"--steps", "260", "--record-fps", "1"}, "1 n\n259 n\n", false, false, false, 0};
const Ending bySignal{"bySignal", {}, nullptr, true, true, false, -1};
const Ending byFailedOutput{"byFailedOutput", {}, nullptr, true, false, true, 1};

std::vector<FinalCase> everyEndingInEveryFormat() {
    std::vector<FinalCase> cases;
    for (const Ending& ending : {byKey, bySteps, bySignal, byFailedOutput}) {
        for (const char* format : {"gif", "mkv", "mp4", "webm"}) cases.push_back({ending, format});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Endings, FinalPicture, testing::ValuesIn(everyEndingInEveryFormat()), [](const auto& info) {
    return std::string(info.param.ending.name) + "_" + info.param.format;
});

} // namespace
} // namespace trazolin
