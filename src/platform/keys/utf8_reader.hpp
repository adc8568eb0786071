#pragma once
// The code points of UTF-8 text, as keyboards and windows deliver their typed text.

#include <optional>
#include <string_view>

namespace trazolin {

// The code points of UTF-8 text, in order; a malformed byte stands for U+FFFD.
class Utf8Reader {
public:
    explicit Utf8Reader(std::string_view text) : text_(text) {}
    std::optional<char32_t> next();

private:
    std::string_view text_;
};

} // namespace trazolin
