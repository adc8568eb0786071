#pragma once
// Holds a frame of a lossy video (H.264 or VP9 in 4:2:0), decoded to RGB by the ffmpeg tool as a
// player would, against the exact picture of colour numbers it codes. Nothing of the program's
// own colour conversion is used, so that a wrong conversion cannot be on both sides.

#include <gtest/gtest.h>

#include <cstdint>

#include "decoded_video.hpp"

namespace trazolin::test {

// Success when the frame shows the picture: close to the exact RGB over the whole frame, and far
// closer than a black frame is; and each colour that fills a region of its own decoded there, on
// average, within a few levels of its RGB. The failure says what was off.
testing::AssertionResult showsPicture(const RgbFrame& decoded, const std::uint8_t* colours);

} // namespace trazolin::test
