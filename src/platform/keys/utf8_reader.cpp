/*
 * Decodes one code point per call from the front of a view that shrinks by at least one byte each
 * time, so repeated calls end in nullopt.
 */
#include "platform/keys/utf8_reader.hpp"

#include <cstddef>

namespace trazolin {

std::optional<char32_t> Utf8Reader::next() {
    if (text_.empty()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(text_[0]);
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || static_cast<std::size_t>(length) > text_.size()) {
        text_.remove_prefix(1);
        return U'\uFFFD';
    }
    // The mask keeps the lead's payload bits: E2 82 AC starts as 2 and becomes 20AC.
    char32_t character = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto continuation = static_cast<unsigned char>(text_[static_cast<std::size_t>(i)]);
        if ((continuation & 0xC0) != 0x80) {
            // Only the lead is dropped, so C3 41 gives U+FFFD, then 'A'.
            text_.remove_prefix(1);
            return U'\uFFFD';
        }
        character = (character << 6) | (continuation & 0x3F);
    }
    text_.remove_prefix(static_cast<std::size_t>(length));
    return character;
}

} // namespace trazolin
