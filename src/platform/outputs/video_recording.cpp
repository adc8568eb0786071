#include "platform/outputs/video_recording.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/sound/square_wave.hpp"

namespace trazolin {
namespace {

// Room for a few frames and tone changes while the encoder catches up: steps that wait for it
// stay close to what is encoded, so a progress line tells the truth.
constexpr std::size_t queueRoom = 256;

} // namespace

struct VideoRecording::Worker {
    EncoderMaker makeEncoder;
    std::unique_ptr<VideoEncoder> encoder;
    ReplayMaker makeReplay;
    std::unique_ptr<Replay> replay;
    std::int64_t replayed = 0;
    std::deque<Event> keys;  // returned by polls the replay has not reached
    SquareWave wave;
    std::vector<std::int16_t> samples;
    std::string failure;  // the first failure; the rest of the recording is then skipped

    void advanceTo(std::int64_t step) {
        if (!replay) replay = makeReplay();
        for (; replayed < step; ++replayed) {
            KeyString key;
            if (!keys.empty() && keys.front().step == replayed + 1) {
                key = keys.front().key;
                keys.pop_front();
            }
            replay->runStep(key);
        }
    }

    void soundUntil(Nanoseconds at) {
        wave.renderUntil(at, samples);
        encoder->addSamples(samples);
        samples.clear();
    }
};

VideoRecording::VideoRecording(EncoderMaker makeEncoder, ReplayMaker makeReplay, int framesPerSecond,
                               bool waitForEncoder)
    : framesPerSecond_(framesPerSecond), waitForEncoder_(waitForEncoder), worker_(std::make_unique<Worker>()) {
    worker_->makeEncoder = std::move(makeEncoder);
    worker_->makeReplay = std::move(makeReplay);
}

VideoRecording::~VideoRecording() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            cancelled_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
}

void VideoRecording::started(const DisplaySurface&, Nanoseconds at) {
    startedAt_ = at;
    running_ = true;
    thread_ = std::thread([this] { work(); });
}

void VideoRecording::framesBefore(Nanoseconds at, std::int64_t step) {
    while (at > nextFrameAfter_) {
        if (failed_.load(std::memory_order_acquire)) throw std::runtime_error(worker_->failure);
        push(Event{Event::frame, step, nextFrame_ * nanosecondsPerSecond / framesPerSecond_, 0, {}});
        ++nextFrame_;
        // Frame k is at k / fps exactly: a step ending at t (whole nanoseconds) is after it
        // exactly when t > floor(k · 10⁹ / fps).
        nextFrameAfter_ = nextFrame_ * nanosecondsPerSecond / framesPerSecond_;
    }
}

void VideoRecording::stepEnded(std::int64_t step, Nanoseconds at) {
    if (!running_) return;
    framesBefore(at - startedAt_, lastStep_);
    lastStep_ = step;
}

void VideoRecording::speakerSounded(Nanoseconds at, std::uint16_t divisor) {
    if (running_) push(Event{Event::sound, 0, at - startedAt_, divisor, {}});
}

void VideoRecording::speakerSilenced(Nanoseconds at) {
    if (running_) push(Event{Event::silence, 0, at - startedAt_, 0, {}});
}

void VideoRecording::keyReturned(std::int64_t step, KeyString key) {
    if (running_) push(Event{Event::keyPoll, step, 0, 0, key});
}

void VideoRecording::runEnded(Nanoseconds at, std::int64_t stepsShown) {
    if (!running_) return;
    running_ = false;
    const Nanoseconds length = at - startedAt_;
    framesBefore(length, lastStep_);
    // The frame at the end (the first at or after it) shows the final picture, which a key, a
    // signal or a failure may have left with a step cut short after its drawing.
    push(Event{Event::frame, std::max(lastStep_, stepsShown), length, 0, {}});
    push(Event{Event::end, 0, length, 0, {}});
    thread_.join();
    if (failed_.load()) throw std::runtime_error(worker_->failure);
}

void VideoRecording::push(const Event& event) {
    std::unique_lock lock(mutex_);
    if (waitForEncoder_) changed_.wait(lock, [this] { return events_.size() < queueRoom; });
    events_.push_back(event);
    lock.unlock();
    changed_.notify_all();
}

void VideoRecording::work() {
    // The encoding yields to the run's own thread, which keeps the window and the pace.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
    for (;;) {
        Event event;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return cancelled_ || !events_.empty(); });
            if (cancelled_) return;
            event = events_.front();
            events_.pop_front();
        }
        changed_.notify_all();
        if (worker_->failure.empty()) {
            try {
                if (!worker_->encoder) worker_->encoder = worker_->makeEncoder();
                handle(event);
            } catch (const std::exception& error) {
                worker_->failure = error.what();
            } catch (...) {
                worker_->failure = "the recording failed: its replay of the run stopped";
            }
            if (!worker_->failure.empty()) failed_.store(true, std::memory_order_release);
        }
        if (event.kind == Event::end) return;
    }
}

void VideoRecording::handle(const Event& event) {
    Worker& w = *worker_;
    switch (event.kind) {
    case Event::keyPoll:
        w.keys.push_back(event);
        break;
    case Event::sound:
        w.soundUntil(event.at);
        w.wave.sound(event.at, event.divisor);
        break;
    case Event::silence:
        w.soundUntil(event.at);
        w.wave.silence(event.at);
        break;
    case Event::frame: {
        const std::int64_t frame = framesEncoded();
        w.soundUntil(event.at);
        w.advanceTo(event.step);
        const auto& pixels = w.replay->surface().pixels();
        w.encoder->addFrame(FramePixels(pixels.data(), pixels.size()));
        framesEncoded_.store(frame + 1, std::memory_order_relaxed);
        break;
    }
    case Event::end:
        // The sound ends with the run, the pictures with the end of their last frame.
        w.wave.finish(event.at, w.samples);
        w.encoder->addSamples(w.samples);
        w.encoder->finish(framesEncoded() * nanosecondsPerSecond / framesPerSecond_);
        break;
    }
}

} // namespace trazolin
