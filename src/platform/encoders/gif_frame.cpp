/*
 * Builds the bytes of a GIF: the start of the file, then for each picture a control block, an
 * image descriptor and LZW data. Coding a frame finds the rectangle that changed, looks for a
 * colour number free to mean "unchanged", scales the pixels into image_ and has putImage write
 * them out. Since image_ and the LZW tables are reused from frame to frame, one coder can work on
 * only one frame at a time.
 */
#include "platform/encoders/gif_frame.hpp"

#include <algorithm>

#include "platform/raster/changed_region.hpp"

namespace trazolin {
namespace {

constexpr int width = DisplaySurface::width;
constexpr int height = DisplaySurface::height;
constexpr int noTransparency = -1;

// Low byte first, as GIF stores its numbers: 1280 (0x0500) becomes 00 05. The value must lie
// within 0 to 65535, as higher bits are lost.
void putWord(std::vector<std::uint8_t>& out, int value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The lowest colour that none of the area's changed pixels takes, or noTransparency.
int freeColour(const std::uint8_t* before, const std::uint8_t* after, RasterRect area) {
    // One bit for each colour that a changed pixel takes; an unchanged pixel shifts in a 0.
    // Changed pixels of colours 0, 1 and 3 give binary 1011, so colour 2 is free.
    unsigned used = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * width;
        for (int x = area.x; x < area.x + area.width; ++x) {
            const std::uint8_t colour = after[row + static_cast<std::size_t>(x)];
            used |= static_cast<unsigned>(colour != before[row + static_cast<std::size_t>(x)]) << (colour & 15);
        }
    }
    for (int colour = 0; colour < 16; ++colour) {
        if ((used & (1u << colour)) == 0) return colour;
    }
    return noTransparency;
}

} // namespace

std::vector<std::uint8_t> gifFileStart(int scale) {
    std::vector<std::uint8_t> out{'G', 'I', 'F', '8', '9', 'a'};
    putWord(out, width * scale);
    putWord(out, height * scale);
    // A global table of 2^(3 + 1) colours, said to come from 8 bits a primary.
    out.insert(out.end(), {0xF3, background, 0});
    for (const Rgb& colour : palette) out.insert(out.end(), {colour.red, colour.green, colour.blue});
    const char* loop = "NETSCAPE2.0";
    out.insert(out.end(), {0x21, 0xFF, 11});
    // The count of 11 leaves out the string's closing null, which is not part of the block.
    out.insert(out.end(), loop, loop + 11);
    out.insert(out.end(), {3, 1, 0, 0, 0});  // sub-block 1: loop count 0, for ever
    return out;
}

void GifFrameCoder::code(const std::uint8_t* before, const std::uint8_t* after, std::int64_t delay,
                         std::vector<std::uint8_t>& out) {
    RasterRect area;  // the whole picture
    int transparent = noTransparency;
    if (before != nullptr) {
        // A picture the same as the one shown: one pixel, for the delay.
        area = changedBetween(before, after).value_or(RasterRect{0, 0, 1, 1});
        // Without a picture before there is nothing to show through, so the first frame keeps
        // every pixel opaque. Unchanged pixels may hold the free colour themselves: they are
        // written as transparent anyway.
        transparent = freeColour(before, after, area);
    }
    const int scaledWidth = area.width * scale_;
    image_.resize(static_cast<std::size_t>(scaledWidth) * static_cast<std::size_t>(area.height * scale_));
    std::uint8_t* into = image_.data();
    for (int y = area.y; y < area.y + area.height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(area.x);
        const std::uint8_t* now = after + row;
        std::uint8_t* const first = into;
        if (transparent == noTransparency) {
            for (int x = 0; x < area.width; ++x, into += scale_) std::fill_n(into, scale_, now[x]);
        } else {
            const std::uint8_t* was = before + row;
            const auto clear = static_cast<std::uint8_t>(transparent);
            for (int x = 0; x < area.width; ++x, into += scale_) {
                std::fill_n(into, scale_, now[x] == was[x] ? clear : now[x]);
            }
        }
        // The loops above have left `into` at the start of the next row, so at scale 3 one filled
        // row is followed by two copies of it.
        for (int copy = 1; copy < scale_; ++copy, into += scaledWidth) std::copy_n(first, scaledWidth, into);
    }
    putImage(area.x * scale_, area.y * scale_, scaledWidth, area.height * scale_, transparent,
             std::min(delay, longestDelay), out);
    // What the first image could not hold of the delay: 150,000 hundredths go out as 65,535,
    // 65,535 and 18,930. A delay of exactly 65,535 leaves 0 and adds no frame.
    for (delay -= longestDelay; delay > 0; delay -= longestDelay) {
        // The top left pixel already shows this colour, so drawing it again changes nothing on
        // screen.
        image_.assign(1, after[0]);
        putImage(0, 0, 1, 1, noTransparency, std::min(delay, longestDelay), out);
    }
}

// The pixels come from image_, which must hold exactly w · h of them by the time of the call.
void GifFrameCoder::putImage(int left, int top, int w, int h, int transparent, std::int64_t delay,
                             std::vector<std::uint8_t>& out) {
    // The graphic control extension: drawn over what was shown, for `delay` hundredths.
    constexpr std::uint8_t keepWhatIsShown = 1 << 2;
    out.insert(out.end(), {0x21, 0xF9, 4});
    out.push_back(static_cast<std::uint8_t>(keepWhatIsShown | (transparent != noTransparency ? 1 : 0)));
    putWord(out, static_cast<int>(delay));
    out.push_back(static_cast<std::uint8_t>(transparent != noTransparency ? transparent : 0));
    out.push_back(0);
    // The image descriptor: no colour table of its own, not interlaced.
    out.push_back(0x2C);
    putWord(out, left);
    putWord(out, top);
    putWord(out, w);
    putWord(out, h);
    out.push_back(0);
    lzw_.code(image_.data(), image_.size(), out);
}

} // namespace trazolin
