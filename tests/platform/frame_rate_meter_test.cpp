// The frame rate shown over the picture: renewed once a second, rounded to tenths.

#include <gtest/gtest.h>

#include "platform/realtime/frame_rate_meter.hpp"

namespace trazolin {
namespace {

constexpr Nanoseconds second = nanosecondsPerSecond;

// `frames` frames shown, then the caption `length` after `from`.
const std::string& after(FrameRateMeter& meter, Nanoseconds from, int frames, Nanoseconds length) {
    for (int frame = 0; frame < frames; ++frame) meter.frameShown();
    return meter.caption(from + length);
}

TEST(FrameRateMeter, TellsTheFramesOfEachSecondOnceItIsOver) {
    FrameRateMeter meter;
    meter.start(5 * second);
    EXPECT_EQ(after(meter, 5 * second, 59, second - 1), "");
    EXPECT_EQ(meter.caption(6 * second), "59.0 frames/s");
    // Renewed only when the next second is over; a later one counts its own time.
    EXPECT_EQ(after(meter, 6 * second, 30, second / 2), "59.0 frames/s");
    EXPECT_EQ(after(meter, 6 * second, 0, 3 * second / 2), "20.0 frames/s");
    EXPECT_EQ(after(meter, 15 * second / 2, 599, 10 * second), "59.9 frames/s");
    EXPECT_EQ(after(meter, 35 * second / 2, 0, 5 * second), "0.0 frames/s");
    // 2.96 rounds up to 3.0.
    EXPECT_EQ(after(meter, 45 * second / 2, 74, 25 * second), "3.0 frames/s");
    meter.start(100 * second);
    EXPECT_EQ(meter.caption(100 * second + second / 2), "");
}

} // namespace
} // namespace trazolin
