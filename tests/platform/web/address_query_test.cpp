/*
 * Checks that decodeQuery splits and unescapes an address's query as browsers do for forms, and
 * that encodeQueryText produces text which decodes back to the same bytes. The decoding cases are
 * a table of query and expected name-value pairs, in order; the encoding test feeds in each of the
 * 256 byte values.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "case_names.hpp"
#include "platform/web/address_query.hpp"

namespace trazolin {
namespace {

using namespace std::string_literals;

struct DecodingCase {
    const char* name;
    std::string query;
    QueryParameters parameters;
};

void PrintTo(const DecodingCase& c, std::ostream* os) { *os << c.name; }

class AddressQueryDecodes : public testing::TestWithParam<DecodingCase> {};

TEST_P(AddressQueryDecodes, AsBrowsersDoForForms) { EXPECT_EQ(decodeQuery(GetParam().query), GetParam().parameters); }

// Splitting has to come before unescaping, or an escaped & or = would divide a value. Expected
// text that holds a NUL needs the s suffix, since a plain literal would end there.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddressQueryDecodes,
    testing::Values(
        DecodingCase{"nothing", "", {}},
        DecodingCase{"pairs_in_order", "pace=0&steps=12", {{"pace", "0"}, {"steps", "12"}}},
        DecodingCase{"a_name_alone_has_an_empty_value", "tones&pace=", {{"tones", ""}, {"pace", ""}}},
        DecodingCase{"empty_parts_are_skipped", "&&pace=1&", {{"pace", "1"}}},
        DecodingCase{"only_the_first_equals_sign_divides", "keys=a=b", {{"keys", "a=b"}}},
        DecodingCase{"plus_and_escapes", "keys=1+n%0A2%206%0a", {{"keys", "1 n\n2 6\n"}}},
        // A key file's control bytes reach its reader as written, a NUL as much as any.
        DecodingCase{"control_bytes_kept", "keys=1%20%00%0D%7F", {{"keys", "1 \0\r\x7F"s}}},
        DecodingCase{"bytes_beyond_ascii_kept_undecoded", "keys=%C3%A9%FF", {{"keys", "\xC3\xA9\xFF"}}},
        DecodingCase{"broken_escapes_stand_for_themselves", "keys=%&steps=%4&seed=%G1%", {{"keys", "%"}, {"steps", "%4"}, {"seed", "%G1%"}}},
        DecodingCase{"names_decoded_too", "p%61ce=1", {{"pace", "1"}}}),
    test::NamedByPrintTo{});

TEST(AddressQueryEncodes, EveryByteButTheUnreservedOnesAndDecodesBack) {
    std::string everyByte;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int byte = 0; byte < 256; ++byte) everyByte.push_back(static_cast<char>(byte));
    const std::string encoded = encodeQueryText(everyByte);
    // The percent sign is allowed here as it begins the escapes; decoding back then shows that
    // those escapes are right.
    EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%"),
              std::string::npos);
    EXPECT_EQ(decodeQuery("keys=" + encoded), (QueryParameters{{"keys", everyByte}}));
    // A space becomes %20, not a plus, and a real plus becomes %2B, since decoding turns a bare
    // plus into a space.
    EXPECT_EQ(encodeQueryText("1 n\n#+&="), "1%20n%0A%23%2B%26%3D");
}

} // namespace
} // namespace trazolin
