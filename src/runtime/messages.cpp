#include "runtime/messages.hpp"

#include <algorithm>
#include <array>

namespace trazolin {
namespace {

struct MessageRecord {
    std::uint16_t id;
    std::string_view text;
};

// The records a run can show: the errors it can raise, the fallback for any other number, the
// prompt and the pieces of the report; in code page 437 (é 82, à 85, è 8A), sorted by id.
// A hex escape swallows every hex digit after it, so a letter a–f after one starts a new literal.
constexpr std::array<MessageRecord, 8> messageTable{{
    {0x1005, "Appel de fonction interdit"},
    {0x1006, "D\x82passement de capacit\x82"},
    {0x100B, "Division par z\x82ro"},
    {messageId::unprintableError, "Erreur non imprimable"},
    {messageId::pressAKey, "Appuyez sur une touche pour retourner au syst\x8Ame"},
    {messageId::in, " dans "},
    {messageId::module, "module "},
    {messageId::atAddress, " \x85 l'adresse "},
}};

static_assert(std::is_sorted(messageTable.begin(), messageTable.end(),
                             [](const MessageRecord& a, const MessageRecord& b) {
                                 return a.id < b.id;
                             }),
              "the message table is searched by halving");

} // namespace

std::optional<std::string_view> findMessage(std::uint16_t id) {
    const auto found = std::lower_bound(
        messageTable.begin(), messageTable.end(), id,
        [](const MessageRecord& record, std::uint16_t key) { return record.id < key; });
    if (found == messageTable.end() || found->id != id) return std::nullopt;
    return found->text;
}

std::string_view messageForCode(std::uint16_t code) {
    const bool isErrorNumber = code >= 1 && code <= 255;
    const auto id =
        isErrorNumber ? static_cast<std::uint16_t>(messageId::runtimeErrorBase + code) : code;
    if (const auto text = findMessage(id)) return *text;
    return *findMessage(messageId::unprintableError);
}

} // namespace trazolin
