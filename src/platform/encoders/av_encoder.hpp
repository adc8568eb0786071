#pragma once
// A recording as a video file through FFmpeg's libraries: Matroska (H.264 over RGB, lossless,
// with FLAC sound), MP4 (H.264 in yuv420p, AAC) or WebM (VP9, Opus). The file is written
// through the settings' descriptor, by callbacks of our own, so that it can be a staged file or
// a pipe; the video is coded by VideoLanes, the sound here.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/encoders/lane_plan.hpp"
#include "platform/encoders/video_encoder.hpp"

struct AVFrame;
struct AVPacket;

namespace trazolin {

class AvEncoder final : public VideoEncoder {
public:
    // Throws std::runtime_error when the format cannot be written (see missingAvEncoder). The
    // video's lanes are those that suit the format on this machine, unless `plan` says others.
    explicit AvEncoder(const VideoSettings& settings, std::optional<LanePlan> plan = std::nullopt);
    ~AvEncoder() override;
    AvEncoder(const AvEncoder&) = delete;
    AvEncoder& operator=(const AvEncoder&) = delete;

    void addFrame(FramePixels colours) override;
    void addSamples(std::span<const std::int16_t> samples) override;
    void finish(Nanoseconds length) override;

private:
    struct Parts;
    void writeVideo(AVPacket& packet);
    [[noreturn]] void videoFailed(const std::runtime_error& error);
    void encodeSound(std::size_t from);
    // Sends `frame` (nullptr to drain) and writes every packet the encoder gives back.
    void encodeAudio(AVFrame* frame);
    void check(int result, const char* what);

    VideoSettings settings_;
    std::unique_ptr<Parts> parts_;
};

// Why `format` (not a GIF) cannot be written with the FFmpeg at hand, or nothing.
std::optional<std::string> missingAvEncoder(VideoFormat format);

} // namespace trazolin
