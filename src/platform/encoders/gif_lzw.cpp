/*
 * Codes a run of colour numbers as LZW: the longest string already in the dictionary is sent as
 * one code, and that string plus the next colour becomes a new entry. Codes are packed low bits
 * first into stream_, which is cut into sub-blocks at the end. Colours 1, 1, 1 give the codes 16
 * (clear), 1, 18 and 17 (end), 18 being the pair just made.
 */
#include "platform/encoders/gif_lzw.hpp"

#include <algorithm>
#include <cstring>

namespace trazolin {

void GifLzw::restart() {
    std::memset(next_.data(), 0, sizeof(std::uint16_t) << (2 * colourBits));  // the single colours' rows
    free_ = endCode + 1;
    width_ = colourBits + 1;
}

void GifLzw::put(unsigned code) {
    bits_ |= std::uint64_t{code} << bitCount_;
    bitCount_ += width_;
    // At most 31 bits wait here between calls, so a code of 12 more fits the 64 with ease.
    if (bitCount_ >= 32) {
        const std::size_t at = stream_.size();
        stream_.resize(at + 4);
        for (std::size_t i = 0; i < 4; ++i) stream_[at + i] = static_cast<std::uint8_t>(bits_ >> (8 * i));
        bits_ >>= 32;
        bitCount_ -= 32;
    }
    // A decoder makes each code a step behind us: after this one its next code is the one we
    // make next, and both go wider once that no longer fits.
    if (free_ >= (1u << width_) && width_ < widestCode) ++width_;
}

void GifLzw::code(const std::uint8_t* colours, std::size_t count, std::vector<std::uint8_t>& out) {
    stream_.clear();
    stream_.reserve(count / 2 + 64);
    bits_ = 0;
    bitCount_ = 0;
    restart();
    put(clearCode);
    if (count > 0) {
        unsigned prefix = colours[0];
        for (std::size_t i = 1; i < count; ++i) {
            const unsigned colour = colours[i];
            const unsigned longer = next_[(prefix << colourBits) | colour];
            if (longer != 0) {
                prefix = longer;
                continue;
            }
            put(prefix);
            if (free_ < codeLimit) {
                next_[(prefix << colourBits) | colour] = static_cast<std::uint16_t>(free_);
                // This row may still hold entries from before the last restart, which clears only
                // the first 16 rows.
                std::memset(&next_[free_ << colourBits], 0, sizeof(std::uint16_t) << colourBits);
                ++free_;
            } else {
                // The clear code must go out before restart, while the width is still the one the
                // decoder expects.
                put(clearCode);
                restart();
            }
            prefix = colour;
        }
        put(prefix);
    }
    put(endCode);
    // Up to 31 bits are left; zeros fill the last byte.
    for (; bitCount_ > 0; bitCount_ -= 8, bits_ >>= 8) stream_.push_back(static_cast<std::uint8_t>(bits_));

    out.push_back(colourBits);
    // 600 bytes become sub-blocks of 255, 255 and 90.
    for (std::size_t at = 0; at < stream_.size(); at += 255) {
        const std::size_t size = std::min<std::size_t>(255, stream_.size() - at);
        out.push_back(static_cast<std::uint8_t>(size));
        out.insert(out.end(), stream_.begin() + static_cast<std::ptrdiff_t>(at),
                   stream_.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
    out.push_back(0);
}

} // namespace trazolin
