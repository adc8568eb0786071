/*
 * Turns a --record path into a checked format and a target, then passes the run's events to a
 * recording that encodes them. The constructor refuses what cannot work before anything runs.
 * started() opens the target and creates the recording; the event methods after it use that
 * recording without a check, so it must come first. runEnded() ends the encoding before it commits
 * the target.
 */
#include "platform/outputs/video_output.hpp"

#include "platform/process/encoders_loader.hpp"
#include "platform/process/signals.hpp"

namespace trazolin {
namespace {

VideoFormat formatOf(const std::string& path) {
    // Standard output has no extension: it takes Matroska, lossless and written front to back.
    if (path == "-") return VideoFormat::mkv;
    if (auto format = videoFormatOf(path)) return *format;
    throw UsageError("--record " + path + ": the format follows the file's extension, " +
                     std::string(videoExtensions));
}

} // namespace

// The path is copied into target_, not moved, because formatOf and the messages below still read
// it.
VideoOutput::VideoOutput(std::string path, int framesPerSecond, int scale, bool waitsForEncoder, ReplayMaker makeReplay)
    : target_("--record", path, OutputTarget::Content::binary),
      format_(formatOf(path)),
      framesPerSecond_(framesPerSecond),
      scale_(scale),
      waitsForEncoder_(waitsForEncoder),
      makeReplay_(std::move(makeReplay)) {
    if (format_ == VideoFormat::gif && framesPerSecond > gifFastestFrameRate) {
        throw UsageError("--record " + path + " --record-fps " + std::to_string(framesPerSecond) + ": a GIF shows 1 to " +
                         std::to_string(gifFastestFrameRate) + " frames a second, each for two hundredths at least");
    }
    if (target_.straightThrough() && !videoFormatStreams(format_)) {
        throw UsageError("--record " + path + ": an MP4 is written with seeks, into a file only; "
                         "a pipe or standard output takes .mkv, .webm or .gif");
    }
    if (auto missing = videoEncoders().missingEncoder(format_)) throw UsageError("--record " + path + ": " + *missing);
}

void VideoOutput::started(const DisplaySurface& surface, Nanoseconds at) {
    target_.open();
    // A pipe or a device may stall: its writes wait for room only until an ending signal.
    const int endWait = target_.straightThrough() ? signalWakeDescriptor() : -1;
    const VideoSettings settings{format_, framesPerSecond_, target_.descriptor(), target_.seekable(),
                                 target_.named(), scale_, endWait};
    // The lambda keeps its own copy of the settings: the recording calls it later, on its worker
    // thread, when this method may have returned.
    recording_.emplace([settings] { return videoEncoders().open(settings); }, makeReplay_, framesPerSecond_,
                       waitsForEncoder_);
    recording_->started(surface, at);
}

void VideoOutput::stepEnded(std::int64_t step, Nanoseconds at) { recording_->stepEnded(step, at); }

void VideoOutput::speakerSounded(Nanoseconds at, std::uint16_t divisor) { recording_->speakerSounded(at, divisor); }

void VideoOutput::speakerSilenced(Nanoseconds at) { recording_->speakerSilenced(at); }

void VideoOutput::keyReturned(std::int64_t step, KeyString key) { recording_->keyReturned(step, key); }

void VideoOutput::runEnded(Nanoseconds at, std::int64_t stepsShown) {
    // Waits for the encoder to finish. When that failed it throws, and the commit below is not
    // reached.
    recording_->runEnded(at, stepsShown);
    // The encoder goes with the recording, so it is gone before the target whose descriptor it was
    // given is committed.
    recording_.reset();
    target_.commit();
}

} // namespace trazolin
