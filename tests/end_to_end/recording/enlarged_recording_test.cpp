// --record-scale on the real binary: each frame of a lossless recording is the run's picture at
// that step, every pixel as N × N, to the pixel; and the GIF's rates, which the binary refuses
// above what a GIF can show.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "decoded_video.hpp"
#include "png_reader.hpp"
#include "process_runner.hpp"
#include "scaled_pictures.hpp"
#include "scratch_folder.hpp"

namespace trazolin {
namespace {

using test::runTrazolin;

// Each frame's presentation time, in seconds.
std::vector<double> frameTimes(const std::string& path) {
    std::istringstream lines(
        test::runTool("ffprobe -v error -select_streams v -show_entries packet=pts_time -of csv=p=0 '" + path + "'"));
    std::vector<double> times;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) times.push_back(std::stod(line));
    }
    return times;
}

void run(const std::vector<std::string>& arguments) {
    const test::ProcessResult result = runTrazolin(arguments);
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    ASSERT_EQ(result.standardError, "");
}

class EnlargedRecording : public testing::TestWithParam<const char*> {};

TEST_P(EnlargedRecording, TwiceAsLargeIsThePictureOfEachStepWithItsPixelsDoubled) {
    // Circles renewed early, so that the frames hold curves and one-pixel outlines.
    const test::ScratchFolder folder;
    const std::string keys = folder.path("run.keys");
    test::writeFile(keys, "1 n\n2 n\n");
    const std::string video = folder.path(std::string("twice.") + GetParam());
    run({"--headless", "--steps", "600", "--keys", keys, "--record", video, "--record-scale", "2"});
    const std::vector<test::Picture> frames = test::decodeScaled(video, 2);
    const std::vector<double> times = frameTimes(video);
    ASSERT_FALSE(frames.empty());
    // 600 steps at 30 frames a second: frame k after step k · 50 / 3, and the frame at the end.
    for (const int k : {1, 18, 36}) {
        const std::string png = folder.path("step.png");
        run({"--headless", "--steps", std::to_string(k * 50 / 3), "--keys", keys, "--png", png});
        std::size_t shown = static_cast<std::size_t>(k);
        if (std::string(GetParam()) == "gif") {
            // Repeated pictures are merged: the one shown is the last begun by then.
            for (shown = 0; shown + 1 < times.size() && times[shown + 1] <= std::round(k * 100.0 / 30) / 100 + 1e-9;) {
                ++shown;
            }
        }
        ASSERT_LT(shown, frames.size());
        EXPECT_TRUE(frames[shown] == test::scaledRgb(readIndexedPng(png).colours, 2)) << "frame " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(LosslessFormats, EnlargedRecording, testing::Values("mkv", "gif"),
                         [](const auto& info) { return std::string(info.param); });

TEST(GifRates, AboveFiftyFramesASecondAGifIsRefusedWithTheRatesItShows) {
    const test::ScratchFolder folder;
    const std::string gif = folder.path("fast.gif");
    for (const int fps : {51, 60, 120}) {
        const test::ProcessResult result =
            runTrazolin({"--headless", "--steps", "10", "--record", gif, "--record-fps", std::to_string(fps)});
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.standardError, "trazolin: --record " + gif + " --record-fps " + std::to_string(fps) +
                                            ": a GIF shows 1 to 50 frames a second, each for two hundredths at least "
                                            "(see trazolin --help)\n");
    }
    EXPECT_TRUE(folder.names().empty());
    run({"--headless", "--steps", "10", "--record", gif, "--record-fps", "50"});
}

} // namespace
} // namespace trazolin
