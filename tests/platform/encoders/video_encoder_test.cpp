/*
 * Encodes the same short run, with pictures and a tone, into four video formats and checks what
 * comes back from the finished files. The fixture makes the frames, the samples and a temporary
 * folder; a test then feeds them through an encoder and compares the decoded result with the
 * originals, exactly for lossless formats and by likeness for lossy ones. GIF takes its own
 * branches, because it has no sound and merges repeated pictures. Further tests write through a
 * pipe, onto a full device, and check how a format is picked from a file name.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "animator/step_loop.hpp"
#include "decoded_video.hpp"
#include "lossy_picture.hpp"
#include "platform/encoders/av_encoder.hpp"
#include "platform/encoders/gif_encoder.hpp"
#include "platform/sound/square_wave.hpp"
#include "runtime/quiet_host.hpp"

namespace trazolin {
namespace {

namespace fs = std::filesystem;
using test::RgbFrame;

constexpr int fps = 30;
constexpr int frameCount = 40;
// The encode function takes this many samples for each frame, so the tone must hold at least
// frameCount times as many or the last spans would run past its end.
constexpr int samplesPerFrame = VideoEncoder::sampleRate / fps;
// Multiplying before dividing loses less to rounding: 40 frames at 30 a second come to 1333333333
// ns.
constexpr Nanoseconds length = Nanoseconds{frameCount} * nanosecondsPerSecond / fps;

// Every colour of the palette as a square of its own along the top, so that a lossy format's
// frames show whether each colour keeps its RGB: a run's own colours are mostly one-pixel lines,
// whose chroma 4:2:0 shares with their neighbours.
void drawPaletteCard(std::vector<std::uint8_t>& picture) {
    // Sixteen squares of 40 pixels fill the 640-pixel width exactly; a wider side would run over
    // the row's end.
    constexpr int side = 40;
    for (int colour = 0; colour < 16; ++colour) {
        for (int y = 0; y < side; ++y) {
            const auto row = picture.begin() + std::ptrdiff_t{y} * DisplaySurface::width + colour * side;
            std::fill(row, row + side, static_cast<std::uint8_t>(colour));
        }
    }
}

// A real run's pictures at 30 frames a second, frame k after step floor(k * 50 / 3), with a
// still in the middle (frames 20 to 25 repeat one picture) and the palette's colours over the
// last ten.
std::vector<std::vector<std::uint8_t>> runFrames() {
    QuietHost host;
    Runtime runtime(host, RunSettings{});
    PatternState state;
    startUp(state, runtime);
    std::vector<std::vector<std::uint8_t>> frames;
    std::int64_t steps = 0;
    for (int k = 0; k < frameCount; ++k) {
        // Frame 20 shows step 333, and so do frames 21 to 25. Frame 26 goes on as if the five
        // repeats had not happened: 21 * 50 / 3 = 350. The last frame, 39, shows step 566.
        const std::int64_t shows = k <= 20 ? k * 50 / 3 : k <= 25 ? 20 * 50 / 3 : (k - 5) * 50 / 3;
        // The count carries over between frames, so the run only moves forward; during the still
        // this loop does nothing and the same surface is copied again.
        for (; steps < shows; ++steps) runStep(state, runtime);
        frames.emplace_back(runtime.surface.pixels().begin(), runtime.surface.pixels().end());
        // The card goes onto the copy, not the runtime's surface, so the run's own later pictures
        // are unaffected.
        if (k >= frameCount - 10) drawPaletteCard(frames.back());
    }
    return frames;
}

// A 440 Hz tone for half a second, then silence, to the end of the last frame.
std::vector<std::int16_t> toneSamples() {
    SquareWave wave;
    std::vector<std::int16_t> samples;
    wave.sound(0, toneDivisor(440));
    wave.silence(nanosecondsPerSecond / 2);
    // Both earlier calls only mark changes at a time; the samples are collected here, up to the
    // end of the video.
    wave.finish(length, samples);
    return samples;
}

std::unique_ptr<VideoEncoder> openEncoder(const VideoSettings& settings) {
    if (settings.format == VideoFormat::gif) return std::make_unique<GifEncoder>(settings);
    return std::make_unique<AvEncoder>(settings);
}

// Gives the encoder each frame's sound just before its picture, then ends the recording at
// `length`. The samples go to GIF as well, though its file is not checked for sound.
void encode(VideoEncoder& encoder, const std::vector<std::vector<std::uint8_t>>& frames,
            const std::vector<std::int16_t>& samples) {
    for (int k = 0; k < frameCount; ++k) {
        const auto first = samples.begin() + std::ptrdiff_t{k} * samplesPerFrame;
        encoder.addSamples(std::span(first, samplesPerFrame));
        encoder.addFrame(FramePixels(frames[static_cast<std::size_t>(k)].data(), frames[0].size()));
    }
    encoder.finish(length);
}

// What a format should give back. `name` is both the test's name and the file's extension, and
// `lossless` chooses between exact comparison and likeness. GIF's audioCodec is empty because its
// test returns before sound is looked at.
struct FormatCase {
    VideoFormat format;
    const char* name;
    bool lossless;
    const char* videoCodec;
    const char* audioCodec;
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

// GoogleTest builds a new fixture for each test, so the run and the tone are made afresh every
// time and tests share no files.
class VideoFile : public testing::TestWithParam<FormatCase> {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "trazolin-video-XXXXXX").string();
        // mkdtemp replaces the X's inside the string itself, which is why the pattern is a
        // modifiable local and is read only after the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
    }
    void TearDown() override { fs::remove_all(directory_); }

    std::string file(const std::string& name) const { return (directory_ / name).string(); }
    std::string target() const { return file(std::string("out.") + GetParam().name); }

    // The path is always the target, even when the descriptor is a pipe or the full device; error
    // messages are expected to name it.
    VideoSettings settings(int descriptor, bool seekable) const {
        return VideoSettings{GetParam().format, fps, descriptor, seekable, target()};
    }

    // Writes the frames and sound into the target, through a descriptor that cannot seek when
    // `throughPipe` (a reader copies the pipe into the file).
    void record(bool throughPipe) {
        const int file = ::open(target().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        if (!throughPipe) {
            // The encoder lives only in this block, so it is gone before its descriptor is closed
            // below.
            auto encoder = openEncoder(settings(file, true));
            encode(*encoder, frames, samples);
        } else {
            int ends[2];
            ASSERT_EQ(::pipe(ends), 0);
            // The reader must run alongside the encoder: a pipe holds little, and writes would
            // block for good once it was full. Its loop ends when read returns 0, which needs the
            // writing end closed, hence the close before the join.
            std::thread reader([&] {
                char buffer[1 << 16];
                for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
                    ASSERT_EQ(::write(file, buffer, static_cast<std::size_t>(n)), n);
                }
            });
            {
                auto encoder = openEncoder(settings(ends[1], false));
                encode(*encoder, frames, samples);
            }
            ::close(ends[1]);
            reader.join();
            ::close(ends[0]);
        }
        ::close(file);
    }

    // The exact picture at frame k, as the decoder's RGB.
    RgbFrame expected(int k) const { return test::toRgb(frames[static_cast<std::size_t>(k)].data()); }
    void expectFramesAsRecorded() const {
        const test::DecodedVideo video = test::decodeFrames(target());
        if (GetParam().format == VideoFormat::gif) {
            // Repeated pictures are merged: the frame shown at k / fps is the last that starts by then.
            ASSERT_EQ(video.frames.size(), video.times.size());
            for (int k = 0; k < frameCount; ++k) {
                // GIF times are whole hundredths of a second, so frame 1 is looked for at 0.03 s
                // and frame 2 at 0.07 s. The small slack in the search below absorbs
                // floating-point error.
                const double at = std::round(k * 100.0 / fps) / 100.0;
                std::size_t shown = 0;
                while (shown + 1 < video.times.size() && video.times[shown + 1] <= at + 1e-9) ++shown;
                EXPECT_TRUE(video.frames[shown] == expected(k)) << "frame " << k;
            }
            return;
        }
        ASSERT_EQ(video.frames.size(), std::size_t{frameCount});
        for (int k = 0; k < frameCount; ++k) {
            const test::Picture& decoded = video.frames[static_cast<std::size_t>(k)];
            if (GetParam().lossless) {
                EXPECT_TRUE(decoded == expected(k)) << "frame " << k;
            } else {
                EXPECT_TRUE(test::showsPicture(decoded, frames[static_cast<std::size_t>(k)].data())) << "frame " << k;
            }
        }
    }

    fs::path directory_;
    const std::vector<std::vector<std::uint8_t>> frames = runFrames();
    const std::vector<std::int16_t> samples = toneSamples();
};

TEST_P(VideoFile, HoldsEveryFrameAndTheSound) {
    record(false);
    expectFramesAsRecorded();
    const test::VideoFacts facts = test::probeVideo(target());
    EXPECT_EQ(facts.videoCodec, GetParam().videoCodec);
    const double seconds = static_cast<double>(length) / nanosecondsPerSecond;
    if (GetParam().format == VideoFormat::gif) {
        // One hundredth of a second, the unit of GIF delays, is the tolerance, as 1.333 s cannot
        // be stored exactly.
        EXPECT_NEAR(facts.duration, seconds, 0.010);
        return;
    }
    EXPECT_EQ(facts.audioCodec, GetParam().audioCodec);
    EXPECT_EQ(facts.frameCount, frameCount);
    EXPECT_DOUBLE_EQ(facts.frameRate, fps);
    EXPECT_NEAR(facts.duration, seconds, 1.0 / fps);
    const std::vector<std::int16_t> sound = test::decodeSound(target());
    if (GetParam().lossless) {
        EXPECT_TRUE(sound == samples);
    } else {
        // Lossy sound is compared by length only, since its samples do not come back unchanged.
        EXPECT_NEAR(static_cast<double>(sound.size()), static_cast<double>(samples.size()), 1024);
    }
}

TEST_P(VideoFile, StreamsIntoAPipeWhereTheFormatCan) {
    if (!videoFormatStreams(GetParam().format)) GTEST_SKIP() << "an MP4 is written with seeks";
    record(true);
    expectFramesAsRecorded();
}

TEST_P(VideoFile, AFullDiskIsReportedWithItsCause) {
    // The kernel's full device, made in the test's own folder: every write fails with ENOSPC.
    const std::string full = file("full");
    // Making a device node usually needs privileges, so an ordinary user's run skips this test.
    if (::mknod(full.c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0) GTEST_SKIP() << "cannot make device nodes here";
    const int descriptor = ::open(full.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    try {
        // Seeking is claimed only for the format that cannot stream.
        auto encoder = openEncoder(settings(descriptor, !videoFormatStreams(GetParam().format)));
        // The failure may surface at a frame or only in finish, when buffered data is written out;
        // both happen inside the try.
        encode(*encoder, frames, samples);
        ADD_FAILURE() << "a full disk went unnoticed";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), target() + ": cannot write it: " + std::strerror(ENOSPC));
    }
    ::close(descriptor);
}

INSTANTIATE_TEST_SUITE_P(Formats, VideoFile,
                         testing::Values(FormatCase{VideoFormat::gif, "gif", true, "gif", ""},
                                         FormatCase{VideoFormat::mkv, "mkv", true, "h264", "flac"},
                                         FormatCase{VideoFormat::mp4, "mp4", false, "h264", "aac"},
                                         FormatCase{VideoFormat::webm, "webm", false, "vp9", "opus"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Only what follows the last dot of the file's own name counts: "a.b.Mp4" is an MP4, while
// "dir.gif/run" and a bare "gif" have no known extension.
TEST(VideoFormatOf, FollowsTheExtensionInAnyCase) {
    EXPECT_EQ(videoFormatOf("run.gif"), VideoFormat::gif);
    EXPECT_EQ(videoFormatOf("dir.x/RUN.MKV"), VideoFormat::mkv);
    EXPECT_EQ(videoFormatOf("a.b.Mp4"), VideoFormat::mp4);
    EXPECT_EQ(videoFormatOf("run.webm"), VideoFormat::webm);
    for (const char* other : {"run.avi", "run", "gif", "run.gif/", "dir.gif/run", "run.gif.txt"}) {
        EXPECT_EQ(videoFormatOf(other), std::nullopt) << other;
    }
}

TEST(VideoEncoders, EveryFormatHasItsEncodersHere) {
    // GIF is not asked about, as openEncoder gives it to GifEncoder instead of AvEncoder.
    for (VideoFormat format : {VideoFormat::mkv, VideoFormat::mp4, VideoFormat::webm}) {
        EXPECT_EQ(missingAvEncoder(format), std::nullopt);
    }
}

} // namespace
} // namespace trazolin
