/*
 * Splits a query into decoded name and value pairs, and escapes text for use in one. Splitting
 * comes before decoding, so an escaped separator such as %26 ends up as data.
 */
#include "platform/web/address_query.hpp"

namespace trazolin {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Malformed escapes pass through unchanged: "%4" and "%zz" stay as written, while "%41" becomes
// "A".
std::string decoded(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            bytes.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            // Skips the two digits; the loop's own step passes the '%'.
            i += 2;
        } else {
            bytes.push_back(c);
        }
    }
    return bytes;
}

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

} // namespace

QueryParameters decodeQuery(std::string_view query) {
    QueryParameters parameters;
    while (!query.empty()) {
        const std::size_t end = query.find('&');
        const std::string_view part = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
        if (part.empty()) continue;
        // Only the first '=' separates: "x=1=2" gives "x" and "1=2", and "a=1&&b" gives ("a", "1")
        // and ("b", "").
        const std::size_t equals = part.find('=');
        parameters.emplace_back(decoded(part.substr(0, equals)),
                                equals == std::string_view::npos ? std::string() : decoded(part.substr(equals + 1)));
    }
    return parameters;
}

// A space becomes %20 and '+' becomes %2B, so decodeQuery restores both.
std::string encodeQueryText(std::string_view text) {
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, a byte such as 0xC3 would be negative and index outside the
        // digits; unsigned, it gives %C3.
        const auto byte = static_cast<unsigned char>(c);
        if (unreserved(byte)) {
            encoded.push_back(c);
        } else {
            encoded += {'%', hexDigits[byte >> 4], hexDigits[byte & 0x0F]};
        }
    }
    return encoded;
}

} // namespace trazolin
