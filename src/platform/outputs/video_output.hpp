#pragma once
// --record: the run as a GIF or a video, the format by the file's extension.

#include <memory>
#include <optional>
#include <string>

#include "platform/outputs/output_target.hpp"
#include "platform/outputs/video_recording.hpp"
#include "platform/recording/run_output.hpp"

namespace trazolin {

class VideoOutput final : public RunOutput {
public:
    // Checks before anything runs that the format is known, that its encoders are at hand and
    // that it can be written where `path` leads: throws UsageError (a wrong extension, a GIF
    // faster than it can show, a format that must seek written to a pipe, a missing encoder) or
    // std::runtime_error (a path that cannot be created). Each frame is `scale` times as wide
    // and high. The headless host `waitsForEncoder`: its steps keep no pace of their own, so
    // they wait for room rather than pile frames up.
    VideoOutput(std::string path, int framesPerSecond, int scale, bool waitsForEncoder, ReplayMaker makeReplay);
    OutputTarget& target() { return target_; }
    // Frames written so far; 0 before the run starts.
    std::int64_t framesEncoded() const { return recording_ ? recording_->framesEncoded() : 0; }

    void started(const DisplaySurface& surface, Nanoseconds at) override;
    void stepEnded(std::int64_t step, Nanoseconds at) override;
    void speakerSounded(Nanoseconds at, std::uint16_t divisor) override;
    void speakerSilenced(Nanoseconds at) override;
    void keyReturned(std::int64_t step, KeyString key) override;
    void runEnded(Nanoseconds at, std::int64_t stepsShown) override;

private:
    OutputTarget target_;
    VideoFormat format_;
    int framesPerSecond_;
    int scale_;
    bool waitsForEncoder_;
    ReplayMaker makeReplay_;
    std::optional<VideoRecording> recording_;
};

} // namespace trazolin
