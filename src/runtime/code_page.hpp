#pragma once
// The PC character set (code page 437) in which the messages are stored and in which typed
// characters reach the animator, and its translation from and to Unicode.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trazolin {

// Code page 437 bytes as UTF-8, for writing the texts out.
std::string cp437ToUtf8(std::string_view text);
// The code page 437 byte for a Unicode character, if the code page has it; ASCII stays as it is.
std::optional<std::uint8_t> unicodeToCp437(char32_t character);

} // namespace trazolin
