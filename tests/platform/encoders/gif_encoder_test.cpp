// GIFs written by the encoder and read back by the ffmpeg tool: when each frame shows and for
// how long, at every rate a GIF can show, and pictures that stretch its codes, at every scale.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <sstream>
#include <stdexcept>

#include "decoded_video.hpp"
#include "platform/encoders/gif_encoder.hpp"
#include "scaled_pictures.hpp"
#include "scratch_folder.hpp"

namespace trazolin {
namespace {

using test::Colours;

void writeGif(const std::string& path, int fps, int scale, const std::vector<Colours>& pictures) {
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);
    {
        GifEncoder encoder(VideoSettings{VideoFormat::gif, fps, out, true, path, scale});
        for (const Colours& picture : pictures) encoder.addFrame(FramePixels(picture.data(), picture.size()));
        // As a recording ends: with its last frame.
        encoder.finish(static_cast<Nanoseconds>(pictures.size()) * nanosecondsPerSecond / fps);
    }
    ::close(out);
}

struct Packet {
    double start, length;  // seconds
};

std::vector<Packet> packetsOf(const std::string& path) {
    std::istringstream lines(test::runTool(
        "ffprobe -v error -select_streams v -show_entries packet=pts_time,duration_time -of csv=p=0 '" + path + "'"));
    std::vector<Packet> packets;
    for (std::string line; std::getline(lines, line);) {
        const auto comma = line.find(',');
        if (comma == std::string::npos) continue;
        packets.push_back({std::stod(line.substr(0, comma)), std::stod(line.substr(comma + 1))});
    }
    return packets;
}

TEST(GifTiming, AtEveryRateItShowsEachFrameLastsTwoHundredthsAndStartsWithin5msOfItsTime) {
    const test::ScratchFolder folder;
    constexpr double slack = 1e-9;
    for (int fps = 1; fps <= gifFastestFrameRate; ++fps) {
        // A little over a second, each picture unlike the one before.
        const int count = fps + 2;
        std::vector<Colours> pictures;
        Colours picture(std::size_t{DisplaySurface::width} * DisplaySurface::height, 0);
        for (int k = 0; k < count; ++k) {
            picture[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(1 + k % 15);
            pictures.push_back(picture);
        }
        const std::string path = folder.path("rate" + std::to_string(fps) + ".gif");
        writeGif(path, fps, 1, pictures);
        const std::vector<Packet> packets = packetsOf(path);
        ASSERT_EQ(packets.size(), static_cast<std::size_t>(count)) << fps << " frames a second";
        for (int k = 0; k < count; ++k) {
            const Packet& packet = packets[static_cast<std::size_t>(k)];
            EXPECT_NEAR(packet.start, static_cast<double>(k) / fps, 0.005 + slack) << fps << " fps, frame " << k;
            EXPECT_GE(packet.length, 0.02 - slack) << fps << " fps, frame " << k;
        }
        EXPECT_NEAR(packets.back().start + packets.back().length, static_cast<double>(count) / fps, 0.005 + slack)
            << fps << " frames a second";
    }
}

TEST(GifTiming, AboveFiftyFramesASecondTheEncoderRefuses) {
    EXPECT_THROW(GifEncoder(VideoSettings{VideoFormat::gif, gifFastestFrameRate + 1, -1, true, "x.gif"}),
                 std::invalid_argument);
}

TEST(GifTiming, AStillLongerThanTheLongestDelayGoesOnInFramesThatChangeNothing) {
    const test::ScratchFolder folder;
    const std::string path = folder.path("still.gif");
    // One frame a second for 700 s, all alike: one picture for 70000 hundredths.
    const Colours picture = test::paint([](int x, int y) { return static_cast<std::uint8_t>((x + y) % 16); });
    writeGif(path, 1, 1, std::vector<Colours>(700, picture));
    double total = 0;
    for (const Packet& packet : packetsOf(path)) {
        EXPECT_LE(packet.length, 655.35);
        total += packet.length;
    }
    EXPECT_NEAR(total, 700.0, 1e-6);
    for (const test::Picture& frame : test::decodeScaled(path, 1)) EXPECT_TRUE(frame == test::scaledRgb(picture, 1));
}

// Noise leaves the codes no string to grow: the code table fills and starts again many times in
// one frame. One colour makes the longest strings. Each frame holds only what changed, with a
// free colour for what did not (none is free after noise over noise).
struct PicturesCase {
    const char* name;
    int scale;
};
void PrintTo(const PicturesCase& c, std::ostream* out) { *out << c.name; }

class GifPictures : public testing::TestWithParam<PicturesCase> {};

TEST_P(GifPictures, ComeBackExactly) {
    std::mt19937 random(22);
    const auto noise = [&random](int, int) { return static_cast<std::uint8_t>(random() % 16); };
    const std::vector<Colours> pictures{
        test::paint(noise),
        test::paint(noise),
        test::paint([](int, int) { return std::uint8_t{9}; }),
        test::paint([](int x, int y) { return static_cast<std::uint8_t>(x / 7 % 3 == 0 && y > 100 ? 4 : 9); }),
        test::paint([](int x, int y) { return static_cast<std::uint8_t>(x == 639 || y == 479 ? 15 : 9); }),
    };
    const test::ScratchFolder folder;
    const std::string path = folder.path("pictures.gif");
    writeGif(path, 10, GetParam().scale, pictures);
    const std::vector<test::Picture> frames = test::decodeScaled(path, GetParam().scale);
    ASSERT_EQ(frames.size(), pictures.size());
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        EXPECT_TRUE(frames[k] == test::scaledRgb(pictures[k], GetParam().scale)) << "frame " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, GifPictures,
                         testing::Values(PicturesCase{"asTheyAre", 1}, PicturesCase{"twice", 2},
                                         PicturesCase{"fourTimes", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace trazolin
