#include "platform/web/page_settings.hpp"

#include <charconv>
#include <cstdint>
#include <limits>

namespace trazolin {
namespace {

class Refusal {
public:
    explicit Refusal(std::string line) : line(std::move(line)) {}
    std::string line;
};

// A whole number read exactly: out of range, or overflowing, is refused rather than clamped.
template <typename Number>
Number wholeNumber(const std::string& name, const std::string& text, Number low, Number high) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        throw Refusal("trazolin: " + name + ": '" + text + "' is not a whole number from " +
                      std::to_string(low) + " to " + std::to_string(high));
    }
    return value;
}

bool onOrOff(const std::string& name, const std::string& text) {
    if (text.empty() || text == "1" || text == "on") return true;
    if (text == "0" || text == "off") return false;
    throw Refusal("trazolin: " + name + ": '" + text + "' is neither on (1, or no value) nor off (0)");
}

} // namespace

ParsedPageSettings parsePageSettings(const std::vector<std::pair<std::string, std::string>>& parameters) {
    PageSettings settings;
    bool seedGiven = false;
    try {
        for (const auto& [name, value] : parameters) {
            if (name == "pace") {
                settings.run.pace = wholeNumber<std::uint32_t>(name, value, 0, 1'000'000);
            } else if (name == "steps") {
                settings.run.stepLimit = wholeNumber<std::int64_t>(name, value, 1, std::numeric_limits<std::int64_t>::max());
            } else if (name == "seed") {
                settings.run.seed = wholeNumber<std::uint32_t>(name, value, 0, RandomSource::largestSeed);
                seedGiven = true;
            } else if (name == "tones") {
                settings.run.tonesAtStart = onOrOff(name, value);
            } else if (name == "keys") {
                settings.keys = parseKeyScript(value, name);
            }
        }
    } catch (const Refusal& refusal) {
        return {std::nullopt, refusal.line};
    } catch (const KeyScriptError& error) {
        return {std::nullopt, "trazolin: " + std::string(error.what())};
    }
    if (!seedGiven && settings.keys && settings.keys->seed) settings.run.seed = *settings.keys->seed;
    return {settings, {}};
}

} // namespace trazolin
