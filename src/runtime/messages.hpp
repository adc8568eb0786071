#pragma once
// Every message text of the system under its 16-bit id, stored in the PC character set
// (code page 437) with CR LF line breaks.

#include <cstdint>
#include <optional>
#include <string_view>

namespace trazolin {

namespace messageId {
inline constexpr std::uint16_t runtimeErrorBase = 0x1000;
inline constexpr std::uint16_t unprintableError = 0x10FF;
inline constexpr std::uint16_t pressAKey = 0x8007;
inline constexpr std::uint16_t in = 0x8008;
inline constexpr std::uint16_t module = 0x800B;
inline constexpr std::uint16_t atAddress = 0x800C;
} // namespace messageId

// The record under an id, in code page 437; nullopt when there is none.
std::optional<std::string_view> findMessage(std::uint16_t id);
// The text a report shows for a code: 1..255 are run-time error numbers, larger codes are ids.
std::string_view messageForCode(std::uint16_t code);

} // namespace trazolin
