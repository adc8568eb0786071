#include "runtime/messages.hpp"

namespace trazolin {
// Placeholder until the message table lands.
std::optional<std::string_view> findMessage(std::uint16_t) { return std::string_view(""); }
std::string_view messageForCode(std::uint16_t) { return ""; }
std::string cp437ToUtf8(std::string_view text) { return std::string(text); }
} // namespace trazolin
