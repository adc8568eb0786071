#pragma once
// One frame of a GIF, as the bytes that follow the file's start: its graphic control block (the
// delay, and a colour that stands for pixels left as they were) and its image, which holds only
// the rectangle that changed. Frames are coded apart from each other, so several can be coded
// at once, each by a coder of its own.

#include <cstdint>
#include <vector>

#include "platform/encoders/gif_lzw.hpp"

namespace trazolin {

class GifFrameCoder {
public:
    static constexpr std::int64_t longestDelay = 65535;  // hundredths, in the format's 16 bits

    explicit GifFrameCoder(int scale) : scale_(scale) {}

    // Appends the frame that turns `before` into `after` (640 × 480 colour numbers; `before`
    // null for the first frame, which covers the whole picture), shown for `delay` hundredths:
    // a delay longer than the format holds goes on in one-pixel frames that change nothing.
    void code(const std::uint8_t* before, const std::uint8_t* after, std::int64_t delay,
              std::vector<std::uint8_t>& out);

private:
    void putImage(int left, int top, int width, int height, int transparent, std::int64_t delay,
                  std::vector<std::uint8_t>& out);

    int scale_;
    GifLzw lzw_;
    std::vector<std::uint8_t> image_;  // the rectangle, scaled, row after row
};

// The file's start: the header, the screen with the palette as its colour table, and the
// extension that makes viewers loop for ever.
std::vector<std::uint8_t> gifFileStart(int scale);
inline constexpr std::uint8_t gifTrailer = 0x3B;

} // namespace trazolin
