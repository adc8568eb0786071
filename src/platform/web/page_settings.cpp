/*
 * Turns the address's parameters into settings, and a run's settings back into a query.
 * parsePageSettings looks each name up in a small table, refuses unknown and repeated ones, and
 * has take() write the value into the settings through the option's row or the key script parser.
 * The first mistake ends the reading, and no settings are returned with it. runSettings() then
 * derives what a run needs, and replayQuery() writes the names that the table reads.
 */
#include "platform/web/page_settings.hpp"

#include <algorithm>
#include <array>

#include "platform/options/option_rows.hpp"
#include "platform/options/seed_choice.hpp"

namespace trazolin {
namespace {

// What a parameter's value holds.
enum class Holds {
    value,     // its option's value, read by the option's row
    onOrOff,   // a flag: no value or 1 for on, 0 for off
    fileText,  // the text of the file its option names
};

struct PageParameter {
    std::string_view name;
    std::string_view option;
    Holds holds;
};

// Their order is also the order in which knownNames() lists them in a refusal.
constexpr std::array pageParameters{
    PageParameter{"pace", "--pace", Holds::value},     PageParameter{"steps", "--steps", Holds::value},
    PageParameter{"seed", "--seed", Holds::value},     PageParameter{"tones", "--tones", Holds::onOrOff},
    PageParameter{"keys", "--keys", Holds::fileText},
};

const PageParameter* findParameter(std::string_view name) {
    const auto found = std::find_if(pageParameters.begin(), pageParameters.end(),
                                    [name](const PageParameter& parameter) { return parameter.name == name; });
    return found == pageParameters.end() ? nullptr : &*found;
}

std::string knownNames() {
    std::string names;
    for (std::size_t i = 0; i < pageParameters.size(); ++i) {
        // Only the last separator is a word: "pace, steps, seed, tones and keys".
        if (i > 0) names += i + 1 == pageParameters.size() ? " and " : ", ";
        names += pageParameters[i].name;
    }
    return names;
}

// What is wrong with `value` for `parameter`, as a whole line without "trazolin: ".
std::optional<std::string> take(const PageParameter& parameter, const std::string& value, PageSettings& settings) {
    const std::string name(parameter.name);
    // Used unchecked: an option named in pageParameters must have a row in the option table.
    const OptionRow& row = *optionRow(parameter.option);
    switch (parameter.holds) {
    case Holds::value:
        if (value.empty()) return name + " is missing its " + std::string(row.valueName);
        if (auto wrong = row.take(settings.options, value)) return name + " " + shownValue(value) + " " + *wrong;
        return std::nullopt;
    case Holds::onOrOff:
        // Nothing needs undoing for off: a repeated name is refused, so no earlier parameter can
        // have set the flag.
        if (value == "0") return std::nullopt;
        if (value.empty() || value == "1") return row.take(settings.options, "");
        return name + " " + shownValue(value) + " is neither 1 (or no value) for on nor 0 for off";
    case Holds::fileText:
        try {
            settings.keys = parseKeyScript(value, name);
        } catch (const KeyScriptError& error) {
            // The parser was given the parameter's name, so none is put before its message here.
            return std::string(error.what());
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

RunSettings PageSettings::runSettings() const {
    RunSettings settings;
    settings.pace = options.pace;
    settings.stepLimit = options.steps;
    settings.tonesAtStart = options.tones;
    settings.seed = chooseSeed(options, keys ? keys->seed : std::nullopt);
    return settings;
}

ParsedPageSettings parsePageSettings(const QueryParameters& parameters) {
    PageSettings settings;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const std::string& name = parameters[i].first;
        const std::string& value = parameters[i].second;
        const PageParameter* parameter = findParameter(name);
        if (parameter == nullptr) {
            return {std::nullopt, "trazolin: unknown parameter " + shownValue(name) + "; the address takes " + knownNames()};
        }
        // Only the parameters before this one are searched, so the message gives the two values in
        // the address's order.
        const auto earlier = std::find_if(parameters.begin(), parameters.begin() + static_cast<std::ptrdiff_t>(i),
                                          [&](const auto& given) { return given.first == name; });
        if (earlier != parameters.begin() + static_cast<std::ptrdiff_t>(i)) {
            std::string twice = "trazolin: " + name + " is given twice";
            // "pace=1&pace=2" has both values told; for "tones&tones" there is nothing to show,
            // and the line ends at "twice".
            if (!earlier->second.empty() || !value.empty()) {
                twice += " (" + shownValue(earlier->second) + " and " + shownValue(value) + ")";
            }
            return {std::nullopt, twice};
        }
        if (auto wrong = take(*parameter, value, settings)) return {std::nullopt, "trazolin: " + *wrong};
    }
    return {settings, {}};
}

std::string replayQuery(const PageSettings& settings, std::uint32_t seed, std::int64_t steps,
                        std::string_view keysRecorded) {
    // The seed is written as the number the run took, even if the settings asked for a random one,
    // or the replay would draw another.
    std::string query = "pace=" + std::to_string(settings.options.pace) + "&seed=" + std::to_string(seed);
    // A bare name is read back as on by take(); off is told by leaving it out.
    if (settings.options.tones) query += "&tones";
    if (steps > 0) query += "&steps=" + std::to_string(steps);
    // Encoded, so that a character such as & in the record cannot end the parameter early.
    if (!keysRecorded.empty()) query += "&keys=" + encodeQueryText(keysRecorded);
    return query;
}

} // namespace trazolin
