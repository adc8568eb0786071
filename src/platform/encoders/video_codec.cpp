#include "platform/encoders/video_codec.hpp"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/encoders/usable_processors.hpp"

namespace trazolin {
namespace {

unsigned cores() { return usableProcessors(); }

// The settings. Matroska: H.264 over RGB at quantiser 0, lossless, at its fastest preset, a key
// frame every 10 s: of the lossless coders FFmpeg has, the only one both small (a fiftieth of
// FFV1's size on light minutes, a twentieth on busy ones) and fast; CABAC would make a busy
// minute 47 MB instead of 77, at 42 times real time instead of 64. MP4 and WebM: a quality that
// keeps the palette's flat colours clean (over 40 dB), at speeds that suit a recording, and no
// frames coded out of order (B-frames saved nothing here), so that stretches coded apart join up.
void tune(AVCodecContext* codec, const VideoSettings& settings) {
    switch (settings.format) {
    case VideoFormat::mkv:
        codec->pix_fmt = AV_PIX_FMT_BGR0;
        codec->gop_size = 10 * settings.framesPerSecond;
        // More frame threads than this only wait on each other at this size.
        codec->thread_count = static_cast<int>(std::min(cores(), 6u));
        av_opt_set(codec->priv_data, "preset", "ultrafast", 0);
        av_opt_set_int(codec->priv_data, "qp", 0, 0);
        break;
    case VideoFormat::mp4:
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        codec->max_b_frames = 0;
        codec->thread_count = static_cast<int>(std::min(cores(), 4u));
        av_opt_set(codec->priv_data, "preset", "veryfast", 0);
        av_opt_set(codec->priv_data, "crf", "18", 0);
        break;
    case VideoFormat::webm:
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        codec->bit_rate = 0;
        codec->thread_count = static_cast<int>(std::min(cores(), 2u));
        av_opt_set(codec->priv_data, "crf", "20", 0);
        av_opt_set(codec->priv_data, "deadline", "realtime", 0);
        av_opt_set_int(codec->priv_data, "cpu-used", 8, 0);
        av_opt_set_int(codec->priv_data, "row-mt", 1, 0);
        // A look-ahead only holds frames (some 28 MB of them) in realtime coding.
        av_opt_set_int(codec->priv_data, "lag-in-frames", 0, 0);
        break;
    case VideoFormat::gif: break;
    }
    if (codec->pix_fmt == AV_PIX_FMT_YUV420P) {
        // Limited-range BT.601, said in the stream, so that players turn it back into our colours.
        codec->colorspace = AVCOL_SPC_SMPTE170M;
        codec->color_primaries = AVCOL_PRI_SMPTE170M;
        codec->color_trc = AVCOL_TRC_SMPTE170M;
        codec->color_range = AVCOL_RANGE_MPEG;
    }
}

} // namespace

AvChoice avChoiceFor(VideoFormat format) {
    switch (format) {
    case VideoFormat::mkv: return {"matroska", "libx264rgb", "flac", ".mkv"};
    case VideoFormat::mp4: return {"mp4", "libx264", "aac", ".mp4"};
    case VideoFormat::webm: return {"webm", "libvpx-vp9", "libopus", ".webm"};
    case VideoFormat::gif: break;
    }
    return {nullptr, nullptr, nullptr, ".gif"};
}

LanePlan lanePlanFor(const VideoSettings& settings) {
    // One H.264 codec keeps its threads busy; VP9 keeps barely two, so several code side by side,
    // each a stretch of at least a second. Those key frames make a busy minute 7 % larger, a
    // light one half again as large (6.3 MB against 4.1); longer stretches would keep more
    // frames waiting.
    LanePlan lanes;
    if (settings.format == VideoFormat::webm) lanes.lanes = static_cast<int>(std::clamp(cores() / 2, 1u, 6u));
    lanes.chunkFrames = lanes.lanes == 1 ? std::numeric_limits<std::int64_t>::max()
                                         : std::max<std::int64_t>(60, settings.framesPerSecond);
    return lanes;
}

CodecPointer openVideoCodec(const VideoSettings& settings, bool globalHeader) {
    const AvChoice choice = avChoiceFor(settings.format);
    const AVCodec* codec = avcodec_find_encoder_by_name(choice.video);
    if (codec == nullptr) throw std::runtime_error(std::string("this FFmpeg has no ") + choice.video + " encoder");
    CodecPointer context(avcodec_alloc_context3(codec));
    if (!context) throw std::bad_alloc();
    context->width = DisplaySurface::width * settings.scale;
    context->height = DisplaySurface::height * settings.scale;
    context->time_base = AVRational{1, settings.framesPerSecond};
    context->framerate = AVRational{settings.framesPerSecond, 1};
    context->sample_aspect_ratio = AVRational{1, 1};
    tune(context.get(), settings);
    if (globalHeader) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int opened = avcodec_open2(context.get(), codec, nullptr); opened < 0) {
        throw std::runtime_error(std::string(choice.video) + ": " + avReason(opened));
    }
    return context;
}

} // namespace trazolin
