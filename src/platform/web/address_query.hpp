#pragma once
// The query of a page's address (what follows the '?'), read and written as browsers do for
// forms: name=value pairs joined by '&', '+' for a space and %HH for any byte. Decoding keeps the
// bytes as they are, control bytes and NUL included, so that each value reaches its reader
// exactly as written.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trazolin {

using QueryParameters = std::vector<std::pair<std::string, std::string>>;

// The parameters in order; a part without '=' has an empty value, and empty parts are skipped.
// A '%' not followed by two hex digits stands for itself.
QueryParameters decodeQuery(std::string_view query);

// `text` with every byte but letters, digits and -._~ written as %HH.
std::string encodeQueryText(std::string_view text);

} // namespace trazolin
