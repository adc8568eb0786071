#pragma once
// The command-line reader: a table of option rows, read the GNU way (`--name value` or
// `--name=value`), every mistake one line in our own words. An option is one row of the table.

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/options/options.hpp"

namespace trazolin {

struct OptionRow {
    std::string_view name;       // the long spelling, "--steps"
    std::string_view valueName;  // "N", "FILE"; empty for a flag
    std::string_view help;       // its line in --help
    std::string_view alias;      // another spelling ("-h"; "-root" as screen-saver settings write)
    bool desktopOnly = false;    // refused with --headless
    // A flag whose spelling once took a value: given one, it is refused with this note, which
    // says where that value went.
    std::string_view formerValueNote;
    // Takes the value ("" for a flag) into the options. What is wrong with it comes back as the
    // rest of a sentence that begins "--name 'value' ", such as "is out of range; ...".
    // An option without it (--help, --version) ends the reading where it stands.
    std::function<std::optional<std::string>(Options&, std::string_view value)> take;

    OptionRow withAlias(std::string_view spelling) && {
        alias = spelling;
        return std::move(*this);
    }
    OptionRow onlyOnTheDesktop() && {
        desktopOnly = true;
        return std::move(*this);
    }
    OptionRow withFormerValueNote(std::string_view note) && {
        formerValueNote = note;
        return std::move(*this);
    }
};

// What reading the arguments came to.
struct CommandLineReading {
    std::vector<const OptionRow*> given;  // the options given, in command-line order
    const OptionRow* endedBy = nullptr;   // the option without a value taker that ended it
    std::string error;                    // one line without "trazolin: "; empty when all was read
};

CommandLineReading readCommandLine(std::span<const OptionRow> table, int argc, const char* const* argv,
                                   Options& options);

// A value as messages show it: between single quotes, control bytes escaped.
std::string shownValue(std::string_view value);

// The option lines of --help, two spaces in and the help at a common column.
std::string describeOptions(std::span<const OptionRow> table);

// Which digits a number option reads: decimal, or also 0x hex (window ids are written so).
enum class NumberDigits { decimal, decimalOrHex };

// Reads `text` as a whole number from `low` to `high`; the reason it cannot be one otherwise.
std::optional<std::string> readWholeNumber(std::string_view text, std::int64_t low, std::int64_t high,
                                           std::string_view valueName, NumberDigits digits,
                                           std::int64_t& value);

OptionRow flagOption(std::string_view name, bool Options::*field, std::string_view help);
// An option that ends the reading where it stands, such as --help.
OptionRow endingOption(std::string_view name, std::string_view help);
OptionRow fileOption(std::string_view name, std::optional<std::string> Options::*field, std::string_view help);

template <typename Number>
OptionRow numberOption(std::string_view name, Number Options::*field, Number low, Number high,
                       std::string_view help, std::string_view valueName = "N",
                       NumberDigits digits = NumberDigits::decimal) {
    static_assert(std::numeric_limits<Number>::is_integer &&
                  std::numeric_limits<Number>::max() <= std::numeric_limits<std::int64_t>::max());
    return {name, valueName, help, {}, false, {},
            [=](Options& options, std::string_view text) -> std::optional<std::string> {
                std::int64_t value = 0;
                if (auto wrong = readWholeNumber(text, low, high, valueName, digits, value)) return wrong;
                options.*field = static_cast<Number>(value);
                return std::nullopt;
            }};
}

} // namespace trazolin
