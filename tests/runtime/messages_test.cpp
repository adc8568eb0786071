/*
 * Checks the French message records and the code page 437 conversion they rely on. findMessage
 * looks up a record by its exact id, while messageForCode also accepts small error numbers and
 * falls back to a fixed text when there is no record. Both return code page bytes, so most
 * expectations pass them through cp437ToUtf8 before comparing. The conversion is then tested by
 * itself in both directions, over the upper and lower halves of the page and with characters it
 * lacks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "case_names.hpp"
#include "runtime/code_page.hpp"
#include "runtime/messages.hpp"

namespace trazolin {
namespace {

struct RecordCase {
    std::uint16_t id;
    std::string_view utf8Text;
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << std::hex << "0x" << c.id; }

class RecordsAndTheirTexts : public testing::TestWithParam<RecordCase> {};

TEST_P(RecordsAndTheirTexts, ReadAsUtf8) {
    const std::optional<std::string_view> text = findMessage(GetParam().id);
    // Stops the test here, since the next line dereferences the optional.
    ASSERT_TRUE(text);
    EXPECT_EQ(cp437ToUtf8(*text), GetParam().utf8Text);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, RecordsAndTheirTexts,
    testing::Values(RecordCase{0x1005, "Appel de fonction interdit"},
                    RecordCase{0x1006, "Dépassement de capacité"},
                    RecordCase{0x100B, "Division par zéro"},
                    RecordCase{0x10FF, "Erreur non imprimable"},
                    RecordCase{0x8007, "Appuyez sur une touche pour retourner au système"},
                    RecordCase{0x8008, " dans "},
                    RecordCase{0x800B, "module "},
                    RecordCase{0x800C, " à l'adresse "}), test::NamedByPrintTo());

// Compares raw bytes without cp437ToUtf8, so a mistake in the conversion cannot hide one in the
// stored text.
TEST(MessageRecords, AreStoredInTheCodePage) {
    EXPECT_EQ(findMessage(0x800C), " \x85 l'adresse ");
    EXPECT_EQ(findMessage(0x1006), "D\x82passement de capacit\x82");
    EXPECT_EQ(findMessage(0x8007), "Appuyez sur une touche pour retourner au syst\x8A" "me");
}

// 0x0005 is among these because findMessage does not map error numbers to ids; only messageForCode
// finds a text for 5.
TEST(MessageRecords, IdsWithoutARecordAreNotFound) {
    for (const std::uint16_t id : {0x0000, 0x0005, 0x1000, 0x1001, 0x1004, 0x100D, 0x10FE, 0x1100,
                                   0x8000, 0x9001, 0x9400, 0x9801, 0x9A00, 0x9AFE, 0xFFFF}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(findMessage(id), std::nullopt);
    }
}

// Error numbers up to 255 lead to the record at 0x1000 plus the number: 5 gives 0x1005 and 11
// gives 0x100B.
TEST(MessageForCode, ErrorNumbersAndIds) {
    EXPECT_EQ(cp437ToUtf8(messageForCode(5)), "Appel de fonction interdit");
    EXPECT_EQ(cp437ToUtf8(messageForCode(6)), "Dépassement de capacité");
    EXPECT_EQ(cp437ToUtf8(messageForCode(11)), "Division par zéro");
    // Codes above 255 are ids themselves.
    EXPECT_EQ(cp437ToUtf8(messageForCode(0x1005)), "Appel de fonction interdit");
}

// 255 and 256 sit on either side of the limit: 255 maps to 0x10FF, whose record is this very text,
// while 256 is taken as an id and has no record.
TEST(MessageForCode, CodesWithoutARecordAreUnprintable) {
    for (const std::uint16_t code :
         {0, 1, 7, 13, 14, 16, 200, 254, 255, 256, 0x0105, 0x9000, 0x9801, 0xFFFF}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(messageForCode(code), "Erreur non imprimable");
    }
}

// The letters of the French texts, each way.
struct AccentCase {
    char32_t character;
    std::uint8_t byte;
    std::string_view utf8;
};

TEST(CodePage, AccentedLettersRoundTrip) {
    constexpr AccentCase accents[] = {{U'é', 0x82, "é"}, {U'à', 0x85, "à"}, {U'ê', 0x88, "ê"},
                                      {U'è', 0x8A, "è"}, {U'î', 0x8C, "î"}, {U'ô', 0x93, "ô"},
                                      {U'ç', 0x87, "ç"}, {U'É', 0x90, "É"}, {U'ù', 0x97, "ù"}};
    for (const AccentCase& accent : accents) {
        SCOPED_TRACE(accent.utf8);
        EXPECT_EQ(unicodeToCp437(accent.character), accent.byte);
        EXPECT_EQ(cp437ToUtf8(std::string(1, static_cast<char>(accent.byte))), accent.utf8);
    }
}

std::string bytesFrom(int first, int last) {
    std::string bytes;
    // b is an int so that a last value of 0xFF still ends the loop.
    for (int b = first; b <= last; ++b) bytes += static_cast<char>(b);
    return bytes;
}

TEST(CodePage, UpperHalfReadsAsItsCharacters) {
    EXPECT_EQ(cp437ToUtf8(bytesFrom(0x80, 0x8F)), "ÇüéâäàåçêëèïîìÄÅ");
    EXPECT_EQ(cp437ToUtf8(bytesFrom(0x90, 0x9F)), "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ");
    EXPECT_EQ(cp437ToUtf8(bytesFrom(0xA0, 0xAF)), "áíóúñÑªº¿⌐¬½¼¡«»");
    EXPECT_EQ(cp437ToUtf8(bytesFrom(0xB0, 0xBF)), "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐");
    EXPECT_EQ(cp437ToUtf8(bytesFrom(0xC0, 0xCF)), "└┴┬├─┼╞╟╚╔╩╦╠═╬╧");
    EXPECT_EQ(cp437ToUtf8(bytesFrom(0xD0, 0xDF)), "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀");
    EXPECT_EQ(cp437ToUtf8(bytesFrom(0xE0, 0xEF)), "αßΓπΣσµτΦΘΩδ∞φε∩");
    // Byte 0xFF is the no-break space, written as an escape because it looks like an ordinary
    // space.
    EXPECT_EQ(cp437ToUtf8(bytesFrom(0xF0, 0xFF)), "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0");
}

TEST(CodePage, LowerHalfPassesThrough) {
    // The range starts at the zero byte, so the conversion has to go by length and not stop at a
    // terminator.
    const std::string lower = bytesFrom(0x00, 0x7F);
    EXPECT_EQ(cp437ToUtf8(lower), lower);
    for (char32_t c = 0; c < 0x80; ++c) EXPECT_EQ(unicodeToCp437(c), static_cast<std::uint8_t>(c));
}

// The code point of a UTF-8 sequence of one to three bytes.
char32_t decodeUtf8(std::string_view bytes) {
    const auto byte = [&](std::size_t i) {
        // The cast to 8 bits comes first: where char is signed, 0xC3 would otherwise widen to
        // 0xFFFFFFC3.
        return static_cast<char32_t>(static_cast<std::uint8_t>(bytes[i]));
    };
    switch (bytes.size()) {
    case 1: return byte(0);
    // For é, bytes C3 A9: 0x03 shifted by 6 is 0xC0, and 0x29 added to it gives 0xE9.
    case 2: return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3: return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    // Lies beyond the Unicode range, so a sequence of unexpected length cannot match a real
    // character.
    default: return 0xFFFFFFFF;
    }
}

TEST(CodePage, EveryUpperByteRoundTrips) {
    for (int b = 0x80; b <= 0xFF; ++b) {
        SCOPED_TRACE(b);
        const std::string utf8 = cp437ToUtf8(std::string(1, static_cast<char>(b)));
        // No upper byte stands for an ASCII character, so its UTF-8 form takes at least two bytes.
        EXPECT_GE(utf8.size(), 2u);
        EXPECT_EQ(unicodeToCp437(decodeUtf8(utf8)), b);
    }
}

TEST(CodePage, CharactersTheCodePageLacks) {
    // β and μ are the Greek letters, not the ß and µ the page holds. U+0080 and U+00FE would fit
    // in a byte, but bytes 0x80 and 0xFE stand for Ç and ■.
    for (const char32_t c : {U'€', U'ã', U'Œ', U'β', U'μ', U'\u0080', U'\u00FE', U'\U0001F600'}) {
        SCOPED_TRACE(static_cast<std::uint32_t>(c));
        EXPECT_EQ(unicodeToCp437(c), std::nullopt);
    }
}

} // namespace
} // namespace trazolin
