#pragma once
// What each format that FFmpeg writes is made of, and its video codec opened with the settings
// that suit a recording.

#include "platform/encoders/av_handles.hpp"
#include "platform/encoders/lane_plan.hpp"
#include "platform/encoders/video_encoder.hpp"

namespace trazolin {

struct AvChoice {
    const char* muxer;
    const char* video;
    const char* audio;
    const char* extension;
};
AvChoice avChoiceFor(VideoFormat format);

// The lanes that suit the format on this machine.
LanePlan lanePlanFor(const VideoSettings& settings);

// A video codec for `settings`, opened; throws std::runtime_error ("CODEC: reason").
CodecPointer openVideoCodec(const VideoSettings& settings, bool globalHeader);

} // namespace trazolin
