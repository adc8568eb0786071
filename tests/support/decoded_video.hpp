#pragma once
// What the ffmpeg and ffprobe tools make of a recording: its frames as RGB with their times, its
// sound as samples, and what its header says.

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/screen.hpp"

namespace trazolin::test {

using RgbFrame = std::vector<std::uint8_t>;  // 640 × 480 × 3
using Picture = std::vector<std::uint8_t>;   // a frame in any pixel format

struct DecodedVideo {
    std::vector<Picture> frames;
    std::vector<double> times;  // each frame's presentation time, in seconds
};

// Every frame as stored (no frame added or dropped to fit a rate), as RGB or "yuv420p".
DecodedVideo decodeFrames(const std::string& path, const std::string& pixelFormat = "rgb24");
// The sound track as 48 kHz mono 16-bit samples.
std::vector<std::int16_t> decodeSound(const std::string& path);

struct VideoFacts {
    long frameCount = 0;       // counted in the file, a packet a frame
    double frameRate = 0;      // the video stream's average rate
    double duration = 0;       // the container's, in seconds
    std::string videoCodec, audioCodec, pixelFormat;
};
VideoFacts probeVideo(const std::string& path);

// The colour numbers as the RGB a decoder gives back.
RgbFrame toRgb(const std::uint8_t* colours);
// The peak signal-to-noise ratio of `decoded` against `exact`, in dB, over every byte.
double psnr(const Picture& exact, const Picture& decoded);

// Runs a shell command; its standard output, or a test failure when it fails.
std::string runTool(const std::string& command);

} // namespace trazolin::test
