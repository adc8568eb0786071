/*
 * Runs ffmpeg and ffprobe through the shell and turns what they print into frames, samples and
 * facts for tests to check. The decoding functions go through runTool, which records a failing
 * command as a test failure and still returns the output it read, so callers carry on with what
 * there is. The parsing relies on the exact output options in each command, so options and parsing
 * must change together. The last two functions run no tool: one builds the expected RGB picture,
 * the other measures how far a decoded one is from it.
 */
#include "decoded_video.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

namespace trazolin::test {
namespace {

constexpr std::size_t pixels = std::size_t{DisplaySurface::width} * DisplaySurface::height;
// Three bytes a pixel: 640 × 480 pixels make 921,600 bytes.
constexpr std::size_t frameBytes = pixels * 3;

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Reads a rate written as a fraction: "30000/1001" gives about 29.97. A zero denominator, as in
// "0/0", gives 0 instead of a division by zero, and text without a slash is read as a plain
// number.
double rational(const std::string& text) {
    const auto slash = text.find('/');
    if (slash == std::string::npos) return std::stod(text);
    const double denominator = std::stod(text.substr(slash + 1));
    return denominator == 0 ? 0 : std::stod(text.substr(0, slash)) / denominator;
}

} // namespace

std::string runTool(const std::string& command) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return {};
    }
    std::string out;
    char buffer[1 << 16];
    // Appending by count keeps the zero bytes that raw video and sound are full of; treating the
    // buffer as a C string would cut the output at the first one.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    // Closing waits for the command to finish and gives its status, so this has to come after the
    // output is read to its end.
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << command;
    return out;
}

DecodedVideo decodeFrames(const std::string& path, const std::string& pixelFormat) {
    DecodedVideo video;
    const std::string raw = runTool("ffmpeg -v error -i " + quoted(path) +
                                    " -map 0:v -fps_mode passthrough -f rawvideo -pix_fmt " + pixelFormat + " -");
    // 4:2:0 stores full-size luma and two quarter-size chroma planes, 460,800 bytes a frame. Any
    // other format asked for must take three bytes a pixel, or the frames would be cut at the
    // wrong places.
    const std::size_t size = pixelFormat == "yuv420p" ? pixels * 3 / 2 : frameBytes;
    // Only whole frames are taken; a shorter remainder at the end is dropped.
    for (std::size_t at = 0; at + size <= raw.size(); at += size) {
        video.frames.emplace_back(raw.begin() + static_cast<std::ptrdiff_t>(at),
                                  raw.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
    // Each packet holds one frame in every format written here: reading them decodes nothing.
    std::istringstream times(runTool("ffprobe -v error -select_streams v -show_entries packet=pts_time -of csv=p=0 " +
                                     quoted(path)));
    for (std::string line; std::getline(times, line);) {
        if (!line.empty()) video.times.push_back(std::stod(line));
    }
    return video;
}

std::vector<std::int16_t> decodeSound(const std::string& path) {
    const std::string raw = runTool("ffmpeg -v error -i " + quoted(path) + " -map 0:a -f s16le -ac 1 -ar 48000 -");
    std::vector<std::int16_t> samples(raw.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Low byte first. The casts to unsigned keep a byte of 0x80 or more from spreading its
        // sign over the other one: 0x34 then 0xFF gives 0xFF34, which is -204.
        samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(raw[2 * i]) |
                                               (static_cast<std::uint8_t>(raw[2 * i + 1]) << 8));
    }
    return samples;
}

VideoFacts probeVideo(const std::string& path) {
    VideoFacts facts;
    // Prints bare values, one to a line, without section marks or key names.
    const std::string tool = "ffprobe -v error -of default=nw=1:nk=1 ";
    std::istringstream video(runTool(tool + "-count_packets -select_streams v:0 -show_entries "
                                            "stream=codec_name,pix_fmt,avg_frame_rate,nb_read_packets " + quoted(path)));
    std::string rate, count;
    // With no keys printed, order alone tells the values apart, so these four reads must follow
    // the order in which ffprobe prints the fields.
    std::getline(video, facts.videoCodec);
    std::getline(video, facts.pixelFormat);
    std::getline(video, rate);
    std::getline(video, count);
    facts.frameRate = rational(rate);
    facts.frameCount = std::stol(count);
    std::istringstream audio(runTool(tool + "-select_streams a:0 -show_entries stream=codec_name " + quoted(path)));
    // Without a sound track there is no line to read, and the codec name stays empty.
    std::getline(audio, facts.audioCodec);
    facts.duration = std::stod(runTool(tool + "-show_entries format=duration " + quoted(path)));
    return facts;
}

RgbFrame toRgb(const std::uint8_t* colours) {
    RgbFrame rgb(frameBytes);
    for (std::size_t i = 0; i < pixels; ++i) {
        // Each colour number indexes the palette directly, so it must be below the palette's size.
        const Rgb c = palette[colours[i]];
        rgb[3 * i] = c.red;
        rgb[3 * i + 1] = c.green;
        rgb[3 * i + 2] = c.blue;
    }
    return rgb;
}

double psnr(const Picture& exact, const Picture& decoded) {
    // Pictures of different sizes get 0, the ratio of the worst possible error, 255 in every byte.
    if (exact.size() != decoded.size()) return 0;
    double squares = 0;
    for (std::size_t i = 0; i < exact.size(); ++i) {
        const double d = static_cast<double>(exact[i]) - decoded[i];
        squares += d * d;
    }
    // Equal pictures have no error to divide by. Otherwise, a picture off by 5 in every byte has a
    // mean square of 25 and scores about 34.2 dB.
    if (squares == 0) return INFINITY;
    return 10 * std::log10(255.0 * 255.0 * static_cast<double>(exact.size()) / squares);
}

} // namespace trazolin::test
