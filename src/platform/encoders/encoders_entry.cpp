// The encoders' library: its one entry hands out the encoder for a format.

#include <memory>

#include "platform/encoders/av_encoder.hpp"
#include "platform/encoders/gif_encoder.hpp"

namespace trazolin {
namespace {

class Encoders final : public VideoEncoders {
public:
    std::optional<std::string> missingEncoder(VideoFormat format) override {
        return format == VideoFormat::gif ? std::nullopt : missingAvEncoder(format);
    }
    std::unique_ptr<VideoEncoder> open(const VideoSettings& settings) override {
        if (settings.format == VideoFormat::gif) return std::make_unique<GifEncoder>(settings);
        return std::make_unique<AvEncoder>(settings);
    }
};

} // namespace
} // namespace trazolin

extern "C" trazolin::VideoEncoders* trazolinVideoEncoders() {
    static trazolin::Encoders encoders;
    return &encoders;
}
