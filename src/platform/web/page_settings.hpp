#pragma once
// The run options of the page's address, named as on the command line: pace, steps, seed and
// tones, and keys, which holds the text of a key file.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/common/key_script.hpp"
#include "runtime/runtime.hpp"

namespace trazolin {

struct PageSettings {
    RunSettings run;
    // The keys of the key file in `keys`, checked as --keys checks its file.
    std::optional<KeyScript> keys;
};

struct ParsedPageSettings {
    std::optional<PageSettings> settings;
    std::string error;  // one line, when settings is empty
};

// From the address's parameters, already decoded, in order; a later one of the same name
// wins. Parameters of other names are left to whatever else reads the address. A key file's
// `seed` line gives the seed when the address names none.
ParsedPageSettings parsePageSettings(const std::vector<std::pair<std::string, std::string>>& parameters);

} // namespace trazolin
