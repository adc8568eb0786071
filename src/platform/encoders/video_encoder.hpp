#pragma once
// What a recording is written by: one encoder a file, fed the run's frames in order at a fixed
// rate and its sound as 48 kHz mono 16-bit samples. The encoders live in a library of their own
// (trazolin-video.so), loaded only when a run is recorded, since FFmpeg's libraries take tens of
// milliseconds to load and every other run would pay for them.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/clock.hpp"
#include "runtime/screen.hpp"

namespace trazolin {

enum class VideoFormat { gif, mkv, mp4, webm };

// The format a file name asks for, by its extension (any case).
inline std::optional<VideoFormat> videoFormatOf(std::string_view path) {
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return std::nullopt;
    std::string extension(path.substr(dot + 1));
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (extension == "gif") return VideoFormat::gif;
    if (extension == "mkv") return VideoFormat::mkv;
    if (extension == "mp4") return VideoFormat::mp4;
    if (extension == "webm") return VideoFormat::webm;
    return std::nullopt;
}
inline constexpr std::string_view videoExtensions = ".gif, .mkv, .mp4 or .webm";
// Whether the format can be written front to back, without seeking (to a pipe, say). An MP4's
// index is written last and pointed to from the front.
inline bool videoFormatStreams(VideoFormat format) { return format != VideoFormat::mp4; }

// A GIF counts its delays in whole hundredths, and viewers show one under two hundredths for
// ten: 50 frames a second is the most it can show, each frame within 5 ms of its time.
inline constexpr int gifFastestFrameRate = 50;

struct VideoSettings {
    VideoFormat format = VideoFormat::mkv;
    int framesPerSecond = 30;
    int descriptor = -1;     // written to, never closed
    bool seekable = true;    // whether `descriptor` can seek (a regular file)
    std::string name;        // for messages, the option and its path: "NAME: cannot write it: ..."
    // Each pixel as scale × scale (1 to 4), so that a site's blurring upscale and 4:2:0 colour
    // (one colour a 2 × 2 block) leave one-pixel lines crisp.
    int scale = 1;
    // Readable once an ending signal came, so that a write waiting for a reader that takes
    // nothing gives up; -1 for none.
    int endWait = -1;
};

using FramePixels = std::span<const std::uint8_t, DisplaySurface::width * DisplaySurface::height>;

class VideoEncoder {
public:
    static constexpr int sampleRate = 48000;
    virtual ~VideoEncoder() = default;
    // The next frame: 640 × 480 colour numbers of the palette, each frame lasting 1 / fps.
    virtual void addFrame(FramePixels colours) = 0;
    // The sound that follows what came before.
    virtual void addSamples(std::span<const std::int16_t> samples) = 0;
    // The recording lasts `length`, its last frame up to there: completes the file.
    virtual void finish(Nanoseconds length) = 0;
    // Every method throws std::runtime_error ("NAME: cannot write it: reason") on failure.
};

// The entry of the encoders' library.
class VideoEncoders {
public:
    virtual ~VideoEncoders() = default;
    // Why `format` cannot be recorded with the libraries at hand, or nothing when it can.
    virtual std::optional<std::string> missingEncoder(VideoFormat format) = 0;
    virtual std::unique_ptr<VideoEncoder> open(const VideoSettings& settings) = 0;
};

} // namespace trazolin

// The one symbol the library exports, found with dlsym.
extern "C" trazolin::VideoEncoders* trazolinVideoEncoders();
inline constexpr char trazolinVideoEncodersSymbol[] = "trazolinVideoEncoders";
