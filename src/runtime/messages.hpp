#pragma once
// Every message text of the system under its 16-bit id, stored in the PC character set
// (code page 437) with CR LF line breaks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trazolin {

namespace messageId {
inline constexpr std::uint16_t runtimeErrorBase = 0x1000;
inline constexpr std::uint16_t unprintableError = 0x10FF;
inline constexpr std::uint16_t pressAKey = 0x8007;
inline constexpr std::uint16_t in = 0x8008;
inline constexpr std::uint16_t module = 0x800B;
inline constexpr std::uint16_t atAddress = 0x800C;
inline constexpr std::uint16_t runtimeErrorHeading = 0x9AFF;
} // namespace messageId

// The record under an id, in code page 437; nullopt when there is none.
std::optional<std::string_view> findMessage(std::uint16_t id);
// The text a report shows for a code: 1..255 are run-time error numbers, larger codes are ids.
std::string_view messageForCode(std::uint16_t code);
// Code page 437 bytes as UTF-8, for writing the texts out.
std::string cp437ToUtf8(std::string_view text);
// The code page 437 byte for a Unicode character, if the code page has it; ASCII stays as it is.
std::optional<std::uint8_t> unicodeToCp437(char32_t character);

} // namespace trazolin
