/*
 * Makes both sides of an encoder comparison. paint fills a picture with colour numbers, scaledRgb
 * works out the RGB frame expected from it, and decodeScaled has ffmpeg decode the file to raw
 * bytes and cuts them into frames. Expected and decoded RGB share one layout, row by row with
 * three bytes a pixel.
 */
#include "scaled_pictures.hpp"

#include <algorithm>

namespace trazolin::test {
namespace {

constexpr int width = DisplaySurface::width;
constexpr int height = DisplaySurface::height;

} // namespace

Colours paint(const std::function<std::uint8_t(int x, int y)>& colourAt) {
    Colours colours(std::size_t{width} * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) colours[static_cast<std::size_t>(y * width + x)] = colourAt(x, y);
    }
    return colours;
}

RgbFrame scaledRgb(const Colours& colours, int scale) {
    const auto rowBytes = static_cast<std::size_t>(width * scale * 3);
    RgbFrame rgb(rowBytes * static_cast<std::size_t>(height * scale));
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = rgb.data() + static_cast<std::size_t>(y * scale) * rowBytes;
        std::uint8_t* at = row;
        for (int x = 0; x < width; ++x) {
            const Rgb c = palette[colours[static_cast<std::size_t>(y * width + x)]];
            for (int copy = 0; copy < scale; ++copy, at += 3) {
                at[0] = c.red;
                at[1] = c.green;
                at[2] = c.blue;
            }
        }
        // The widened row is copied below itself: at scale 3, picture row 2 is written to output
        // row 6 and copied to rows 7 and 8.
        for (int copy = 1; copy < scale; ++copy) {
            std::copy_n(row, rowBytes, row + static_cast<std::size_t>(copy) * rowBytes);
        }
    }
    return rgb;
}

std::vector<Picture> decodeScaled(const std::string& path, int scale, const std::string& pixelFormat) {
    // With passthrough, ffmpeg neither repeats nor drops frames to even out their timing.
    const std::string raw = runTool("ffmpeg -v error -i '" + path +
                                    "' -map 0:v -fps_mode passthrough -f rawvideo -pix_fmt " + pixelFormat + " -");
    const std::size_t pixels = std::size_t{width} * height * static_cast<std::size_t>(scale * scale);
    // The two chroma planes of yuv420p hold a quarter of the pixels each: at scale 1 a frame is
    // 307200 × 3 / 2 = 460800 bytes, against 921600 as RGB.
    const std::size_t size = pixelFormat == "yuv420p" ? pixels * 3 / 2 : pixels * 3;
    std::vector<Picture> frames;
    for (std::size_t at = 0; at + size <= raw.size(); at += size) {
        const auto first = raw.begin() + static_cast<std::ptrdiff_t>(at);
        frames.emplace_back(first, first + static_cast<std::ptrdiff_t>(size));
    }
    return frames;
}

} // namespace trazolin::test
