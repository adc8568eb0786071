/*
 * Turns the command line into Options, or into text to print and an exit status. CLI11 fills a
 * local Options while it parses; help, a parse error, the version and a clash with --headless each
 * return early with result.options still empty. It is set only at the end, so a caller can take
 * its presence as leave to run.
 */
#include "platform/common/options.hpp"

#include <CLI/CLI.hpp>

#include <charconv>
#include <limits>

namespace trazolin {
namespace {

constexpr const char* keysHelp = R"(Keys:
  8 2 4 6   head up, down, left, right
  5         hold the shape in place
  n         a new pattern (the screen is cleared)
  c         bounce tones on and off
  any other key ends the program
)";

constexpr const char* exitHelp = R"(
Exit status: 0 after the normal end, 1 after a run-time error report, 2 for a usage error.
)";

// A whole-number option read exactly: a count out of range, or one that overflows, is refused
// rather than clamped or wrapped.
template <typename Number>
CLI::Option* addWholeNumber(CLI::App& app, const std::string& name, Number& target, Number low,
                            Number high, const std::string& help) {
    // The target is held by reference and written when the command line is parsed, so it must
    // outlive that; parseCommandLine declares its Options before the app. The name and bounds are
    // copied, as they are gone once this function returns.
    auto assign = [&target, name, low, high](const std::string& text) {
        Number value{};
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars skips no blanks and takes no plus sign, and the end test refuses trailing
        // text: " 5", "+5" and "12x" all fail. The target keeps its default then.
        if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
            throw CLI::ValidationError(name, "'" + text + "' is not a whole number from " +
                                                 std::to_string(low) + " to " + std::to_string(high));
        }
        target = value;
    };
    return app.add_option_function<std::string>(name, assign, help)->type_name("N");
}

} // namespace

ParsedCommandLine parseCommandLine(int argc, const char* const* argv) {
    Options options;
    CLI::App app{"trazolin: a full-screen pattern animator.", "trazolin"};
    app.get_formatter()->column_width(28);
    app.footer(std::string(keysHelp) + exitHelp);
    bool version = false;
    app.add_flag("--version", version, "Print the version and exit");
    app.add_flag("--headless", options.headless,
                 "Run without a window or sound device, on a virtual clock");
    // Target and bounds must have exactly the same type for Number to be deduced, hence the
    // spelled-out int64 here and the unsigned literals for --pace.
    addWholeNumber(app, "--steps", options.steps, std::int64_t{1},
                   std::numeric_limits<std::int64_t>::max(), "End after step N");
    addWholeNumber(app, "--pace", options.pace, 0u, 1'000'000u,
                   "Steps a second, 0 for as fast as it goes (default 500)");
    app.add_option("--keys", options.keysFile, "Key strings to queue at their steps: lines 'STEP KEY'")->type_name("FILE");
    app.add_option("--record-keys", options.recordKeysFile, "Write every key string a poll returned")->type_name("FILE");
    app.add_option("--png", options.pngFile, "Write the picture as it stands at the end")->type_name("FILE");
    app.add_option("--wav", options.wavFile, "Write what the speaker played")->type_name("FILE");
    auto* window = app.add_flag("--window", options.window, "Desktop: a window instead of the whole screen");
    auto* scale = addWholeNumber(app, "--scale", options.scale, 1, 16, "Desktop: window scale factor");
    auto* stats = app.add_flag("--stats", options.stats, "Desktop: print steps and frames a second at the end");

    ParsedCommandLine result;
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        result.output = app.help();
        return result;
    } catch (const CLI::ParseError& error) {
        result.exitStatus = exitUsageStatus;
        result.error = "trazolin: " + std::string(error.what()) + " (see trazolin --help)";
        return result;
    }
    // Looked at only after a successful parse: "--version --steps 0" is still a usage error, while
    // "--version --headless --window" prints the version.
    if (version) {
        result.output = "trazolin " TRAZOLIN_VERSION_STRING "\n";
        return result;
    }
    if (options.headless) {
        for (const CLI::Option* desktopOnly : {window, scale, stats}) {
            // Counts appearances rather than comparing values, so "--scale 1" is refused even if
            // it equals the default. When several are given, the first in the list's order is
            // named.
            if (desktopOnly->count() > 0) {
                result.exitStatus = exitUsageStatus;
                result.error = "trazolin: " + desktopOnly->get_name() +
                               " belongs to the desktop and cannot go with --headless (see trazolin --help)";
                return result;
            }
        }
    }
    result.options = options;
    return result;
}

} // namespace trazolin
