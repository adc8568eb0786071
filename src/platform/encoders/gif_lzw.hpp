#pragma once
// A GIF frame's image data: its colour numbers (each below 16) in the format's variable-length
// LZW codes, cut into sub-blocks. The dictionary is a table indexed by code and colour rather
// than a hash, so each pixel costs one look-up: GIF is the format a busy minute is slowest in.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace trazolin {

class GifLzw {
public:
    static constexpr int colourBits = 4;

    // Appends to `out` the minimum code size, the sub-blocks and their terminator.
    void code(const std::uint8_t* colours, std::size_t count, std::vector<std::uint8_t>& out);

private:
    static constexpr unsigned clearCode = 1u << colourBits;
    static constexpr unsigned endCode = clearCode + 1;
    static constexpr unsigned codeLimit = 4095;  // no code is made from here on: the table starts again
    static constexpr int widestCode = 12;

    void put(unsigned code);
    void restart();

    // The code for a string of colours followed by one more colour, at [code · 16 + colour]; 0
    // when there is none yet (no string has the code 0: those below endCode are single colours).
    std::array<std::uint16_t, (codeLimit + 1) << colourBits> next_{};
    unsigned free_ = endCode + 1;
    int width_ = colourBits + 1;
    std::uint64_t bits_ = 0;
    int bitCount_ = 0;
    std::vector<std::uint8_t> stream_;
};

} // namespace trazolin
