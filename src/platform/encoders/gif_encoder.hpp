#pragma once
// A recording as an animated GIF: the 16-colour palette as its global colour table, looping for
// ever, each frame only the rectangle that changed (unchanged pixels inside it transparent where
// a colour is free for that), a frame that repeats the one before merged into its delay. Viewers
// stretch a delay under two hundredths to a tenth of a second, so a frame that would show that
// briefly is left out and the frame before it shown instead.

#include <cstdint>
#include <vector>

#include "platform/encoders/descriptor_output.hpp"
#include "platform/encoders/video_encoder.hpp"

struct GifFileType;

namespace trazolin {

class GifEncoder final : public VideoEncoder {
public:
    explicit GifEncoder(const VideoSettings& settings);
    ~GifEncoder() override;
    GifEncoder(const GifEncoder&) = delete;
    GifEncoder& operator=(const GifEncoder&) = delete;

    void addFrame(FramePixels colours) override;
    void addSamples(std::span<const std::int16_t>) override {}  // a GIF has no sound
    void finish(Nanoseconds length) override;

    static int writeToDescriptor(GifFileType* gif, const std::uint8_t* bytes, int size);

private:
    // When frame k starts, in the GIF's hundredths of a second: rounded from k / fps rather
    // than summed, so that the delays' rounding never adds up.
    std::int64_t hundredthsAt(std::int64_t frame) const;
    // Writes `picture`, shown for `delay` hundredths.
    void writeFrame(const std::vector<std::uint8_t>& picture, std::int64_t delay);
    void writeImage(int left, int top, int width, int height, int transparent, std::int64_t delay);
    [[noreturn]] void fail(int gifError);

    VideoSettings settings_;
    BufferedDescriptor out_;
    GifFileType* gif_ = nullptr;
    std::vector<std::uint8_t> shown_;  // what a viewer shows after the frames written so far
    // The two latest pictures: the older is written once the newer is known to last long
    // enough to be shown, or left out, the older then lasting in its place.
    std::vector<std::uint8_t> older_, newer_;
    std::int64_t olderStart_ = 0, newerStart_ = 0;  // in hundredths
    int held_ = 0;                                  // pictures held: 0, 1 (newer_) or 2
    std::vector<std::uint8_t> image_;               // the rectangle being written
    bool wroteFrame_ = false;
    std::int64_t frames_ = 0;
};

} // namespace trazolin
