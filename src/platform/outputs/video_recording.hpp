#pragma once
// A run as a video: frame k shows the picture as it stood at k / fps on the run's clock, after
// the last step that ended at or before that time, up to the first frame at or after the run's
// end, which shows the final picture; the sound is the speaker's band-limited wave, sample for
// sample the one --wav writes, to the run's end.
//
// By the time a step's end is told the picture already holds that step, yet the frames up to
// that time show the one before. The pictures are therefore not read from the run at all: a
// replay of the run, fed the keys its polls returned, is stopped at the step each frame shows.
// It runs with the encoder on a thread of its own, so the run's steps only hand over a few
// bytes a frame and never wait for the encoding, unless told to (the headless host, where
// nothing but the recording has to keep a pace, waits so that memory stays bounded).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/encoders/video_encoder.hpp"
#include "platform/recording/run_output.hpp"
#include "runtime/replay.hpp"

namespace trazolin {

// Opens the encoder, on the recording's own thread: the threads an encoder starts then share
// that thread's lower priority.
using EncoderMaker = std::function<std::unique_ptr<VideoEncoder>()>;

class VideoRecording final : public RunOutput {
public:
    VideoRecording(EncoderMaker makeEncoder, ReplayMaker makeReplay, int framesPerSecond, bool waitForEncoder);
    ~VideoRecording() override;
    VideoRecording(const VideoRecording&) = delete;
    VideoRecording& operator=(const VideoRecording&) = delete;

    void started(const DisplaySurface& surface, Nanoseconds at) override;
    // Throws std::runtime_error once the encoder has failed, so that the failure shows at once.
    void stepEnded(std::int64_t step, Nanoseconds at) override;
    void speakerSounded(Nanoseconds at, std::uint16_t divisor) override;
    void speakerSilenced(Nanoseconds at) override;
    void keyReturned(std::int64_t step, KeyString key) override;
    // Adds the frame that shows the final picture (after `stepsShown` steps) and waits for the
    // encoder to finish the file; throws std::runtime_error when it could not.
    void runEnded(Nanoseconds at, std::int64_t stepsShown) override;

    // Frames the encoder has taken so far (for a progress line).
    std::int64_t framesEncoded() const { return framesEncoded_.load(std::memory_order_relaxed); }

private:
    struct Event {
        enum Kind : std::uint8_t { frame, keyPoll, sound, silence, end } kind;
        std::int64_t step = 0;  // frame: the step whose picture it shows; key: the poll's step
        Nanoseconds at = 0;     // since the run started; a frame's: the sound up to it comes first
        std::uint16_t divisor = 0;
        KeyString key;
    };
    // Frames whose time lies before `at` (since the start) show the picture after `step`.
    void framesBefore(Nanoseconds at, std::int64_t step);
    void push(const Event& event);
    void work();
    void handle(const Event& event);

    int framesPerSecond_;
    bool waitForEncoder_;
    Nanoseconds startedAt_ = 0;
    bool running_ = false;
    std::int64_t lastStep_ = 0;
    std::int64_t nextFrame_ = 0;
    Nanoseconds nextFrameAfter_ = 0;  // frame nextFrame_ is due once a step ends after this

    // Owned by the worker once it runs.
    struct Worker;
    std::unique_ptr<Worker> worker_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Event> events_;
    bool cancelled_ = false;
    std::atomic<std::int64_t> framesEncoded_{0};
    std::atomic<bool> failed_{false};  // the worker's failure is set and final
    std::thread thread_;
};

} // namespace trazolin
