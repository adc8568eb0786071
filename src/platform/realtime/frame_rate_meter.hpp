#pragma once
// The frame rate a screen shows over its picture (--fps): the frames shown in the last second,
// renewed once a second so that the figure can be read.

#include <cstdint>
#include <string>

#include "runtime/clock.hpp"

namespace trazolin {

class FrameRateMeter {
public:
    // Counting starts at `time`; the caption stays empty until a second has passed.
    void start(Nanoseconds time);
    void frameShown() { ++frames_; }
    // The caption at `time`, such as "59.9 frames/s".
    const std::string& caption(Nanoseconds time);

private:
    Nanoseconds since_ = 0;
    std::int64_t frames_ = 0;
    std::string caption_;
};

} // namespace trazolin
