#include "platform/encoders/gif_encoder.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/encoders/gif_frame.hpp"
#include "platform/encoders/usable_processors.hpp"

namespace trazolin {
namespace {

constexpr std::size_t pictureSize = std::size_t{DisplaySurface::width} * DisplaySurface::height;
constexpr std::int64_t shortestDelay = 2;  // viewers show shorter ones for ten

unsigned coderCount() { return std::clamp(usableProcessors(), 1u, 8u); }

} // namespace

struct GifEncoder::Job {
    // The picture the frame before left, read where that frame's job holds it: its slot is
    // taken again only once this frame has been written.
    const std::vector<std::uint8_t>* before = nullptr;
    std::vector<std::uint8_t> after;
    std::int64_t delay = 0;
    std::vector<std::uint8_t> bytes;
    bool coded = false;
};

GifEncoder::GifEncoder(const VideoSettings& settings)
    : settings_(settings), out_(settings.descriptor, settings.endWait), pending_(pictureSize) {
    if (settings.framesPerSecond < 1 || settings.framesPerSecond > gifFastestFrameRate) {
        throw std::invalid_argument("a GIF shows at most 50 frames a second");
    }
    write(gifFileStart(settings.scale));
    const unsigned coders = coderCount();
    // Two frames a coder, one being coded and one waiting, so that no coder waits for the
    // writing; and the frame before the oldest, which that one starts from.
    for (unsigned i = 0; i < 2 * coders + 1; ++i) jobs_.push_back(std::make_unique<Job>());
    try {
        for (unsigned i = 0; i < coders; ++i) coders_.emplace_back([this] { code(); });
    } catch (...) {
        stopCoders();  // those already started
        throw;
    }
}

GifEncoder::~GifEncoder() { stopCoders(); }

void GifEncoder::stopCoders() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& coder : coders_) coder.join();
    coders_.clear();
}

std::int64_t GifEncoder::hundredthsAt(std::int64_t frame) const {
    const std::int64_t fps = settings_.framesPerSecond;
    return (frame * 200 + fps) / (2 * fps);
}

void GifEncoder::addFrame(FramePixels colours) {
    const std::int64_t start = hundredthsAt(frames_++);
    if (holding_) {
        if (std::equal(colours.begin(), colours.end(), pending_.begin())) return;
        submit(pending_, start - pendingStart_);
    }
    std::copy(colours.begin(), colours.end(), pending_.begin());
    pendingStart_ = start;
    holding_ = true;
}

void GifEncoder::finish(Nanoseconds length) {
    if (finished_) return;
    finished_ = true;
    if (holding_) {
        // The last picture lasts to the end, and never so briefly that viewers would stretch it.
        const std::int64_t end = std::max((length + 5'000'000) / 10'000'000, pendingStart_ + shortestDelay);
        submit(pending_, end - pendingStart_);
    }
    while (written_ < submitted_) writeOldest();
    stopCoders();
    write({gifTrailer});
    out_.flush();
    if (out_.error() != 0) throw writeFailure(settings_.name, writeErrorReason(out_.error()));
}

void GifEncoder::submit(const std::vector<std::uint8_t>& picture, std::int64_t delay) {
    // The slot taken holds the picture the oldest frame not yet written starts from, until
    // that frame is written.
    while (submitted_ - written_ >= jobs_.size() - 1) writeOldest();
    Job& job = *jobs_[submitted_ % jobs_.size()];
    job.before = submitted_ == 0 ? nullptr : &jobs_[(submitted_ - 1) % jobs_.size()]->after;
    job.after = picture;
    job.delay = delay;
    job.coded = false;
    {
        std::lock_guard lock(mutex_);
        ++submitted_;
    }
    changed_.notify_all();
}

void GifEncoder::writeOldest() {
    Job& job = *jobs_[written_ % jobs_.size()];
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return job.coded || !failure_.empty(); });
        if (!job.coded) throw writeFailure(settings_.name, failure_);
    }
    write(job.bytes);
    ++written_;
}

void GifEncoder::write(const std::vector<std::uint8_t>& bytes) {
    out_.append(bytes.data(), bytes.size());
    if (out_.error() != 0) throw writeFailure(settings_.name, writeErrorReason(out_.error()));
}

void GifEncoder::code() {
    try {
        GifFrameCoder coder(settings_.scale);
        for (;;) {
            Job* job = nullptr;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return stopping_ || taken_ < submitted_; });
                if (stopping_) return;
                job = jobs_[taken_++ % jobs_.size()].get();
            }
            job->bytes.clear();
            const std::uint8_t* before = job->before != nullptr ? job->before->data() : nullptr;
            coder.code(before, job->after.data(), job->delay, job->bytes);
            {
                std::lock_guard lock(mutex_);
                job->coded = true;
            }
            changed_.notify_all();
        }
    } catch (const std::exception& error) {
        // Out of memory, most likely: the writing reports it, and no frame after is written.
        {
            std::lock_guard lock(mutex_);
            if (failure_.empty()) failure_ = error.what();
        }
        changed_.notify_all();
    }
}

} // namespace trazolin
