#include "runtime/messages.hpp"

#include <algorithm>
#include <array>

namespace trazolin {
namespace {

struct MessageRecord {
    std::uint16_t id;
    std::string_view text;
};

// The records this program can show, in code page 437 (é 82, à 85, è 8A, î 8C), sorted by id.
// A hex escape swallows every hex digit after it, so a letter a–f after one starts a new literal.
constexpr std::array<MessageRecord, 18> messageTable{{
    {0x1005, "Appel de fonction interdit"},
    {0x1006, "D\x82passement de capacit\x82"},
    {0x1007, "M\x82moire insuffisante"},
    {0x100B, "Division par z\x82ro"},
    {0x100E, "Espace pour cha\x8Cnes satur\x82"},
    {0x1010, "Formule de cha\x8Cne trop complexe"},
    {messageId::unprintableError, "Erreur non imprimable"},
    {messageId::pressAKey, "Appuyez sur une touche pour retourner au syst\x8Ame"},
    {messageId::in, " dans "},
    {messageId::module, "module "},
    {messageId::atAddress, " \x85 l'adresse "},
    {0x9000, "Espace pour cha\x8Cnes alt\x82r\x82"},
    {0x9800, "Version de DOS 2.10 ou ult\x82rieure requise"},
    {0x9802, "M\x82moire insuffisante"},
    {0x9803, "Erreur dans la zone m\x82moire allou\x82" "e au DOS"},
    {0x9804, "Pile lointaine alt\x82r\x82" "e"},
    {0x9A02, "R6002\r\n- virgule flottante non charg\x82" "e\r\n"},
    {messageId::runtimeErrorHeading, "\r\nerreur d'ex\x82" "cution "},
}};

static_assert(std::is_sorted(messageTable.begin(), messageTable.end(),
                             [](const MessageRecord& a, const MessageRecord& b) {
                                 return a.id < b.id;
                             }),
              "the message table is searched by halving");

// Code page 437, bytes 0x80 to 0xFF, as Unicode.
constexpr std::array<char16_t, 128> cp437UpperHalf{{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
}};

void appendUtf8(std::string& out, char32_t character) {
    if (character < 0x80) {
        out += static_cast<char>(character);
    } else if (character < 0x800) {
        out += static_cast<char>(0xC0 | (character >> 6));
        out += static_cast<char>(0x80 | (character & 0x3F));
    } else {  // the code page reaches no further than three bytes
        out += static_cast<char>(0xE0 | (character >> 12));
        out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (character & 0x3F));
    }
}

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

std::string cp437ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (const char byte : text) {
        const auto code = static_cast<std::uint8_t>(byte);
        appendUtf8(out, code < 0x80 ? char32_t{code} : char32_t{cp437UpperHalf[code - 0x80]});
    }
    return out;
}

std::optional<std::uint8_t> unicodeToCp437(char32_t character) {
    if (character < 0x80) return static_cast<std::uint8_t>(character);
    for (std::size_t i = 0; i < cp437UpperHalf.size(); ++i) {
        if (cp437UpperHalf[i] == character) return static_cast<std::uint8_t>(0x80 + i);
    }
    return std::nullopt;
}

} // namespace trazolin
