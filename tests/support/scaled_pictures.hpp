#pragma once
// Pictures for the encoders' tests: made-up colour numbers, what a decoder must give back for them
// at a scale (each pixel as N × N, made here, apart from the encoders), and a file's frames as
// the ffmpeg tool decodes them at that scale.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "decoded_video.hpp"
#include "runtime/screen.hpp"

namespace trazolin::test {

using Colours = std::vector<std::uint8_t>;  // 640 × 480 colour numbers

// The colour of each pixel (x, y).
Colours paint(const std::function<std::uint8_t(int x, int y)>& colourAt);
// The picture as the RGB a decoder gives back, each pixel as `scale` × `scale` pixels.
RgbFrame scaledRgb(const Colours& colours, int scale);
// Every frame of `path`, `scale` times 640 × 480, as RGB or "yuv420p".
std::vector<Picture> decodeScaled(const std::string& path, int scale, const std::string& pixelFormat = "rgb24");

} // namespace trazolin::test
