/*
 * Codes video on one thread for each lane while the caller's thread deals out frames and writes
 * packets. A frame is packed, queued for its chunk's lane, then unpacked and coded there. Its
 * packets gather in that chunk's entry of `chunks_`, which the caller empties from the front, so a
 * chunk coded early waits its turn. One mutex guards what both sides share, and one condition
 * variable wakes them. finish comes after the last add, and either throws once a lane has failed.
 */
#include "platform/encoders/video_lanes.hpp"

#include <stdexcept>

#include "platform/encoders/palette_frame.hpp"

namespace trazolin {
namespace {

constexpr std::size_t pictureSize = std::size_t{DisplaySurface::width} * DisplaySurface::height;
constexpr std::size_t oneLaneRoom = 8;  // frames: enough to keep one codec fed

// Through plain pointers, which the compiler codes many bytes at a time; through the vectors it
// would read their pointers again after every byte written.
void pack(FramePixels colours, std::vector<std::uint8_t>& packed) {
    packed.resize(pictureSize / 2);
    const std::uint8_t* from = colours.data();
    std::uint8_t* to = packed.data();
    for (std::size_t i = 0; i < pictureSize / 2; ++i) {
        // The even pixel takes the low four bits, the odd one the high: colours 3 and 10 become
        // 0xA3.
        to[i] = static_cast<std::uint8_t>((from[2 * i] & 15) | (from[2 * i + 1] << 4));
    }
}

// `colours` must already have room for a whole picture, since nothing here resizes it.
void unpack(const std::vector<std::uint8_t>& packed, std::vector<std::uint8_t>& colours) {
    const std::uint8_t* from = packed.data();
    std::uint8_t* to = colours.data();
    for (std::size_t i = 0; i < pictureSize / 2; ++i) {
        to[2 * i] = from[i] & 15;
        to[2 * i + 1] = static_cast<std::uint8_t>(from[i] >> 4);
    }
}

} // namespace

// The pixel format is read before any thread starts, because lane 0 takes `firstCodec_` away.
// Several lanes need room for a chunk each: with 3 lanes of 60 frames, 180 may wait, so the caller
// can reach the last lane's chunk while the first is still coding.
VideoLanes::VideoLanes(const VideoSettings& settings, const LanePlan& plan, bool globalHeader, PacketWriter write)
    : settings_(settings),
      globalHeader_(globalHeader),
      write_(std::move(write)),
      firstCodec_(openVideoCodec(settings, globalHeader)),
      pixelFormat_(firstCodec_->pix_fmt),
      plan_(plan),
      room_(plan_.lanes == 1 ? oneLaneRoom : static_cast<std::size_t>(plan_.lanes * plan_.chunkFrames)),
      waiting_(static_cast<std::size_t>(plan_.lanes)) {
    try {
        for (std::size_t lane = 0; lane < waiting_.size(); ++lane) threads_.emplace_back([this, lane] { code(lane); });
    } catch (...) {
        // The destructor does not run when a constructor throws, and destroying a thread that was
        // not joined would end the program.
        stop();  // the lanes already started
        throw;
    }
}

VideoLanes::~VideoLanes() { stop(); }

// Lanes look at the flag between items, so joining waits for the item in hand, and items still
// queued are dropped. With `threads_` cleared, the destructor's call after finish has nothing to
// join.
void VideoLanes::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

void VideoLanes::add(FramePixels colours) {
    Item item;
    item.frame = frames_++;
    // With chunks of 60, frame 59 closes chunk 0 and frame 60 opens chunk 1.
    item.endsChunk = (item.frame + 1) % plan_.chunkFrames == 0;
    pack(colours, item.packed);
    hand(std::move(item));
}

void VideoLanes::finish() {
    // A last chunk cut short needs an end of its own: after 150 frames in chunks of 60, an item
    // without a picture, numbered 149, closes chunk 2.
    if (frames_ % plan_.chunkFrames != 0) {
        Item end;
        end.frame = frames_ - 1;
        end.picture = false;
        end.endsChunk = true;
        hand(std::move(end));
    }
    std::unique_lock lock(mutex_);
    writeReady(lock, [this] { return !chunks_.empty(); });
    if (!failure_.empty()) throw std::runtime_error(failure_);
    // stop locks the same mutex, and the lanes need it to leave their wait.
    lock.unlock();
    stop();
}

void VideoLanes::hand(Item item) {
    std::unique_lock lock(mutex_);
    const bool picture = item.picture;
    // Even with room to spare this call writes the packets that are ready. An end item takes no
    // room and so does not wait for any.
    writeReady(lock, [&] { return picture && framesWaiting_ >= room_; });
    if (!failure_.empty()) throw std::runtime_error(failure_);
    // The chunk's entry must exist before its lane can see the item, as the lane puts packets
    // straight into it.
    const std::int64_t chunk = item.frame / plan_.chunkFrames;
    while (firstChunk_ + static_cast<std::int64_t>(chunks_.size()) <= chunk) chunks_.emplace_back();
    if (picture) ++framesWaiting_;
    waiting_[static_cast<std::size_t>(chunk % plan_.lanes)].push_back(std::move(item));
    lock.unlock();
    changed_.notify_all();
}

// Called and left with the lock held, though it is released around each write so that lanes can go
// on coding. Ready packets are written before a failure or `waitFor` is looked at.
void VideoLanes::writeReady(std::unique_lock<std::mutex>& lock, const std::function<bool()>& waitFor) {
    const auto frontReady = [this] {
        return !chunks_.empty() && (!chunks_.front().packets.empty() || chunks_.front().complete);
    };
    for (;;) {
        while (frontReady()) {
            Chunk& front = chunks_.front();
            // Ready without packets means complete: the chunk is finished with, and the next
            // becomes the front.
            if (front.packets.empty()) {
                chunks_.pop_front();
                ++firstChunk_;
                continue;
            }
            const PacketPointer packet = std::move(front.packets.front());
            front.packets.pop_front();
            lock.unlock();
            write_(*packet);
            lock.lock();
        }
        if (!failure_.empty() || !waitFor()) return;
        changed_.wait(lock, [&] { return !failure_.empty() || !waitFor() || frontReady(); });
    }
}

void VideoLanes::code(std::size_t lane) {
    // An exception leaving the thread's function would end the program, so it is kept as text for
    // the caller to throw.
    try {
        PaletteFrame frame(pixelFormat_, settings_.scale);
        CodecPointer codec;
        std::vector<std::uint8_t> colours(pictureSize);
        for (;;) {
            Item item;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stopping_ || !waiting_[lane].empty(); });
                if (stopping_) return;
                item = std::move(waiting_[lane].front());
                waiting_[lane].pop_front();
                if (item.picture) --framesWaiting_;
            }
            changed_.notify_all();
            // codeItem drops the codec at a chunk's end, so each chunk starts with a new one and
            // thus a key frame.
            if (!codec && item.picture) {
                codec = lane == 0 && firstCodec_ ? std::move(firstCodec_) : openVideoCodec(settings_, globalHeader_);
            }
            codeItem(item, codec, frame, colours);
        }
    } catch (const std::exception& error) {
        {
            std::lock_guard lock(mutex_);
            if (failure_.empty()) failure_ = error.what();
        }
        changed_.notify_all();
    }
}

void VideoLanes::codeItem(Item& item, CodecPointer& codec, PaletteFrame& frame, std::vector<std::uint8_t>& colours) {
    const std::int64_t chunk = item.frame / plan_.chunkFrames;
    if (item.picture) {
        unpack(item.packed, colours);
        AVFrame* picture = frame.picture(colours.data());
        // Frame numbers run through the whole recording, so a new codec's timestamps follow on
        // from the chunk before.
        picture->pts = item.frame;
        send(*codec, picture, chunk);
    }
    if (!item.endsChunk) return;
    // A null frame makes the codec give up what it still holds; it then takes no more frames.
    if (codec) send(*codec, nullptr, chunk);
    codec.reset();
    {
        std::lock_guard lock(mutex_);
        // Only after the last packet is in: a complete chunk may be removed at once, and the index
        // would then point elsewhere.
        chunks_[static_cast<std::size_t>(chunk - firstChunk_)].complete = true;
    }
    changed_.notify_all();
}

void VideoLanes::send(AVCodecContext& codec, AVFrame* frame, std::int64_t chunk) {
    const auto fail = [&](int result) {
        return std::runtime_error(std::string(codec.codec->name) + ": " + avReason(result));
    };
    if (const int sent = avcodec_send_frame(&codec, frame); sent < 0) throw fail(sent);
    for (;;) {
        PacketPointer packet(av_packet_alloc());
        if (!packet) throw fail(AVERROR(ENOMEM));
        const int received = avcodec_receive_packet(&codec, packet.get());
        // The codec wants another frame, or has been drained; one frame may yield no packet or
        // several.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
        if (received < 0) throw fail(received);
        {
            std::lock_guard lock(mutex_);
            chunks_[static_cast<std::size_t>(chunk - firstChunk_)].packets.push_back(std::move(packet));
        }
        changed_.notify_all();
    }
}

} // namespace trazolin
