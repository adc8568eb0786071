/*
 * Turns pictures of 16 colour numbers into planar 4:2:0 YUV by table look-ups. The constructor
 * does the colour arithmetic once, in integers: luma for each colour, chroma for each pair of
 * neighbours, and the raster columns under each chroma sample. convertRows then only looks up,
 * adds and shifts, first for the luma of the wanted rows, then for the chroma rows they touch.
 */
#include "platform/encoders/palette_to_yuv.hpp"

#include <algorithm>

namespace trazolin {
namespace {

constexpr std::int64_t denominator = 255000;  // the coefficients are given to three places, of 255
constexpr int fraction = 14;                  // bits below the point of a colour's chroma

// x / d rounded to the nearest (x ≥ 0).
std::int64_t rounded(std::int64_t x, std::int64_t d) { return (2 * x + d) / (2 * d); }

} // namespace

PaletteToYuv::PaletteToYuv(int scale)
    : scale_(scale),
      leftColumn_(static_cast<std::size_t>(DisplaySurface::width * scale / 2)),
      rightColumn_(leftColumn_.size()) {
    std::array<std::uint64_t, 16> chroma{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const std::int64_t r = palette[i].red, g = palette[i].green, b = palette[i].blue;
        // All terms share one denominator, so rounding happens once, at the end: 255, 255, 255
        // gives 16 + 219000 · 255 / 255000 = 235.
        const std::int64_t y = 16 * denominator + 65481 * r + 128553 * g + 24966 * b;
        luma_[i] = static_cast<std::uint8_t>(rounded(y, denominator));
        // The negative weights add up to 112000, so chroma stays within 128 ± 112 and `rounded`
        // gets no negative number.
        const std::int64_t u = 128 * denominator - 37797 * r - 74203 * g + 112000 * b;
        const std::int64_t v = 128 * denominator + 112000 * r - 93786 * g - 18214 * b;
        // U and V are added together in one word: four values of at most 240 · 2^14 plus the
        // rounding half stay below 2^32, so U never carries into V.
        chroma[i] = static_cast<std::uint64_t>(rounded(u << fraction, denominator)) |
                    static_cast<std::uint64_t>(rounded(v << fraction, denominator)) << 32;
    }
    for (std::size_t pair = 0; pair < chromaPairs_.size(); ++pair) {
        chromaPairs_[pair] = chroma[pair >> 4] + chroma[pair & 15];
    }
    // At scale 3, sample 1 covers scaled columns 2 and 3, which lie over raster columns 0 and 1,
    // so it mixes two colours.
    for (std::size_t x = 0; x < leftColumn_.size(); ++x) {
        leftColumn_[x] = static_cast<std::uint16_t>(2 * x / static_cast<std::size_t>(scale));
        rightColumn_[x] = static_cast<std::uint16_t>((2 * x + 1) / static_cast<std::size_t>(scale));
    }
}

void PaletteToYuv::convertRows(FramePixels colours, std::uint8_t* const planes[3], const int strides[3], int first,
                               int end) const {
    constexpr int width = DisplaySurface::width;
    // Local copies: the bytes written could alias the members, which would then be read again
    // for every pixel.
    const int scale = scale_;
    const std::array<std::uint8_t, 16> lumaOf = luma_;
    const std::array<std::uint64_t, 256> chromaOf = chromaPairs_;
    const int scaledWidth = width * scale;
    for (int y = first * scale; y < end * scale; y += scale) {
        const std::uint8_t* source = colours.data() + static_cast<std::ptrdiff_t>(y / scale) * width;
        std::uint8_t* const row = planes[0] + static_cast<std::ptrdiff_t>(y) * strides[0];
        if (scale == 1) {
            for (int x = 0; x < width; ++x) row[x] = lumaOf[source[x] & 15];
            continue;
        }
        for (int x = 0; x < width; ++x) std::fill_n(row + x * scale, scale, lumaOf[source[x] & 15]);
        for (int copy = 1; copy < scale; ++copy) {
            std::copy_n(row, scaledWidth, row + static_cast<std::ptrdiff_t>(copy) * strides[0]);
        }
    }
    // Four values with 14 bits below the point, divided by 4, need a shift of 16, hence a half of
    // 2^15.
    constexpr std::uint64_t half = std::uint64_t{1} << (fraction + 1);  // of the four's sum
    constexpr std::uint64_t low = 0xFFFFFFFF;
    const std::size_t samples = leftColumn_.size();
    const std::uint16_t* leftOf = leftColumn_.data();
    const std::uint16_t* rightOf = rightColumn_.data();
    // The range widens to whole chroma rows: at scale 1, raster row 3 alone remakes chroma row 1,
    // whose mean also reads raster row 2. So `colours` must hold the whole picture, not just the
    // changed rows.
    for (int y = first * scale / 2; y < (end * scale + 1) / 2; ++y) {
        const std::uint8_t* upper = colours.data() + static_cast<std::ptrdiff_t>(2 * y / scale) * width;
        const std::uint8_t* lower = colours.data() + static_cast<std::ptrdiff_t>((2 * y + 1) / scale) * width;
        std::uint8_t* u = planes[1] + static_cast<std::ptrdiff_t>(y) * strides[1];
        std::uint8_t* v = planes[2] + static_cast<std::ptrdiff_t>(y) * strides[2];
        for (std::size_t x = 0; x < samples; ++x) {
            const unsigned left = leftOf[x], right = rightOf[x];
            const std::uint64_t sum = chromaOf[((upper[left] & 15u) << 4) | (upper[right] & 15u)] +
                                      chromaOf[((lower[left] & 15u) << 4) | (lower[right] & 15u)];
            u[x] = static_cast<std::uint8_t>(((sum & low) + half) >> (fraction + 2));
            v[x] = static_cast<std::uint8_t>(((sum >> 32) + half) >> (fraction + 2));
        }
    }
}

} // namespace trazolin
