#include "lossy_picture.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

namespace trazolin::test {
namespace {

constexpr int width = DisplaySurface::width, height = DisplaySurface::height;
constexpr std::size_t pixelCount = std::size_t{width} * height;

// The bounds, measured on the tests' frames (H.264 at CRF 18, VP9 at CRF 20, decoded by the
// ffmpeg tool): the frames score 29.4 dB at least, and 6.5 dB above a black frame where little
// is drawn; a colour's region keeps its RGB within 3 levels. One-pixel lines are left to the
// PSNR: the codecs smooth them by up to 18 levels of luma, as far as some colours lie apart.
constexpr double leastPsnr = 26;
// Above what a black frame scores against the same picture: its error energy at most half a
// black frame's, however little is drawn.
constexpr double leastPsnrAboveBlack = 3;
// The RGB of a colour's pixels well inside its regions, on average, away from the chroma that
// 4:2:0 shares over 2 × 2 pixels and from the decoder's interpolation of it.
constexpr double mostLevelsOff = 6;
constexpr int reach = 3;  // inside: every pixel this close, across and down, has the colour
// A colour counts once it has this many pixels, so that a few pixels of noise cannot decide it.
constexpr std::size_t leastPixels = 32;

// Whether each pixel is inside its colour's region: the (2 · reach + 1)² square around it holds
// only its colour.
std::vector<bool> insidePixels(const std::uint8_t* colours) {
    std::vector<bool> across(pixelCount, false);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* row = colours + y * width;
        for (int x = reach; x < width - reach; ++x) {
            bool same = true;
            for (int d = -reach; d <= reach && same; ++d) same = row[x + d] == row[x];
            across[y * width + static_cast<std::size_t>(x)] = same;
        }
    }
    std::vector<bool> inside(pixelCount, false);
    for (std::size_t at = std::size_t{reach} * width; at < pixelCount - std::size_t{reach} * width; ++at) {
        bool same = true;
        for (int d = -reach; d <= reach && same; ++d) {
            const std::size_t other = at + static_cast<std::size_t>(static_cast<std::ptrdiff_t>(d) * width);
            same = across[other] && colours[other] == colours[at];
        }
        inside[at] = same;
    }
    return inside;
}

struct ColourSums {
    std::size_t pixels = 0;
    std::array<double, 3> rgb{};
};

} // namespace

testing::AssertionResult showsPicture(const RgbFrame& decoded, const std::uint8_t* colours) {
    const RgbFrame exact = toRgb(colours);
    if (decoded.size() != exact.size()) {
        return testing::AssertionFailure() << "the frame holds " << decoded.size() << " bytes, not " << exact.size();
    }
    std::ostringstream wrong;
    const double ratio = psnr(exact, decoded);
    const double blackRatio = psnr(exact, RgbFrame(exact.size(), 0));
    const double needed = std::isfinite(blackRatio) ? std::max(leastPsnr, blackRatio + leastPsnrAboveBlack) : leastPsnr;
    if (ratio < needed) {
        wrong << "a PSNR of " << ratio << " dB where a black frame scores " << blackRatio << " and " << needed
              << " is needed; ";
    }

    const std::vector<bool> inside = insidePixels(colours);
    std::array<ColourSums, palette.size()> sums{};
    for (std::size_t i = 0; i < pixelCount; ++i) {
        if (!inside[i]) continue;
        ColourSums& s = sums[colours[i]];
        ++s.pixels;
        for (int c = 0; c < 3; ++c) s.rgb[c] += decoded[3 * i + c];
    }
    for (std::size_t colour = 0; colour < palette.size(); ++colour) {
        const ColourSums& s = sums[colour];
        if (s.pixels < leastPixels) continue;
        const std::array<double, 3> wanted{double(palette[colour].red), double(palette[colour].green),
                                           double(palette[colour].blue)};
        std::array<double, 3> mean{};
        bool off = false;
        for (int c = 0; c < 3; ++c) {
            mean[c] = s.rgb[c] / static_cast<double>(s.pixels);
            off = off || std::abs(mean[c] - wanted[c]) > mostLevelsOff;
        }
        if (off) {
            wrong << "colour " << colour << " is " << mean[0] << " " << mean[1] << " " << mean[2] << " inside its "
                  << s.pixels << " pixels, not " << wanted[0] << " " << wanted[1] << " " << wanted[2] << "; ";
        }
    }
    if (wrong.tellp() == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << wrong.str();
}

} // namespace trazolin::test
