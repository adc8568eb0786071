/*
 * Turns the arguments of a run into Options, or into an exit that carries a text and a status. The
 * table of rows drives the reading: readCommandLine lets each row write its value into the Options
 * and reports which rows were given. parseCommandLine then applies the rules that span several
 * options, which no single row can check, and last of all considers the saver's window. These
 * checks look at the rows given as well as at the values, since a default and the same value typed
 * out look alike in Options. The table is built once and shared with optionRow, so pointers to its
 * rows stay good.
 */
#include "platform/options/options.hpp"

#include <limits>

#include "platform/options/command_line.hpp"
#include "platform/options/option_rows.hpp"
#include "runtime/random_source.hpp"

namespace trazolin {
namespace {

// The same ceiling as the --window-id row, 4294967295, held in 64 bits because readWholeNumber
// takes its bounds that way.
constexpr std::int64_t largestWindowId = std::numeric_limits<std::uint32_t>::max();

// --seed N or --seed random.
OptionRow seedOption() {
    // A constant passed by value, so the lambda below can use it with an empty capture list.
    constexpr std::int64_t largest = RandomSource::largestSeed;
    return {"--seed", "N", "Seed N of the random source, 0 to 16777215, or random", {}, false, {},
            [](Options& options, std::string_view text) -> std::optional<std::string> {
                // Tested before the number is read, and only in this exact spelling. The seed
                // itself stays unset; chooseSeed looks at randomSeed first.
                if (text == "random") {
                    options.randomSeed = true;
                    return std::nullopt;
                }
                std::int64_t value = 0;
                if (auto wrong = readWholeNumber(text, 0, largest, "N", NumberDigits::decimal, value)) {
                    // The reason ends the sentence begun with the option and its value, so the
                    // other accepted word can simply be added to it.
                    return *wrong + ", or random";
                }
                // The range check above keeps the value within 32 bits, so the cast loses nothing.
                options.seed = static_cast<std::uint32_t>(value);
                return std::nullopt;
            }};
}

// Every option, one row each, in the order --help lists them.
const std::vector<OptionRow>& optionTable() {
    // Static because the reading and optionRow hand out pointers to these rows, which must outlive
    // the call. In numberOption the field and both bounds must deduce one type, hence spellings
    // such as 0u and std::int64_t{1}.
    static const std::vector<OptionRow> table{
        flagOption("--headless", &Options::headless, "Run without a window or sound device, on a virtual clock"),
        numberOption("--steps", &Options::steps, std::int64_t{1}, std::numeric_limits<std::int64_t>::max(),
                     "End after step N (1 or more)"),
        numberOption("--pace", &Options::pace, 0u, 1'000'000u,
                     "Steps a second, 0 (flat out) to 1000000; default 500"),
        fileOption("--keys", &Options::keysFile, "Queue the keys of FILE at their steps (lines 'STEP KEY')"),
        fileOption("--record-keys", &Options::recordKeysFile,
                   "Write every key the run received, as --keys reads them"),
        fileOption("--png", &Options::pngFile, "Write the picture as it stands at the end"),
        fileOption("--wav", &Options::wavFile, "Write what the speaker played"),
        fileOption("--record", &Options::recordFile, "Record the run as FILE.gif, .mkv, .mp4 or .webm"),
        numberOption("--record-fps", &Options::framesPerSecond, 1, 120,
                     "Frames a second of --record, 1 to 120; default 30"),
        numberOption("--record-scale", &Options::recordScale, 1, 4,
                     "Each pixel of --record as N x N, 1 to 4; default 1"),
        flagOption("--tones", &Options::tones, "Bounce tones on from the first step"),
        seedOption(),
        flagOption("--window", &Options::window, "a window instead of the whole screen").onlyOnTheDesktop(),
        numberOption("--scale", &Options::scale, 1, 16, "the window's scale factor, 1 to 16").onlyOnTheDesktop(),
        numberOption("--screen", &Options::screen, 0, 63, "the display to show on, 0 to 63")
            .onlyOnTheDesktop(),
        numberOption("--window-id", &Options::windowId, std::uint32_t{1}, std::uint32_t{0xFFFFFFFF},
                     "draw into another program's X window", "ID", NumberDigits::decimalOrHex)
            .withAlias("-window-id")
            .onlyOnTheDesktop(),
        flagOption("--root", &Options::root, "draw on the root window").withAlias("-root").onlyOnTheDesktop(),
        flagOption("--stats", &Options::stats, "print the rates and the seed at the end")
            .onlyOnTheDesktop(),
        flagOption("--fps", &Options::showFrameRate, "show the frame rate over the picture")
            .withAlias("-fps")
            .withFormerValueNote("the frames a second of --record are --record-fps N")
            .onlyOnTheDesktop(),
        endingOption("--help", "List the options and the keys, and exit").withAlias("-h"),
        endingOption("--version", "Print the version and exit"),
    };
    return table;
}

constexpr const char* helpStart = R"(trazolin: a full-screen pattern animator.
Usage: trazolin [OPTION]...

Options (each at most once; a value as --steps N or --steps=N):
)";

// The line break after the opening parenthesis belongs to the text and comes between the option
// lines and this part. Status 2 here is exitUsageStatus and has to change with it.
constexpr const char* keysAndExitHelp = R"(
Tones and time: with tones on, a step that bounces waits for the tone before it,
so a busy pattern runs far slower than the pace (--headless --wav renders such
a run in moments). With --pace 0 time passes only in those waits: --wav then
holds the tones back to back, and the end may cut the last one or two short.

Outputs: a file is written beside its name and put in place when the run ends.
"-" (standard output), /dev/stdout and /dev/fd/N are written through the
descriptor given, which must be open for writing; a FIFO or a device is
written straight through, a FIFO once its reader came. SIGINT, SIGTERM and
SIGHUP end any wait, for a reader or for a display.

Keys:
  8 2 4 6   head up, down, left, right
  5         hold the shape in place
  n         a new pattern (the screen is cleared)
  c         bounce tones on and off
  any other key ends the program

Exit status:
  0  the normal end: a key the animator does not use, the end of redirected
     input, --steps, a closed window; also --help and --version
  1  a run-time error report was written (no display), an output could not be
     completed, or one could not be begun: a file you may not write, a
     damaged library of the program
  2  a usage error: one line on standard error says what is wrong; nothing runs
  129, 130, 143  SIGHUP, SIGINT (Ctrl+C) or SIGTERM: the run ended in order,
     its outputs written, and then the program by that signal
)";

// As GNU programs say it: the name and version, the copyright, the licence, the warranty.
constexpr const char* versionText = "trazolin " TRAZOLIN_VERSION_STRING R"(
Copyright (C) 2026 the trazolin developers
License MIT: <https://opensource.org/license/mit>
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
)";

// Leaves options empty, so there is nothing to run with. `what` comes without the program's name
// or a full stop: "--scale goes only with --window" becomes "trazolin: --scale goes only with
// --window (see trazolin --help)".
ParsedCommandLine usageError(const std::string& what) {
    ParsedCommandLine result;
    result.exitStatus = exitUsageStatus;
    result.error = "trazolin: " + what + " (see trazolin --help)";
    return result;
}

// The first option of `names` given, or null.
const OptionRow* firstGiven(const CommandLineReading& reading, std::initializer_list<std::string_view> names) {
    // The command line's order decides, not that of `names`: for "--root --window-id 5", asking
    // for --window-id or --root gives --root. Rows carry the long name, so an option given by its
    // alias is found too.
    for (const OptionRow* given : reading.given) {
        for (const std::string_view name : names) {
            if (given->name == name) return given;
        }
    }
    return nullptr;
}

// Options that say where to show and cannot be had together. --root and --window-id can: the
// window id wins, since a screen saver's settings preview appends it to a line that says --root.
std::optional<std::string> placesInConflict(const CommandLineReading& reading) {
    const OptionRow* other = firstGiven(reading, {"--window-id", "--root"});
    if (other == nullptr) return std::nullopt;
    // This list's order picks the conflict reported: "--root --screen 1 --window" complains of
    // --window.
    for (const std::string_view name : {"--window", "--scale", "--screen"}) {
        const OptionRow* given = firstGiven(reading, {name});
        if (given != nullptr && given != other) {
            return std::string(given->name) + " cannot go with " + std::string(other->name) +
                   ", which draws into a window that is already there";
        }
    }
    return std::nullopt;
}

} // namespace

ParsedCommandLine parseCommandLine(int argc, const char* const* argv, const char* saverWindow) {
    Options options;
    const CommandLineReading reading = readCommandLine(optionTable(), argc, argv, options);
    if (!reading.error.empty()) return usageError(reading.error);

    ParsedCommandLine result;
    // Comes before the rules across options, so "--headless --window --help" still prints the
    // help. A mistake read earlier on the line has already won. The exit status stays 0.
    if (reading.endedBy != nullptr) {
        // The row's name is compared, so -h arrives here as --help. --version is the only other
        // row without a value taker.
        result.output = reading.endedBy->name == "--help"
                            ? helpStart + describeOptions(optionTable()) + keysAndExitHelp
                            : versionText;
        return result;
    }
    // Checked once the whole line is read, so --headless may stand before or after the option it
    // rules out.
    if (options.headless) {
        for (const OptionRow* given : reading.given) {
            if (given->desktopOnly) {
                return usageError(std::string(given->name) + " belongs to the desktop and cannot go with --headless");
            }
        }
    }
    // The rate and scale have working defaults, 30 and 1, so only the list of given rows tells
    // whether they were asked for.
    if (!options.recordFile) {
        if (const OptionRow* given = firstGiven(reading, {"--record-fps", "--record-scale"})) {
            return usageError(std::string(given->name) + " goes only with --record");
        }
    }
    // Goes before the --scale rule, so "--root --scale 2" hears of the conflict instead of being
    // told to add --window.
    if (auto conflict = placesInConflict(reading)) return usageError(*conflict);
    if (!options.window && firstGiven(reading, {"--scale"}) != nullptr) {
        return usageError("--scale goes only with --window; the whole screen takes the largest factor that fits");
    }
    // The saver's window stands in for the root window too, as screen savers expect of --root.
    const bool placeGiven = options.window || options.screen >= 0 || options.windowId != 0;
    // An empty variable counts as unset, and a bad one is not even read when the run is headless
    // or a place was given. --root is left out of placeGiven on purpose: the saver's window then
    // takes precedence over it. Screen 0 is a real choice, since -1 stands for none.
    if (saverWindow != nullptr && *saverWindow != '\0' && !options.headless && !placeGiven) {
        std::int64_t id = 0;
        // Starts at 1 because a windowId of 0 means no window. Hex is read as well: 0x1a00003 is
        // 27262979.
        if (auto wrong = readWholeNumber(saverWindow, 1, largestWindowId, "ID", NumberDigits::decimalOrHex, id)) {
            return usageError("the environment's XSCREENSAVER_WINDOW " + shownValue(saverWindow) + " " + *wrong);
        }
        options.windowId = static_cast<std::uint32_t>(id);
        options.windowIdFromSaver = true;
    }
    // The only place where options is filled, so its presence tells a caller to run.
    result.options = options;
    return result;
}

// Matches the long name only: "--root" finds its row, the alias "-root" gives null. The row
// belongs to the static table and must not be freed.
const OptionRow* optionRow(std::string_view name) {
    for (const OptionRow& row : optionTable()) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

} // namespace trazolin
