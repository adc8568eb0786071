#pragma once
// A recording as an animated GIF: the 16-colour palette as its global colour table, looping for
// ever, each frame only the rectangle that changed (unchanged pixels inside it transparent where
// a colour is free for that), a frame that repeats the one before merged into its delay.
//
// Frame k starts at k / fps rounded to the hundredth, so at most 50 frames a second every frame
// lasts the two hundredths that viewers show as they are, and starts within 5 ms of its time.
// Frames are coded side by side on threads of their own and written in order.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/encoders/descriptor_output.hpp"
#include "platform/encoders/video_encoder.hpp"

namespace trazolin {

class GifEncoder final : public VideoEncoder {
public:
    // Throws std::invalid_argument above gifFastestFrameRate frames a second.
    explicit GifEncoder(const VideoSettings& settings);
    ~GifEncoder() override;
    GifEncoder(const GifEncoder&) = delete;
    GifEncoder& operator=(const GifEncoder&) = delete;

    void addFrame(FramePixels colours) override;
    void addSamples(std::span<const std::int16_t>) override {}  // a GIF has no sound
    void finish(Nanoseconds length) override;

private:
    struct Job;
    // When frame k starts, in hundredths of a second: rounded from k / fps rather than summed,
    // so that the delays' rounding never adds up.
    std::int64_t hundredthsAt(std::int64_t frame) const;
    // Hands `picture`, shown for `delay` hundredths, to the coders.
    void submit(const std::vector<std::uint8_t>& picture, std::int64_t delay);
    // Writes the oldest frame handed over once it is coded.
    void writeOldest();
    void write(const std::vector<std::uint8_t>& bytes);
    void code();
    void stopCoders();

    VideoSettings settings_;
    BufferedDescriptor out_;
    std::vector<std::uint8_t> pending_;  // the latest picture, written once its delay is known
    std::int64_t pendingStart_ = 0;      // in hundredths
    bool holding_ = false;
    std::int64_t frames_ = 0;
    bool finished_ = false;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<Job>> jobs_;  // a ring: job n in jobs_[n % size]
    std::uint64_t submitted_ = 0, taken_ = 0, written_ = 0;
    std::string failure_;  // a coder's, which ends the recording
    bool stopping_ = false;
    std::vector<std::thread> coders_;
};

} // namespace trazolin
