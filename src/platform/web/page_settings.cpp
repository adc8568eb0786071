#include "platform/web/page_settings.hpp"

#include <cstdint>
#include <limits>

#include "platform/options/command_line.hpp"
#include "platform/options/seed_choice.hpp"
#include "runtime/random_source.hpp"

namespace trazolin {
namespace {

// What is wrong with a parameter: the rest of a sentence that begins "name 'value' ".
using Wrong = std::optional<std::string>;

template <typename Number>
Wrong takeWholeNumber(std::string_view text, std::int64_t low, std::int64_t high, Number& target) {
    std::int64_t value = 0;
    if (Wrong wrong = readWholeNumber(text, low, high, "N", NumberDigits::decimal, value)) return wrong;
    target = static_cast<Number>(value);
    return std::nullopt;
}

Wrong takeSeed(std::string_view text, Options& options) {
    options.randomSeed = text == "random";
    options.seed.reset();
    if (options.randomSeed) return std::nullopt;
    std::uint32_t seed = 0;
    if (Wrong wrong = takeWholeNumber(text, 0, RandomSource::largestSeed, seed)) return *wrong + ", or random";
    options.seed = seed;
    return std::nullopt;
}

// As a flag on the command line: present (or 1) is on, 0 is off.
Wrong takeSwitch(std::string_view text, bool& target) {
    if (text.empty() || text == "1") {
        target = true;
    } else if (text == "0") {
        target = false;
    } else {
        return "is neither 1 (or no value) for on nor 0 for off";
    }
    return std::nullopt;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string formDecoded(std::string_view text) {
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const int high = at + 2 < text.size() ? hexDigit(text[at + 1]) : -1;
        const int low = at + 2 < text.size() ? hexDigit(text[at + 2]) : -1;
        if (text[at] == '%' && high >= 0 && low >= 0) {
            bytes += static_cast<char>(high * 16 + low);
            at += 2;
        } else {
            bytes += text[at] == '+' ? ' ' : text[at];
        }
    }
    return bytes;
}

} // namespace

std::pair<std::string, std::string> addressParameter(std::string_view encoded) {
    const std::size_t equals = encoded.find('=');
    if (equals == std::string_view::npos) return {formDecoded(encoded), std::string()};
    return {formDecoded(encoded.substr(0, equals)), formDecoded(encoded.substr(equals + 1))};
}

RunSettings PageSettings::runSettings() const {
    RunSettings settings;
    settings.pace = options.pace;
    settings.stepLimit = options.steps;
    settings.tonesAtStart = options.tones;
    settings.seed = chooseSeed(options, keys ? keys->seed : std::nullopt);
    return settings;
}

ParsedPageSettings parsePageSettings(const std::vector<std::pair<std::string, std::string>>& parameters) {
    PageSettings settings;
    for (const auto& [name, value] : parameters) {
        Wrong wrong;
        if (name == "pace") {
            wrong = takeWholeNumber(value, 0, 1'000'000, settings.options.pace);
        } else if (name == "steps") {
            wrong = takeWholeNumber(value, 1, std::numeric_limits<std::int64_t>::max(), settings.options.steps);
        } else if (name == "seed") {
            wrong = takeSeed(value, settings.options);
        } else if (name == "tones") {
            wrong = takeSwitch(value, settings.options.tones);
        } else if (name == "keys") {
            try {
                settings.keys = parseKeyScript(value, name);
            } catch (const KeyScriptError& error) {
                return {std::nullopt, "trazolin: " + std::string(error.what())};
            }
        }
        if (wrong) return {std::nullopt, "trazolin: " + name + " " + shownValue(value) + " " + *wrong};
    }
    return {settings, {}};
}

} // namespace trazolin
