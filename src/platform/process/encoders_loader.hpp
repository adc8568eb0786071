#pragma once
// The recording's encoders, from their own library beside the program (trazolin-video.so), loaded
// the first time a run is recorded.

#include "platform/encoders/video_encoder.hpp"

namespace trazolin {

// Throws UsageError, in one line, when the library cannot be found or loaded.
VideoEncoders& videoEncoders();

} // namespace trazolin
