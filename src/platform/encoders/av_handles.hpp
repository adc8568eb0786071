#pragma once
// FFmpeg's objects held by owners that free them, and its error numbers as text.

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
}

namespace trazolin {

template <typename T, void (*Free)(T**)>
struct AvDeleter {
    void operator()(T* p) const { Free(&p); }
};
using CodecPointer = std::unique_ptr<AVCodecContext, AvDeleter<AVCodecContext, avcodec_free_context>>;
using FramePointer = std::unique_ptr<AVFrame, AvDeleter<AVFrame, av_frame_free>>;
using PacketPointer = std::unique_ptr<AVPacket, AvDeleter<AVPacket, av_packet_free>>;

inline std::string avReason(int result) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(result, text, sizeof text);
    return text;
}

} // namespace trazolin
