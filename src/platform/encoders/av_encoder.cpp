/*
 * Encodes pictures and mono sound and muxes them through libavformat into a descriptor supplied by
 * the caller. Pictures go through VideoLanes and come back as packets in writeVideo; samples are
 * gathered into whole frames and go through encodeSound and encodeAudio. Both paths end in the
 * same interleaving muxer, whose bytes leave through Parts::writePacket. The first write error is
 * kept in the shared Parts and takes precedence over the library errors it causes. A complete file
 * needs finish, which drains both coders before the trailer.
 */
#include "platform/encoders/av_encoder.hpp"

extern "C" {
#include <libavformat/avformat.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/encoders/av_handles.hpp"
#include "platform/encoders/descriptor_output.hpp"
#include "platform/encoders/video_codec.hpp"
#include "platform/encoders/video_lanes.hpp"

namespace trazolin {
namespace {

constexpr int ioBufferSize = 1 << 16;

} // namespace

// Lives on the heap at a fixed address, because the I/O callbacks receive a pointer to it. The
// descriptor is not closed here.
struct AvEncoder::Parts {
    int descriptor = -1;
    int endWait = -1;  // readable once an ending signal came
    int writeError = 0;  // errno of the first failed write
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVRational videoTimeBase{};
    std::unique_ptr<VideoLanes> video;
    CodecPointer audio;
    FramePointer sound;
    PacketPointer packet;
    // Holds less than one sound frame between calls of addSamples.
    std::vector<std::int16_t> samples;  // not yet a whole sound frame
    std::size_t soundFrameSize = 0;
    std::int64_t samplesSent = 0;
    bool finished = false;

    // Called by libavformat whenever its buffer is to be written out. After one failure it repeats
    // the same error without touching the descriptor, so no later bytes land behind a gap.
    static int writePacket(void* opaque, std::uint8_t* bytes, int size) {
        auto* parts = static_cast<Parts*>(opaque);
        if (parts->writeError != 0) return AVERROR(parts->writeError);
        parts->writeError = writeWhole(parts->descriptor, bytes, static_cast<std::size_t>(size), parts->endWait);
        return parts->writeError != 0 ? AVERROR(parts->writeError) : size;
    }

    // Besides moving the position, libavformat uses this call to ask for the file's size, which
    // must leave the position alone. The force flag is only a hint and is masked out, since lseek
    // would reject it.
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
        // The coders stop before the container they write into goes.
        video.reset();
        if (format != nullptr) avformat_free_context(format);
        if (io != nullptr) {
            // Freed through io, not through the pointer first allocated, because libavformat may
            // have replaced the buffer. The format context does not free a custom I/O context, so
            // that is done here too.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

// Returns a reason fit for an error message, or nullopt when the muxer and both encoders are
// present.
std::optional<std::string> missingAvEncoder(VideoFormat format) {
    const AvChoice choice = avChoiceFor(format);
    if (av_guess_format(choice.muxer, nullptr, nullptr) == nullptr) {
        return std::string("this FFmpeg cannot write ") + choice.muxer + " files, which " + choice.extension + " needs";
    }
    for (const char* name : {choice.video, choice.audio}) {
        if (avcodec_find_encoder_by_name(name) == nullptr) {
            return std::string("this FFmpeg has no ") + name + " encoder, which " + choice.extension + " needs";
        }
    }
    return std::nullopt;
}

// Builds the chain from the output end: I/O, video coder, audio coder, streams, header. The coders
// must be open before the streams copy their parameters, and the header needs both streams.
AvEncoder::AvEncoder(const VideoSettings& settings, std::optional<LanePlan> plan)
    : settings_(settings), parts_(std::make_unique<Parts>()) {
    // Failures come back to us and are reported in one line of our own; the libraries' notes
    // would only clutter standard error.
    av_log_set_level(AV_LOG_QUIET);
    if (auto missing = missingAvEncoder(settings.format)) throw writeFailure(settings.name, *missing);
    Parts& p = *parts_;
    p.descriptor = settings.descriptor;
    p.endWait = settings.endWait;
    const AvChoice choice = avChoiceFor(settings.format);
    check(avformat_alloc_output_context2(&p.format, nullptr, choice.muxer, nullptr), "the container");

    auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferSize));
    // Without a seek callback the output counts as a plain stream, which lets the muxer choose a
    // layout that needs no going back.
    p.io = avio_alloc_context(buffer, ioBufferSize, 1, &p, nullptr, &Parts::writePacket,
                              settings.seekable ? &Parts::seek : nullptr);
    if (p.io == nullptr) {
        av_free(buffer);
        check(AVERROR(ENOMEM), "the output");
    }
    p.io->seekable = settings.seekable ? AVIO_SEEKABLE_NORMAL : 0;
    p.format->pb = p.io;
    p.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Some containers, MP4 among them, keep the codec set-up data once in their header. Both
    // coders must know this before they are opened.
    const bool globalHeader = (p.format->oformat->flags & AVFMT_GLOBALHEADER) != 0;

    try {
        p.video = std::make_unique<VideoLanes>(settings, plan ? *plan : lanePlanFor(settings), globalHeader,
                                               [this](AVPacket& packet) { writeVideo(packet); });
    } catch (const std::runtime_error& error) {
        throw writeFailure(settings.name, error.what());
    }
    const AVCodecContext& video = p.video->parameters();
    p.videoTimeBase = video.time_base;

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
    // A frame size of zero means that the encoder takes any number of samples, so a chunk size is
    // chosen here.
    p.soundFrameSize = p.audio->frame_size > 0 ? static_cast<std::size_t>(p.audio->frame_size) : 4096;

    p.videoStream = avformat_new_stream(p.format, nullptr);
    p.audioStream = avformat_new_stream(p.format, nullptr);
    if (p.videoStream == nullptr || p.audioStream == nullptr) check(AVERROR(ENOMEM), "the streams");
    check(avcodec_parameters_from_context(p.videoStream->codecpar, &video), choice.video);
    check(avcodec_parameters_from_context(p.audioStream->codecpar, p.audio.get()), choice.audio);
    // Only a proposal: writing the header may change a stream's time base, which is why packets
    // are rescaled before they are written.
    p.videoStream->time_base = video.time_base;
    p.videoStream->avg_frame_rate = video.framerate;
    p.audioStream->time_base = p.audio->time_base;
    check(avformat_write_header(p.format, nullptr), "the header");

    p.sound.reset(av_frame_alloc());
    p.packet.reset(av_packet_alloc());
    if (!p.sound || !p.packet) check(AVERROR(ENOMEM), "the frames");
}

AvEncoder::~AvEncoder() = default;

// Passes over results that are not negative. Otherwise it throws, preferring the stored write
// error to the library's result, which may only be its consequence.
void AvEncoder::check(int result, const char* what) {
    if (result >= 0) return;
    if (parts_->writeError != 0) throw writeFailure(settings_.name, writeErrorReason(parts_->writeError));
    throw writeFailure(settings_.name, std::string(what) + ": " + avReason(result));
}

void AvEncoder::addFrame(FramePixels colours) {
    try {
        parts_->video->add(colours);
    } catch (const std::runtime_error& error) {
        videoFailed(error);
    }
}

void AvEncoder::videoFailed(const std::runtime_error& error) {
    // A write that failed under a coder's packet says the cause of it all.
    if (parts_->writeError != 0) throw writeFailure(settings_.name, writeErrorReason(parts_->writeError));
    const std::string what = error.what();
    // A message that already has the final form is passed on as it is, so the prefix does not
    // appear twice.
    if (what.rfind("cannot write ", 0) == 0) throw error;
    throw writeFailure(settings_.name, what);
}

void AvEncoder::writeVideo(AVPacket& packet) {
    Parts& p = *parts_;
    // One tick of the coder's time base, which is one reason this must come before the rescaling.
    if (packet.duration == 0) packet.duration = 1;
    av_packet_rescale_ts(&packet, p.videoTimeBase, p.videoStream->time_base);
    packet.stream_index = p.videoStream->index;
    // The muxer takes over the packet's data and may hold it back until the other stream has
    // caught up, so that packets are stored in time order.
    check(av_interleaved_write_frame(p.format, &packet), "the file");
}

// Encodes as many whole frames as there are and keeps the rest. With frames of 1024, 300 samples
// held and 2000 new ones make 2300: two frames go out and 252 samples stay.
void AvEncoder::addSamples(std::span<const std::int16_t> samples) {
    Parts& p = *parts_;
    p.samples.insert(p.samples.end(), samples.begin(), samples.end());
    std::size_t done = 0;
    while (p.samples.size() - done >= p.soundFrameSize) {
        encodeSound(done);
        done += p.soundFrameSize;
    }
    // Removed in one go after the loop, so the remainder is moved only once.
    p.samples.erase(p.samples.begin(), p.samples.begin() + static_cast<std::ptrdiff_t>(done));
}

// Encodes one frame starting at index from. The count falls below soundFrameSize only for the last
// frame, from finish.
void AvEncoder::encodeSound(std::size_t from) {
    Parts& p = *parts_;
    const std::size_t count = std::min(p.soundFrameSize, p.samples.size() - from);
    AVFrame* frame = p.sound.get();
    av_frame_unref(frame);
    frame->format = p.audio->sample_fmt;
    frame->sample_rate = sampleRate;
    frame->nb_samples = static_cast<int>(count);
    check(av_channel_layout_copy(&frame->ch_layout, &p.audio->ch_layout), "the sound");
    // A fresh buffer for each frame, because the encoder may still hold a reference to the
    // previous one.
    check(av_frame_get_buffer(frame, 0), "the sound");
    const std::int16_t* source = p.samples.data() + from;
    if (p.audio->sample_fmt == AV_SAMPLE_FMT_S16) {
        std::copy_n(source, count, reinterpret_cast<std::int16_t*>(frame->data[0]));
    } else {
        auto* out = reinterpret_cast<float*>(frame->data[0]);
        // Maps the 16-bit range to -1.0 up to just under 1.0: -32768 gives -1.0 and 16384 gives
        // 0.5. Mono has a single plane, so data[0] holds it all.
        for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>(source[i]) / 32768.0f;
    }
    // The time base is one sample, so the running sample count is the timestamp; the second frame
    // of 1024 starts at 1024.
    frame->pts = p.samplesSent;
    p.samplesSent += static_cast<std::int64_t>(count);
    encodeAudio(frame);
}

// Sends one frame and writes out the packets that are ready. A null frame tells the encoder that
// no more will come and drains what it still holds.
void AvEncoder::encodeAudio(AVFrame* frame) {
    Parts& p = *parts_;
    AVCodecContext* codec = p.audio.get();
    check(avcodec_send_frame(codec, frame), codec->codec->name);
    for (;;) {
        const int received = avcodec_receive_packet(codec, p.packet.get());
        // Neither result is a failure: the encoder wants more input, or it has been drained.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
        check(received, codec->codec->name);
        av_packet_rescale_ts(p.packet.get(), codec->time_base, p.audioStream->time_base);
        p.packet->stream_index = p.audioStream->index;
        check(av_interleaved_write_frame(p.format, p.packet.get()), "the file");
    }
}

void AvEncoder::finish(Nanoseconds) {
    Parts& p = *parts_;
    if (p.finished) return;
    // Set before the work, so a finish that throws is not run a second time on half-drained
    // coders.
    p.finished = true;
    if (!p.samples.empty()) {
        // A last short frame, padded with silence where the encoder takes only whole ones.
        const auto capabilities = p.audio->codec->capabilities;
        // With frames of 1024 and 252 samples left, 772 zeros are added.
        if ((capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) == 0) {
            p.samples.resize(p.soundFrameSize, 0);
        }
        encodeSound(0);
        p.samples.clear();
    }
    try {
        p.video->finish();
    } catch (const std::runtime_error& error) {
        videoFailed(error);
    }
    // Must follow the last sound frame and precede the trailer, since the encoder accepts no
    // frames after draining and the muxer no packets after the trailer.
    encodeAudio(nullptr);
    check(av_write_trailer(p.format), "the file");
    // The trailer may still sit in the I/O buffer. Flushing returns no result, so a failed write
    // shows only in the two checks that follow.
    avio_flush(p.io);
    check(p.io->error, "the file");
    if (p.writeError != 0) throw writeFailure(settings_.name, writeErrorReason(p.writeError));
}

} // namespace trazolin
