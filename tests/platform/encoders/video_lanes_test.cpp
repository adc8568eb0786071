// Videos whose frames several codecs coded side by side, each a stretch from a key frame, play
// as one stream; and frames made larger come back pixel for pixel where the format is lossless.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "lossy_picture.hpp"
#include "platform/encoders/av_encoder.hpp"
#include "scaled_pictures.hpp"
#include "scratch_folder.hpp"

namespace trazolin {
namespace {

constexpr int fps = 30;
// Not a multiple of the 7-frame stretches used below: five full ones end at frame 34, and a short
// one of five frames, 35 to 39, tests the end of the stream.
constexpr int frameCount = 40;

// An outlined square that travels and changes colour over one-pixel lines.
std::vector<test::Colours> travellingSquare() {
    std::vector<test::Colours> frames;
    for (int k = 0; k < frameCount; ++k) {
        // The square stays inside the picture throughout: at frame 39 it starts at 283, 167 and
        // ends before 323, 207.
        const int left = 10 + 7 * k, top = 50 + 3 * k;
        frames.push_back(test::paint([&](int x, int y) {
            const bool inside = x >= left && x < left + 40 && y >= top && y < top + 40;
            const bool edge = inside && (x == left || x == left + 39 || y == top || y == top + 39);
            // Colours run from 1 to 15 and start over at frame 15, so the outline never takes the
            // background's 0 and differs from one frame to the next. A frame out of its place
            // therefore shows.
            if (edge) return static_cast<std::uint8_t>(1 + k % 15);
            return static_cast<std::uint8_t>(y % 60 == 0 ? 14 : x % 80 == 0 ? 3 : 0);
        }));
    }
    return frames;
}

// Records the frames with silent sound at the given scale, handing `plan` on to the encoder. The
// inner block ends the encoder's life before the descriptor is closed.
void record(const std::string& path, VideoFormat format, int scale, std::optional<LanePlan> plan,
            const std::vector<test::Colours>& frames) {
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);
    {
        AvEncoder encoder(VideoSettings{format, fps, out, true, path, scale}, plan);
        // One frame's worth of silence, given again with each picture so that sound and video
        // advance together.
        const std::vector<std::int16_t> silence(VideoEncoder::sampleRate / fps, 0);
        for (const test::Colours& frame : frames) {
            encoder.addSamples(silence);
            encoder.addFrame(FramePixels(frame.data(), frame.size()));
        }
        encoder.finish(Nanoseconds{frameCount} * nanosecondsPerSecond / fps);
    }
    ::close(out);
}

// One pixel of each scale × scale block of an enlarged RGB frame: the raster's own pixels, each
// of which 4:2:0 codes in blocks of its own colour from a scale of 2 on.
test::RgbFrame oneEachBlock(const test::Picture& enlarged, int scale) {
    constexpr int w = DisplaySurface::width, h = DisplaySurface::height;
    test::RgbFrame frame(std::size_t{w} * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Takes the top left pixel of the block, three bytes each. At scale 2, pixel (3, 1) is
            // read from (1 * 2 * 1280 + 3 * 2) * 3 = 7698. At scale 1 the frame is copied as it
            // is.
            const std::size_t from = (static_cast<std::size_t>(y) * scale * w * scale + static_cast<std::size_t>(x) * scale) * 3;
            std::copy_n(enlarged.begin() + static_cast<std::ptrdiff_t>(from), 3,
                        frame.begin() + static_cast<std::ptrdiff_t>((static_cast<std::size_t>(y) * w + x) * 3));
        }
    }
    return frame;
}

// Lossless video must match in every enlarged pixel. Lossy video is first brought back to the
// raster's size, because showsPicture compares it with the picture's original colour numbers.
void expectFrames(const std::string& path, VideoFormat format, int scale, const std::vector<test::Colours>& frames) {
    const bool lossless = format == VideoFormat::mkv;
    const std::vector<test::Picture> decoded = test::decodeScaled(path, scale);
    ASSERT_EQ(decoded.size(), frames.size());
    for (std::size_t k = 0; k < frames.size(); ++k) {
        if (lossless) {
            EXPECT_TRUE(decoded[k] == test::scaledRgb(frames[k], scale)) << "frame " << k;
        } else {
            EXPECT_TRUE(test::showsPicture(oneEachBlock(decoded[k], scale), frames[k].data())) << "frame " << k;
        }
    }
}

struct FormatCase {
    VideoFormat format;
    const char* name;
};
// GoogleTest finds this by the argument's type and prints the format's name instead of the
// struct's raw bytes.
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class CodedApart : public testing::TestWithParam<FormatCase> {};

TEST_P(CodedApart, StretchesFromKeyFramesJoinIntoOneStream) {
    const test::ScratchFolder folder;
    const std::string path = folder.path(std::string("lanes.") + GetParam().name);
    const std::vector<test::Colours> frames = travellingSquare();
    // The short stretches put several joins into 40 frames; the 7 here and the one in the key
    // frame check below must change together.
    record(path, GetParam().format, 1, LanePlan{3, 7}, frames);
    expectFrames(path, GetParam().format, 1, frames);
    // Each frame in its place (after the first, which the sound's codec may delay), a key frame
    // where each stretch starts.
    std::istringstream packets(test::runTool("ffprobe -v error -select_streams v -show_entries packet=pts_time,flags "
                                             "-of csv=p=0 '" + path + "'"));
    int k = 0;
    double first = 0;
    // Each line is one packet, a time and its flags parted by a comma, so k is both the frame's
    // number and, after the loop, the count of packets.
    for (std::string line; std::getline(packets, line); ++k) {
        const auto comma = line.find(',');
        ASSERT_NE(comma, std::string::npos) << line;
        const double at = std::stod(line.substr(0, comma));
        // Times are measured from the first packet, so a constant delay of the whole video does
        // not count as an error.
        if (k == 0) first = at;
        EXPECT_NEAR(at - first, static_cast<double>(k) / fps, 0.001) << "frame " << k;
        if (k % 7 == 0) {
            // ffprobe puts K first in the flags of a key frame; frames 0, 7, 14, 21, 28 and 35
            // must have it.
            EXPECT_EQ(line[comma + 1], 'K') << "frame " << k;
        }
    }
    EXPECT_EQ(k, frameCount);
}

INSTANTIATE_TEST_SUITE_P(Formats, CodedApart,
                         testing::Values(FormatCase{VideoFormat::mkv, "mkv"}, FormatCase{VideoFormat::mp4, "mp4"},
                                         FormatCase{VideoFormat::webm, "webm"}),
                         [](const auto& info) { return std::string(info.param.name); });

class Enlarged : public testing::TestWithParam<FormatCase> {};

TEST_P(Enlarged, TwiceAsLargeEveryFrameIsItsPicturesPixelsDoubled) {
    const test::ScratchFolder folder;
    const std::string path = folder.path(std::string("twice.") + GetParam().name);
    const std::vector<test::Colours> frames = travellingSquare();
    // No plan is given here, unlike in the test above: this one is about the scale.
    record(path, GetParam().format, 2, std::nullopt, frames);
    expectFrames(path, GetParam().format, 2, frames);
}

// The two formats cover both ways of comparing: MKV pixel for pixel at the doubled size, MP4 by
// one pixel of each 2 × 2 block.
INSTANTIATE_TEST_SUITE_P(Formats, Enlarged,
                         testing::Values(FormatCase{VideoFormat::mkv, "mkv"}, FormatCase{VideoFormat::mp4, "mp4"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace trazolin
