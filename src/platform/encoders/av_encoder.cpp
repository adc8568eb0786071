#include "platform/encoders/av_encoder.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/encoders/descriptor_output.hpp"
#include "platform/encoders/palette_to_yuv.hpp"

namespace trazolin {
namespace {

constexpr int width = DisplaySurface::width;
constexpr int height = DisplaySurface::height;
constexpr int ioBufferSize = 1 << 16;

struct Choice {
    const char* muxer;
    const char* video;
    const char* audio;
};

Choice choiceFor(VideoFormat format) {
    switch (format) {
    case VideoFormat::mkv: return {"matroska", "ffv1", "flac"};
    case VideoFormat::mp4: return {"mp4", "libx264", "aac"};
    case VideoFormat::webm: return {"webm", "libvpx-vp9", "libopus"};
    case VideoFormat::gif: break;
    }
    return {nullptr, nullptr, nullptr};
}

const char* extensionOf(VideoFormat format) {
    switch (format) {
    case VideoFormat::mkv: return ".mkv";
    case VideoFormat::mp4: return ".mp4";
    case VideoFormat::webm: return ".webm";
    case VideoFormat::gif: return ".gif";
    }
    return "";
}

// The encoders' settings: FFV1 in slices that threads code side by side, every frame a key
// frame, with the Golomb-Rice coder (a third faster than the range coder on two cores, for
// files some 60 % larger); H.264 and VP9 at a quality that keeps the palette's flat colours
// clean (over 40 dB) and at speeds that suit a recording.
void tune(AVCodecContext* codec, VideoFormat format) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    switch (format) {
    case VideoFormat::mkv:
        codec->pix_fmt = AV_PIX_FMT_BGR0;
        codec->gop_size = 1;
        codec->thread_count = static_cast<int>(std::min(cores, 16u));
        codec->level = 3;
        codec->slices = cores > 4 ? 16 : 4;
        av_opt_set_int(codec->priv_data, "coder", 0, 0);
        av_opt_set_int(codec->priv_data, "slicecrc", 0, 0);
        break;
    case VideoFormat::mp4:
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        av_opt_set(codec->priv_data, "preset", "veryfast", 0);
        av_opt_set(codec->priv_data, "crf", "18", 0);
        break;
    case VideoFormat::webm:
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        codec->bit_rate = 0;
        codec->thread_count = static_cast<int>(std::min(cores, 8u));
        av_opt_set(codec->priv_data, "crf", "20", 0);
        av_opt_set(codec->priv_data, "deadline", "realtime", 0);
        av_opt_set_int(codec->priv_data, "cpu-used", 8, 0);
        av_opt_set_int(codec->priv_data, "row-mt", 1, 0);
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

std::string avReason(int result) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(result, text, sizeof text);
    return text;
}

template <typename T, void (*Free)(T**)>
struct AvDeleter {
    void operator()(T* p) const { Free(&p); }
};
using CodecPointer = std::unique_ptr<AVCodecContext, AvDeleter<AVCodecContext, avcodec_free_context>>;
using FramePointer = std::unique_ptr<AVFrame, AvDeleter<AVFrame, av_frame_free>>;
using PacketPointer = std::unique_ptr<AVPacket, AvDeleter<AVPacket, av_packet_free>>;

} // namespace

struct AvEncoder::Parts {
    int descriptor = -1;
    int writeError = 0;  // errno of the first failed write
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    CodecPointer video;
    CodecPointer audio;
    FramePointer picture;
    FramePointer sound;
    PacketPointer packet;
    std::optional<PaletteToYuv> toYuv;
    std::uint32_t bgr0[16] = {};
    std::vector<std::int16_t> samples;  // not yet a whole sound frame
    std::size_t soundFrameSize = 0;
    std::int64_t framesSent = 0;
    std::int64_t samplesSent = 0;
    bool finished = false;

    static int writePacket(void* opaque, std::uint8_t* bytes, int size) {
        auto* parts = static_cast<Parts*>(opaque);
        if (parts->writeError != 0) return AVERROR(parts->writeError);
        parts->writeError = writeWhole(parts->descriptor, bytes, static_cast<std::size_t>(size));
        return parts->writeError != 0 ? AVERROR(parts->writeError) : size;
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        auto* parts = static_cast<Parts*>(opaque);
        if (whence == AVSEEK_SIZE) {
            struct stat status {};
            return ::fstat(parts->descriptor, &status) == 0 ? status.st_size : AVERROR(errno);
        }
        const off_t at = ::lseek(parts->descriptor, offset, whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : at;
    }

    ~Parts() {
        if (format != nullptr) avformat_free_context(format);
        if (io != nullptr) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

std::optional<std::string> missingAvEncoder(VideoFormat format) {
    const Choice choice = choiceFor(format);
    if (av_guess_format(choice.muxer, nullptr, nullptr) == nullptr) {
        return std::string("this FFmpeg cannot write ") + choice.muxer + " files, which " + extensionOf(format) + " needs";
    }
    for (const char* name : {choice.video, choice.audio}) {
        if (avcodec_find_encoder_by_name(name) == nullptr) {
            return std::string("this FFmpeg has no ") + name + " encoder, which " + extensionOf(format) + " needs";
        }
    }
    return std::nullopt;
}

AvEncoder::AvEncoder(const VideoSettings& settings) : settings_(settings), parts_(std::make_unique<Parts>()) {
    // Failures come back to us and are reported in one line of our own; the libraries' notes
    // would only clutter standard error.
    av_log_set_level(AV_LOG_QUIET);
    if (auto missing = missingAvEncoder(settings.format)) throw writeFailure(settings.name, *missing);
    Parts& p = *parts_;
    p.descriptor = settings.descriptor;
    const Choice choice = choiceFor(settings.format);
    check(avformat_alloc_output_context2(&p.format, nullptr, choice.muxer, nullptr), "the container");

    auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferSize));
    p.io = avio_alloc_context(buffer, ioBufferSize, 1, &p, nullptr, &Parts::writePacket,
                              settings.seekable ? &Parts::seek : nullptr);
    if (p.io == nullptr) {
        av_free(buffer);
        check(AVERROR(ENOMEM), "the output");
    }
    p.io->seekable = settings.seekable ? AVIO_SEEKABLE_NORMAL : 0;
    p.format->pb = p.io;
    p.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    const bool globalHeader = (p.format->oformat->flags & AVFMT_GLOBALHEADER) != 0;

    const AVCodec* videoCodec = avcodec_find_encoder_by_name(choice.video);
    p.video.reset(avcodec_alloc_context3(videoCodec));
    p.video->width = width;
    p.video->height = height;
    p.video->time_base = AVRational{1, settings.framesPerSecond};
    p.video->framerate = AVRational{settings.framesPerSecond, 1};
    p.video->sample_aspect_ratio = AVRational{1, 1};
    tune(p.video.get(), settings.format);
    if (globalHeader) p.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(p.video.get(), videoCodec, nullptr), choice.video);

    const AVCodec* audioCodec = avcodec_find_encoder_by_name(choice.audio);
    p.audio.reset(avcodec_alloc_context3(audioCodec));
    p.audio->sample_rate = sampleRate;
    p.audio->time_base = AVRational{1, sampleRate};
    av_channel_layout_default(&p.audio->ch_layout, 1);
    // Signed 16-bit as the samples come, where the encoder takes it; planar floats otherwise.
    p.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    for (const AVSampleFormat* f = audioCodec->sample_fmts; f != nullptr && *f != AV_SAMPLE_FMT_NONE; ++f) {
        if (*f == AV_SAMPLE_FMT_S16) p.audio->sample_fmt = AV_SAMPLE_FMT_S16;
    }
    if (settings.format == VideoFormat::mp4) p.audio->bit_rate = 128000;
    if (globalHeader) p.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(p.audio.get(), audioCodec, nullptr), choice.audio);
    p.soundFrameSize = p.audio->frame_size > 0 ? static_cast<std::size_t>(p.audio->frame_size) : 4096;

    p.videoStream = avformat_new_stream(p.format, nullptr);
    p.audioStream = avformat_new_stream(p.format, nullptr);
    if (p.videoStream == nullptr || p.audioStream == nullptr) check(AVERROR(ENOMEM), "the streams");
    check(avcodec_parameters_from_context(p.videoStream->codecpar, p.video.get()), choice.video);
    check(avcodec_parameters_from_context(p.audioStream->codecpar, p.audio.get()), choice.audio);
    p.videoStream->time_base = p.video->time_base;
    p.videoStream->avg_frame_rate = p.video->framerate;
    p.audioStream->time_base = p.audio->time_base;
    check(avformat_write_header(p.format, nullptr), "the header");

    p.picture.reset(av_frame_alloc());
    p.sound.reset(av_frame_alloc());
    p.packet.reset(av_packet_alloc());
    if (!p.picture || !p.sound || !p.packet) check(AVERROR(ENOMEM), "the frames");
    p.picture->format = p.video->pix_fmt;
    p.picture->width = width;
    p.picture->height = height;
    check(av_frame_get_buffer(p.picture.get(), 0), "a frame");
    for (std::size_t i = 0; i < palette.size(); ++i) {
        p.bgr0[i] = (std::uint32_t{palette[i].red} << 16) | (std::uint32_t{palette[i].green} << 8) | palette[i].blue;
    }
    if (p.video->pix_fmt == AV_PIX_FMT_YUV420P) p.toYuv.emplace();
}

AvEncoder::~AvEncoder() = default;

void AvEncoder::check(int result, const char* what) {
    if (result >= 0) return;
    if (parts_->writeError != 0) throw writeFailure(settings_.name, std::strerror(parts_->writeError));
    throw writeFailure(settings_.name, std::string(what) + ": " + avReason(result));
}

void AvEncoder::addFrame(FramePixels colours) {
    Parts& p = *parts_;
    AVFrame* frame = p.picture.get();
    check(av_frame_make_writable(frame), "a frame");
    if (!p.toYuv) {
        // BGR0 straight from the palette: exact, and cheaper than a conversion.
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0]);
            const std::uint8_t* source = colours.data() + static_cast<std::ptrdiff_t>(y) * width;
            for (int x = 0; x < width; ++x) row[x] = p.bgr0[source[x] & 15];
        }
    } else {
        p.toYuv->convert(colours, frame->data, frame->linesize);
    }
    frame->pts = p.framesSent++;
    encode(p.video.get(), p.videoStream, frame);
}

void AvEncoder::addSamples(std::span<const std::int16_t> samples) {
    Parts& p = *parts_;
    p.samples.insert(p.samples.end(), samples.begin(), samples.end());
    std::size_t done = 0;
    while (p.samples.size() - done >= p.soundFrameSize) {
        encodeSound(done);
        done += p.soundFrameSize;
    }
    p.samples.erase(p.samples.begin(), p.samples.begin() + static_cast<std::ptrdiff_t>(done));
}

void AvEncoder::encodeSound(std::size_t from) {
    Parts& p = *parts_;
    const std::size_t count = std::min(p.soundFrameSize, p.samples.size() - from);
    AVFrame* frame = p.sound.get();
    av_frame_unref(frame);
    frame->format = p.audio->sample_fmt;
    frame->sample_rate = sampleRate;
    frame->nb_samples = static_cast<int>(count);
    check(av_channel_layout_copy(&frame->ch_layout, &p.audio->ch_layout), "the sound");
    check(av_frame_get_buffer(frame, 0), "the sound");
    const std::int16_t* source = p.samples.data() + from;
    if (p.audio->sample_fmt == AV_SAMPLE_FMT_S16) {
        std::copy_n(source, count, reinterpret_cast<std::int16_t*>(frame->data[0]));
    } else {
        auto* out = reinterpret_cast<float*>(frame->data[0]);
        for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>(source[i]) / 32768.0f;
    }
    frame->pts = p.samplesSent;
    p.samplesSent += static_cast<std::int64_t>(count);
    encode(p.audio.get(), p.audioStream, frame);
}

void AvEncoder::encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    Parts& p = *parts_;
    check(avcodec_send_frame(codec, frame), codec->codec->name);
    for (;;) {
        const int received = avcodec_receive_packet(codec, p.packet.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
        check(received, codec->codec->name);
        if (codec == p.video.get() && p.packet->duration == 0) p.packet->duration = 1;
        av_packet_rescale_ts(p.packet.get(), codec->time_base, stream->time_base);
        p.packet->stream_index = stream->index;
        check(av_interleaved_write_frame(p.format, p.packet.get()), "the file");
    }
}

void AvEncoder::finish(Nanoseconds) {
    Parts& p = *parts_;
    if (p.finished) return;
    p.finished = true;
    if (!p.samples.empty()) {
        // A last short frame, padded with silence where the encoder takes only whole ones.
        const auto capabilities = p.audio->codec->capabilities;
        if ((capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) == 0) {
            p.samples.resize(p.soundFrameSize, 0);
        }
        encodeSound(0);
        p.samples.clear();
    }
    encode(p.video.get(), p.videoStream, nullptr);
    encode(p.audio.get(), p.audioStream, nullptr);
    check(av_write_trailer(p.format), "the file");
    avio_flush(p.io);
    check(p.io->error, "the file");
    if (p.writeError != 0) throw writeFailure(settings_.name, std::strerror(p.writeError));
}

} // namespace trazolin
