#pragma once
// A recording's video coded on threads of its own, by one codec or by several side by side
// (lanes): frames are dealt out in stretches that each start from a key frame, and the packets
// come back in order. A frame waits as 4-bit colour numbers until its lane takes it.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/encoders/av_handles.hpp"
#include "platform/encoders/video_codec.hpp"

namespace trazolin {

class PaletteFrame;

class VideoLanes {
public:
    // Each packet, in order and in the codec's time base, goes to `write`, on the thread that
    // calls add and finish. Throws std::runtime_error when the codec cannot be opened.
    using PacketWriter = std::function<void(AVPacket& packet)>;
    VideoLanes(const VideoSettings& settings, const LanePlan& plan, bool globalHeader, PacketWriter write);
    ~VideoLanes();
    VideoLanes(const VideoLanes&) = delete;
    VideoLanes& operator=(const VideoLanes&) = delete;

    // The codec's parameters, for the stream that holds its packets (before the first add).
    const AVCodecContext& parameters() const { return *firstCodec_; }

    // The next frame; waits while the lanes are that far behind. Throws std::runtime_error
    // ("CODEC: reason") once a lane has failed.
    void add(FramePixels colours);
    // Codes what is left and writes every packet.
    void finish();

private:
    struct Item {
        std::int64_t frame = 0;
        bool picture = true;     // false: only the end of the stretch
        bool endsChunk = false;  // the stretch ends after it
        std::vector<std::uint8_t> packed;
    };
    struct Chunk {
        std::deque<PacketPointer> packets;
        bool complete = false;
    };
    void hand(Item item);
    // Writes what is ready, in order, and waits for more while `waitFor` holds.
    void writeReady(std::unique_lock<std::mutex>& lock, const std::function<bool()>& waitFor);
    void code(std::size_t lane);
    void codeItem(Item& item, CodecPointer& codec, PaletteFrame& frame, std::vector<std::uint8_t>& colours);
    void send(AVCodecContext& codec, AVFrame* frame, std::int64_t chunk);
    void stop();

    VideoSettings settings_;
    bool globalHeader_;
    PacketWriter write_;
    CodecPointer firstCodec_;  // opened first, to say the parameters; then the first lane's
    AVPixelFormat pixelFormat_;
    LanePlan plan_;
    std::size_t room_;  // frames that may wait
    std::int64_t frames_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::deque<Item>> waiting_;  // for each lane
    std::size_t framesWaiting_ = 0;
    std::deque<Chunk> chunks_;  // from chunk firstChunk_ on
    std::int64_t firstChunk_ = 0;
    std::string failure_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace trazolin
