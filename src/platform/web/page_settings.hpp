#pragma once
// The run options of the page's address, named and read as on the command line: pace, steps,
// seed (N or random) and tones, and keys, which holds the text of a key file.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/keys/key_script.hpp"
#include "platform/options/options.hpp"
#include "runtime/runtime.hpp"

namespace trazolin {

struct PageSettings {
    // pace, steps, tones and seed, as the command line holds them.
    Options options;
    // The keys of the key file in `keys`, checked as --keys checks its file.
    std::optional<KeyScript> keys;

    // The settings of a run: the seed chosen as the command line chooses it (seed random is
    // drawn afresh for each run).
    RunSettings runSettings() const;
};

struct ParsedPageSettings {
    std::optional<PageSettings> settings;
    std::string error;  // one line, when settings is empty
};

// One "name=value" of the address's query as the address holds it, decoded as a form decodes it:
// "+" is a space and %HH the byte HH, any byte at all (%00 included, which a key script then
// refuses as the command line refuses it in a file); a "%" without two hex digits stays itself.
std::pair<std::string, std::string> addressParameter(std::string_view encoded);

// From the address's parameters, already decoded, in order; a later one of the same name
// wins. Parameters of other names are left to whatever else reads the address.
ParsedPageSettings parsePageSettings(const std::vector<std::pair<std::string, std::string>>& parameters);

} // namespace trazolin
