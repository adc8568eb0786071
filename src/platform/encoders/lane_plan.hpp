#pragma once
// How a recording's video is shared out: `lanes` codecs side by side, each coding stretches of
// `chunkFrames` frames that start from a key frame; one lane codes it all as one stretch.

#include <cstdint>

namespace trazolin {

struct LanePlan {
    int lanes = 1;
    std::int64_t chunkFrames = 0;
};

} // namespace trazolin
