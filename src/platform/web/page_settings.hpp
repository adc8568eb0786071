#pragma once
// The run options of the page's address, named and read as on the command line, by the option
// table's own rows: pace, steps, seed (N or random), tones, and keys, which holds the text of a
// key file. And the other way round: the address that replays a run as far as it went.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keys/key_script.hpp"
#include "platform/options/options.hpp"
#include "platform/web/address_query.hpp"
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

// From the address's parameters, decoded, in order. As on the command line, a parameter the
// page does not know, or one given twice, is refused; the first mistake is the one told.
ParsedPageSettings parsePageSettings(const QueryParameters& parameters);

// The query of an address that replays a run of `settings` exactly as far as `steps` (none when
// 0): the same pace and tones, the seed the run took and the keys it received, as its key record
// `keysRecorded` holds them.
std::string replayQuery(const PageSettings& settings, std::uint32_t seed, std::int64_t steps,
                        std::string_view keysRecorded);

} // namespace trazolin
