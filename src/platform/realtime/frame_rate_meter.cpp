#include "platform/realtime/frame_rate_meter.hpp"

#include <cstdio>

namespace trazolin {

void FrameRateMeter::start(Nanoseconds time) {
    since_ = time;
    frames_ = 0;
    caption_.clear();
}

const std::string& FrameRateMeter::caption(Nanoseconds time) {
    const Nanoseconds elapsed = time - since_;
    if (elapsed < nanosecondsPerSecond) return caption_;
    // Tenths, rounded: no screen shows a thousand frames a second, so it fits the caption.
    const std::int64_t tenths = (frames_ * 10 * nanosecondsPerSecond + elapsed / 2) / elapsed;
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%lld frames/s", static_cast<long long>(tenths / 10),
                  static_cast<long long>(tenths % 10));
    caption_ = text;
    since_ = time;
    frames_ = 0;
    return caption_;
}

} // namespace trazolin
