/*
 * Lays out a small text box and paints it straight into 32-bit output pixels. captionLayout picks
 * the scale and clips the box to the output; drawCaption then walks that box, divides each
 * position by the scale and asks inked about the font pixel there. It checks no bounds of its own,
 * so it relies on the clipped box.
 */
#include "platform/raster/caption.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace trazolin {
namespace {

// In font pixels: 5 × 7 glyphs a column apart, inside a padded box off the corner.
constexpr int glyphWidth = 5;
constexpr int glyphHeight = 7;
constexpr int advance = glyphWidth + 1;
constexpr int padding = 2;
constexpr int margin = 4;
// The last column needs no gap after it: 4 + 14 * 6 - 1 = 87 font pixels.
constexpr int boxWidth = 2 * padding + captionColumns * advance - 1;
constexpr int boxHeight = 2 * padding + glyphHeight;

struct Glyph {
    char character;
    std::array<std::uint8_t, glyphHeight> rows;  // top to bottom; bit 4 is the left column
};

// Searched by character, so the order is free; a new glyph needs the array's size raised too.
constexpr std::array<Glyph, 19> font{{
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
    {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}},
    {'e', {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}},
    {'f', {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08}},
    {'m', {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11}},
    {'p', {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10}},
    {'r', {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}},
    {'s', {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E}},
}};

const Glyph* glyphOf(char character) {
    const auto found = std::find_if(font.begin(), font.end(), [character](const Glyph& g) { return g.character == character; });
    return found != font.end() ? &*found : nullptr;
}

// Whether the font pixel (x, y) of the box is inked for `text`.
bool inked(std::string_view text, int x, int y) {
    // At x = 9 both column and across are 1, so bit 3 of the glyph's row decides. Left of the
    // padding the division rounds towards zero and gives column 0, which is why x is tested by
    // itself below.
    const int column = (x - padding) / advance;
    const int across = (x - padding) % advance;
    const int down = y - padding;
    if (x < padding || down < 0 || down >= glyphHeight || across >= glyphWidth) return false;
    if (column >= static_cast<int>(text.size()) || column >= captionColumns) return false;
    const Glyph* glyph = glyphOf(text[static_cast<std::size_t>(column)]);
    return glyph != nullptr && (glyph->rows[static_cast<std::size_t>(down)] >> (glyphWidth - 1 - across) & 1) != 0;
}

} // namespace

CaptionLayout captionLayout(int width, int height) {
    // At 1280 × 960 the scale is 2 and the box is 174 × 22 at (8, 930), 8 pixels off both edges.
    // An output smaller than the raster keeps scale 1 and may cut the box.
    const int scale = std::max(1, std::min(width / DisplaySurface::width, height / DisplaySurface::height));
    const int x = std::min(margin * scale, std::max(width, 0));
    const int y = std::max(0, height - (margin + boxHeight) * scale);
    return {{x, y, std::clamp(width - x, 0, boxWidth * scale), std::clamp(height - y, 0, boxHeight * scale)}, scale};
}

void drawCaption(std::string_view text, const CaptionLayout& layout, std::uint32_t ink, std::uint32_t paper,
                 std::uint8_t* pixels, int pitch) {
    const int scale = layout.scale;
    for (int y = 0; y < layout.box.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * pitch);
        // Paper is written too, so that the box covers the picture and any older text.
        for (int x = 0; x < layout.box.width; ++x) row[x] = inked(text, x / scale, y / scale) ? ink : paper;
    }
}

} // namespace trazolin
