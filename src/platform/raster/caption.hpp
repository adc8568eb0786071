#pragma once
// A line of text that a screen draws over its picture after scaling, such as the frame rate:
// drawn into the screen's own pixels and never into the raster, so that no recording and no
// picture file holds it. White on a black box in the output's bottom left corner, in a small
// built-in font of the digits and the few letters the screens say.

#include <cstdint>
#include <string_view>

#include "platform/raster/raster_scaling.hpp"

namespace trazolin {

struct CaptionLayout {
    Placement box;  // in the output's pixels, clipped to the output (empty when none fits)
    int scale = 1;  // output pixels to a font pixel
};

// Characters a caption holds: room for "999.9 frames/s".
inline constexpr int captionColumns = 14;

// Where the caption goes in an output of width × height pixels: the font grows with the whole
// factor the raster is shown at, so it reads the same at any size.
CaptionLayout captionLayout(int width, int height);

// Draws `text` (its first captionColumns characters; one the font lacks is left blank) into the
// box of `layout`, whose top left corner is `pixels`, in 32-bit pixels whose rows lie `pitch`
// bytes apart.
void drawCaption(std::string_view text, const CaptionLayout& layout, std::uint32_t ink, std::uint32_t paper,
                 std::uint8_t* pixels, int pitch);

} // namespace trazolin
