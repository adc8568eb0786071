// The command line: every usage error and its exact line, and what a good one gives.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/options/command_line.hpp"
#include "platform/options/options.hpp"

namespace trazolin {
namespace {

// Calls the parser as main would, with the program's name first. The name goes in before the
// pointers are taken, because inserting moves the strings and would leave earlier pointers
// dangling. `arguments` is the function's own copy and outlives the call.
ParsedCommandLine parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "trazolin");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

struct UsageError {
    // Becomes the test's name through the lambda at the table's end, so it must be unique and made
    // of letters and digits.
    const char* name;
    std::vector<std::string> arguments;
    std::string line;  // between "trazolin: " and " (see trazolin --help)"
};

// Prints each argument in quotes, so that an empty one, a leading space or a line end can be seen
// in a failure.
void PrintTo(const UsageError& error, std::ostream* os) {
    for (const std::string& argument : error.arguments) *os << testing::PrintToString(argument) << " ";
}

class UsageErrors : public testing::TestWithParam<UsageError> {};

TEST_P(UsageErrors, TellWhatIsWrong) {
    const ParsedCommandLine parsed = parse(GetParam().arguments);
    // A usage error gives no options at all, not a half-filled set, and its text goes to `error`
    // while `output` stays empty.
    EXPECT_FALSE(parsed.options);
    EXPECT_EQ(parsed.exitStatus, exitUsageStatus);
    EXPECT_EQ(parsed.output, "");
    // The whole line is compared, so a change of wording in the parser must be made in the table
    // too.
    EXPECT_EQ(parsed.error, "trazolin: " + GetParam().line + " (see trazolin --help)");
}

// The largest value of a signed 64-bit integer, 2^63 - 1. It must be accepted below, while the
// table has the number one higher refused.
const std::string largestSteps = "9223372036854775807";
// A count whose only limit guards the arithmetic is said in words.
const std::string anySteps = "N is a whole number, 1 or more";

// The number rows tell three failures apart. 'fast' is no number; 17 for --scale is a number out
// of range; 9223372036854775808 does not fit in 64 bits and is too large. A negative number beyond
// 64 bits is still called out of range, being below the minimum anyway. 4294967296 is 2^32 and
// 18446744073709551617 is 2^64 + 1: cut to 32 and 64 bits they would become 0 and 1, which are
// allowed, so the check must come before any narrowing. A message names the option as it was
// typed, hence -window-id with one dash.
INSTANTIATE_TEST_SUITE_P(
    Options, UsageErrors,
    testing::Values(
        UsageError{"unknownOption", {"--bogus"}, "unknown option '--bogus'"},
        UsageError{"unknownOptionWithValue", {"--bogus=3"}, "unknown option '--bogus'"},
        UsageError{"unknownShortOption", {"-x"}, "unknown option '-x'"},
        UsageError{"longNameWithOneDash", {"-headless"}, "unknown option '-headless'"},
        UsageError{"abbreviatedName", {"--head"}, "unknown option '--head'"},
        UsageError{"nameInAnotherCase", {"--Headless"}, "unknown option '--Headless'"},
        UsageError{"strayArgument", {"--headless", "picture.png"},
                   "unexpected argument 'picture.png'; trazolin takes options only"},
        UsageError{"loneDash", {"-"}, "unexpected argument '-'; trazolin takes options only"},
        UsageError{"optionAfterDoubleDash", {"--", "--headless"},
                   "unexpected argument '--headless'; trazolin takes options only"},
        UsageError{"secondValue", {"--steps", "5", "6"}, "unexpected argument '6'; trazolin takes options only"},
        UsageError{"missingNumber", {"--steps"}, "--steps is missing its N"},
        UsageError{"missingFile", {"--headless", "--keys"}, "--keys is missing its FILE"},
        UsageError{"emptyValueAfterEquals", {"--png="}, "--png is missing its FILE"},
        UsageError{"emptyArgumentAsValue", {"--png", ""}, "--png is missing its FILE"},
        UsageError{"optionWhereTheValueBelongs", {"--keys", "--headless"}, "--keys is missing its FILE"},
        UsageError{"shortOptionWhereTheValueBelongs", {"--wav", "-h"}, "--wav is missing its FILE"},
        UsageError{"flagGivenAValue", {"--headless=1"}, "--headless takes no value, but was given '1'"},
        UsageError{"flagGivenAnEmptyValue", {"--window="}, "--window takes no value, but was given ''"},
        UsageError{"repeatedFlag", {"--headless", "--headless"}, "--headless is given twice"},
        UsageError{"repeatedNumber", {"--steps", "5", "--steps=7"}, "--steps is given twice ('5' and '7')"},
        UsageError{"repeatedFile", {"--png", "a.png", "--png", "a.png"},
                   "--png is given twice ('a.png' and 'a.png')"},
        UsageError{"word", {"--pace", "fast"}, "--pace 'fast' is not a whole number; N is from 0 to 1000000"},
        UsageError{"plusSign", {"--pace=+5"}, "--pace '+5' is not a whole number; N is from 0 to 1000000"},
        UsageError{"leadingSpace", {"--pace", " 5"}, "--pace ' 5' is not a whole number; N is from 0 to 1000000"},
        UsageError{"fraction", {"--scale", "2.5"}, "--scale '2.5' is not a whole number; N is from 1 to 16"},
        UsageError{"hexadecimal", {"--scale", "0x2"}, "--scale '0x2' is not a whole number; N is from 1 to 16"},
        UsageError{"onlyAMinus", {"--steps=-"}, "--steps '-' is not a whole number; " + anySteps},
        UsageError{"controlByteShownEscaped", {"--pace", "1\n2"},
                   "--pace '1\\x0A2' is not a whole number; N is from 0 to 1000000"},
        UsageError{"stepsZero", {"--steps", "0"}, "--steps '0' is out of range; " + anySteps},
        UsageError{"stepsNegative", {"--steps", "-3"}, "--steps '-3' is out of range; " + anySteps},
        UsageError{"paceAboveRange", {"--pace", "1000001"},
                   "--pace '1000001' is out of range; N is from 0 to 1000000"},
        UsageError{"paceThatWouldWrapToZero", {"--pace", "4294967296"},
                   "--pace '4294967296' is out of range; N is from 0 to 1000000"},
        UsageError{"scaleAboveRange", {"--scale", "17"}, "--scale '17' is out of range; N is from 1 to 16"},
        UsageError{"stepsOneBeyondSixtyFourBits", {"--steps", "9223372036854775808"},
                   "--steps '9223372036854775808' is too large; " + anySteps},
        UsageError{"stepsThatWouldWrapToOne", {"--steps", "18446744073709551617"},
                   "--steps '18446744073709551617' is too large; " + anySteps},
        UsageError{"negativeBeyondSixtyFourBits", {"--steps", "-99999999999999999999"},
                   "--steps '-99999999999999999999' is out of range; " + anySteps},
        UsageError{"windowWithHeadless", {"--headless", "--window"},
                   "--window belongs to the desktop and cannot go with --headless"},
        UsageError{"scaleBeforeHeadless", {"--scale=2", "--headless"},
                   "--scale belongs to the desktop and cannot go with --headless"},
        UsageError{"statsWithHeadless", {"--stats", "--window", "--headless"},
                   "--stats belongs to the desktop and cannot go with --headless"},
        UsageError{"framesPerSecondZero", {"--record", "a.gif", "--record-fps", "0"},
                   "--record-fps '0' is out of range; N is from 1 to 120"},
        UsageError{"framesPerSecondAboveRange", {"--record", "a.gif", "--record-fps=121"},
                   "--record-fps '121' is out of range; N is from 1 to 120"},
        UsageError{"framesPerSecondWithoutRecording", {"--record-fps", "25"}, "--record-fps goes only with --record"},
        // --fps shows the frame rate; the recording's rate it once took is named where it went.
        UsageError{"formerRecordingRateApart", {"--record", "a.gif", "--fps", "25"},
                   "--fps takes no value, but was given '25'; the frames a second of --record are --record-fps N"},
        UsageError{"formerRecordingRateAttached", {"--fps=25"},
                   "--fps takes no value, but was given '25'; the frames a second of --record are --record-fps N"},
        UsageError{"frameRateWithHeadless", {"--headless", "--fps"},
                   "--fps belongs to the desktop and cannot go with --headless"},
        UsageError{"recordScaleZero", {"--record", "a.mkv", "--record-scale", "0"},
                   "--record-scale '0' is out of range; N is from 1 to 4"},
        UsageError{"recordScaleAboveRange", {"--record", "a.mkv", "--record-scale=5"},
                   "--record-scale '5' is out of range; N is from 1 to 4"},
        UsageError{"recordScaleWithoutRecording", {"--png", "a.png", "--record-scale", "2"},
                   "--record-scale goes only with --record"},
        UsageError{"errorBeforeHelp", {"--bogus", "--help"}, "unknown option '--bogus'"},
        UsageError{"seedAboveRange", {"--seed", "16777216"},
                   "--seed '16777216' is out of range; N is from 0 to 16777215, or random"},
        UsageError{"seedWord", {"--seed=fresh"}, "--seed 'fresh' is not a whole number; N is from 0 to 16777215, or random"},
        UsageError{"seedNegative", {"--seed", "-1"}, "--seed '-1' is out of range; N is from 0 to 16777215, or random"},
        UsageError{"seedTwice", {"--seed", "random", "--seed", "4"}, "--seed is given twice ('random' and '4')"},
        UsageError{"windowIdZero", {"--window-id", "0"}, "--window-id '0' is out of range; ID is from 1 to 4294967295"},
        UsageError{"windowIdBeyond32Bits", {"-window-id", "0x100000000"},
                   "-window-id '0x100000000' is out of range; ID is from 1 to 4294967295"},
        UsageError{"windowIdInOctal", {"--window-id", "0o17"},
                   "--window-id '0o17' is not a whole number; ID is from 1 to 4294967295"},
        UsageError{"windowWithWindowId", {"--window-id=7", "--window"},
                   "--window cannot go with --window-id, which draws into a window that is already there"},
        UsageError{"scaleWithRoot", {"--scale", "2", "--root"},
                   "--scale cannot go with --root, which draws into a window that is already there"},
        UsageError{"scaleWithoutWindow", {"--scale", "2"},
                   "--scale goes only with --window; the whole screen takes the largest factor that fits"},
        UsageError{"screenWithWindowId", {"--screen", "1", "-window-id", "7"},
                   "--screen cannot go with --window-id, which draws into a window that is already there"},
        UsageError{"rootWithHeadless", {"--headless", "-root"},
                   "--root belongs to the desktop and cannot go with --headless"},
        UsageError{"screenAboveRange", {"--screen", "64"}, "--screen '64' is out of range; N is from 0 to 63"}),
    [](const testing::TestParamInfo<UsageError>& info) { return info.param.name; });

// For command lines that must be accepted. An unexpected error is reported here with its text.
Options optionsOf(std::vector<std::string> arguments) {
    const ParsedCommandLine parsed = parse(std::move(arguments));
    EXPECT_EQ(parsed.error, "");
    // Falls back to default options after a refusal, so the caller's checks can go on without
    // reading an empty optional.
    return parsed.options.value_or(Options{});
}

TEST(CommandLineReading, AValueFollowsItsOptionEitherWay) {
    // The two forms must give the same value: the number as the next argument, or attached with
    // '='.
    EXPECT_EQ(optionsOf({"--steps", "5"}).steps, 5);
    EXPECT_EQ(optionsOf({"--steps=5"}).steps, 5);
    // The value is everything after the first '=', and a dash of its own is a value too.
    EXPECT_EQ(optionsOf({"--keys=a=b.keys"}).keysFile, "a=b.keys");
    // Attached with '=', a value may begin with dashes. As an argument of its own, a spelling the
    // parser knows as an option is not taken: `--keys --headless` is missing its FILE in the table
    // above.
    EXPECT_EQ(optionsOf({"--keys=--odd"}).keysFile, "--odd");
    // A lone dash is a file name here, although without an option before it the same dash is an
    // unexpected argument.
    EXPECT_EQ(optionsOf({"--png", "-"}).pngFile, "-");
    // Begins with a dash but is no option's spelling, so it is taken as the value, unlike the -h
    // after --wav in the table.
    EXPECT_EQ(optionsOf({"--wav", "-x.wav"}).wavFile, "-x.wav");
}

TEST(CommandLineReading, EveryOptionLandsInItsField) {
    // Most numbers sit at an end of their range, so a limit that is off by one shows here: 0 for
    // --pace, 120 for --record-fps, 4 for --record-scale. The closing "--" ends the options and is
    // harmless with nothing after it.
    const Options options = optionsOf({"--headless", "--steps", largestSteps, "--pace", "0", "--keys", "k",
                                       "--record-keys", "r", "--png", "p", "--wav", "w", "--record", "v.gif",
                                       "--record-fps", "120", "--record-scale", "4", "--"});
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.steps, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(options.pace, 0u);
    EXPECT_EQ(options.keysFile, "k");
    EXPECT_EQ(options.recordKeysFile, "r");
    EXPECT_EQ(options.pngFile, "p");
    EXPECT_EQ(options.wavFile, "w");
    EXPECT_EQ(options.recordFile, "v.gif");
    EXPECT_EQ(options.framesPerSecond, 120);
    EXPECT_EQ(options.recordScale, 4);
    // A second command line is needed because --window, --scale, --stats and --fps cannot go with
    // --headless, and --scale needs --window.
    const Options desktop = optionsOf({"--window", "--scale", "16", "--stats", "--fps", "--pace=1000000"});
    EXPECT_TRUE(desktop.window);
    EXPECT_EQ(desktop.scale, 16);
    EXPECT_TRUE(desktop.stats);
    EXPECT_TRUE(desktop.showFrameRate);
    // Still the default: --fps turns on the display of the frame rate and leaves the recording's
    // rate alone.
    EXPECT_EQ(desktop.framesPerSecond, 30);
    EXPECT_EQ(desktop.pace, 1'000'000u);
    const Options seeded = optionsOf({"--seed", "16777215", "--tones", "--screen", "1", "--window"});
    // The top of the range, 2^24 - 1. A number sets `seed` and leaves `randomSeed` false; the word
    // random does the reverse, as checked below.
    EXPECT_EQ(seeded.seed, 16777215u);
    EXPECT_FALSE(seeded.randomSeed);
    EXPECT_TRUE(seeded.tones);
    EXPECT_EQ(seeded.screen, 1);
    const Options random = optionsOf({"--seed=random", "--root"});
    EXPECT_TRUE(random.randomSeed);
    // No number is chosen while parsing: `seed` stays empty and the flag alone tells that a random
    // one is wanted.
    EXPECT_FALSE(random.seed);
    EXPECT_TRUE(random.root);
    EXPECT_TRUE(random.drawsInAnotherWindow());
    // As screen-saver settings write them.
    EXPECT_EQ(optionsOf({"-window-id", "0x1A00003"}).windowId, 0x1A00003u);
    // 2^32 - 1, the largest id; it needs an unsigned field, as a signed 32-bit one could not hold
    // it.
    EXPECT_EQ(optionsOf({"--window-id", "4294967295"}).windowId, 4294967295u);
    EXPECT_TRUE(optionsOf({"-root"}).root);
    // The single-dash names are aliases of the same options, and set the same fields.
    EXPECT_TRUE(optionsOf({"-root", "-fps"}).showFrameRate);
    const Options defaults = optionsOf({});
    EXPECT_FALSE(defaults.headless);
    // --steps accepts 1 or more, so 0 cannot come from the command line and marks the option as
    // not given. The scale of 0 below works the same way, its range being 1 to 16.
    EXPECT_EQ(defaults.steps, 0);
    EXPECT_EQ(defaults.pace, 500u);
    EXPECT_EQ(defaults.scale, 0);
    EXPECT_EQ(defaults.framesPerSecond, 30);
    EXPECT_FALSE(defaults.tones);
    EXPECT_FALSE(defaults.showFrameRate);
    EXPECT_FALSE(defaults.seed);
    EXPECT_FALSE(defaults.randomSeed);
    // Screen 0 is a valid choice, so "none chosen" needs a value outside 0 to 63.
    EXPECT_EQ(defaults.screen, -1);
    EXPECT_FALSE(defaults.drawsInAnotherWindow());
}

// Like parse, but also hands over the text that the parser reports as XSCREENSAVER_WINDOW. Passing
// it as an argument spares the tests from changing the process's environment. Null stands for no
// such window.
ParsedCommandLine parseForTheSaver(std::vector<std::string> arguments, const char* saverWindow) {
    arguments.insert(arguments.begin(), "trazolin");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data(), saverWindow);
}

// The saver's window stands in for the root window too, as screen-saver hacks take it.
TEST(CommandLineReading, TheSaversWindowIsDrawnIntoWhenNothingElseSaysWhere) {
    struct Case {
        std::vector<std::string> arguments;
        // The window expected to be drawn into; 0 means none, which --window-id itself refuses as
        // a value.
        std::uint32_t windowId;
        bool root;
    };
    // The saver's window is taken when nothing says where to draw, or when --root does. An
    // explicit --window-id wins over it, whether before or after -root, and `root` stays true
    // beside the id. --window, --screen and --headless each ask for another place, so the saver's
    // window is left out and the id stays 0.
    for (const auto& [arguments, windowId, root] : std::vector<Case>{
             {{}, 0x2A00007, false},
             {{"--seed", "7", "--tones"}, 0x2A00007, false},
             {{"--window-id", "12"}, 12, false},
             {{"-root"}, 0x2A00007, true},
             // The settings preview's line: the saver's --root, then the pane's window id.
             {{"--root", "--fps", "--window-id", "0x3C00005"}, 0x3C00005, true},
             {{"--window-id", "12", "-root"}, 12, true},
             {{"--window"}, 0, false},
             {{"--screen", "0"}, 0, false},
             {{"--headless"}, 0, false},
         }) {
        const ParsedCommandLine parsed = parseForTheSaver(arguments, "0x2A00007");
        // ASSERT, because the next lines read through the optional: on a refusal the test must
        // stop here, with the parser's message shown.
        ASSERT_TRUE(parsed.options) << parsed.error;
        EXPECT_EQ(parsed.options->windowId, windowId) << testing::PrintToString(arguments);
        EXPECT_EQ(parsed.options->root, root) << testing::PrintToString(arguments);
    }
    // With no window from the saver, --root leaves the id at 0 and stands for the root window
    // itself.
    EXPECT_EQ(parseForTheSaver({"--root"}, nullptr).options->windowId, 0u);
    EXPECT_EQ(parseForTheSaver({"--root", "--window-id", "9"}, nullptr).options->windowId, 9u);
    // An empty text counts as no window and is no error.
    EXPECT_EQ(parseForTheSaver({}, "").options->windowId, 0u);
    // The same window as 0x2A00007, in decimal: 42 * 1048576 + 7 = 44040199.
    EXPECT_EQ(parseForTheSaver({}, "44040199").options->windowId, 44040199u);
    // A malformed id is a usage error even with no arguments, and the message names the
    // environment instead of an option.
    EXPECT_EQ(parseForTheSaver({}, "0x2A0000G").error,
              "trazolin: the environment's XSCREENSAVER_WINDOW '0x2A0000G' is not a whole number; ID is from 1 to "
              "4294967295 (see trazolin --help)");
}

TEST(CommandLineReading, HelpAndVersionEndTheReadingWhereTheyStand) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"--steps", "3", "--help", "--bogus"}}) {
        // In the last case --bogus stands after --help and goes unreported, since reading has
        // ended by then. The row errorBeforeHelp has the reverse order, where the error wins.
        const ParsedCommandLine help = parse(arguments);
        EXPECT_FALSE(help.options);
        EXPECT_EQ(help.exitStatus, 0);
        EXPECT_EQ(help.error, "");
        // rfind with position 0 can match at the very start alone, so a result of 0 means that the
        // text begins with these words.
        EXPECT_EQ(help.output.rfind("trazolin: a full-screen pattern animator.\n", 0), 0u) << help.output;
    }
    // --headless=1 would be an error on its own; after --version it is not looked at.
    const ParsedCommandLine version = parse({"--version", "--headless=1"});
    EXPECT_EQ(version.exitStatus, 0);
    // As GNU programs say it: name and version, copyright, licence, warranty.
    EXPECT_EQ(version.output.rfind("trazolin ", 0), 0u);
    // The line end in front of each piece makes it match at the start of a line. The licence is
    // checked up to its colon, leaving what follows free.
    for (const char* line : {"\nCopyright (C) 2026 the trazolin developers\n", "\nLicense MIT: ",
                             "\nThere is NO WARRANTY, to the extent permitted by law.\n"}) {
        EXPECT_NE(version.output.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(version.output.back(), '\n');
}

TEST(CommandLineReading, HelpListsTheOptionsWithTheirValuesTheKeysAndTheExitStatuses) {
    const std::string help = parse({"--help"}).output;
    // Samples from each part of the help: options with their values, a description, the keys and
    // the exit statuses. The leading line end and two spaces pin the indentation as well.
    for (const char* line : {"\n  --steps N ", "\n  --keys FILE ", "\n  --scale N ", "Desktop: the window's scale",
                             "\n  -h, --help ", "\n  --version ", "\n  c         bounce tones on and off\n",
                             "\n  2  a usage error"}) {
        EXPECT_NE(help.find(line), std::string::npos) << line;
    }
    // Start of the line being measured; it moves to just past each line end found.
    std::size_t lineStart = 0;
    for (std::size_t end; (end = help.find('\n', lineStart)) != std::string::npos; lineStart = end + 1) {
        // The difference leaves out the line end itself, so a line of 80 bytes passes and one of
        // 81 fails. The failing line is printed.
        EXPECT_LE(end - lineStart, 80u) << help.substr(lineStart, end - lineStart);
    }
}

} // namespace
} // namespace trazolin

namespace trazolin {
namespace {

// The reader with a table of its own: the spellings and number forms that coming options use
// (a window id in decimal or 0x hex, single-dash names as screen-saver settings write them).
class ATableOfItsOwn : public testing::Test {
protected:
    // Reads with the table below instead of the program's own, and gives the bare error. The
    // "trazolin: " in front and the pointer to --help behind, seen in parse's errors, are absent
    // at this level.
    std::string read(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "trazolin");
        std::vector<const char*> argv;
        for (const std::string& argument : arguments) argv.push_back(argument.c_str());
        // Starts from the defaults each time, so a value checked after a call was set by that call
        // and not by an earlier one in the same test.
        options = Options{};
        return readCommandLine(table, static_cast<int>(argv.size()), argv.data(), options).error;
    }

    // Each row ties a spelling to a field by a pointer to member, so one table can fill whichever
    // Options it is given. The number row shows the name ID and takes hex; its limit, 0x7FFFFFFF,
    // is the largest signed 32-bit value. --keys has no alias, which the last refusals rely on.
    const std::vector<OptionRow> table{
        numberOption("--scale", &Options::scale, 0, 0x7FFFFFFF, "an id", "ID", NumberDigits::decimalOrHex)
            .withAlias("-scale-id"),
        flagOption("--stats", &Options::stats, "a flag").withAlias("-stats"),
        fileOption("--keys", &Options::keysFile, "a file"),
    };
    Options options;
};

TEST_F(ATableOfItsOwn, ReadsSingleDashAliasesAndHexNumbers) {
    EXPECT_EQ(read({"-scale-id", "0x1A00003", "-stats"}), "");
    // The id that 27262979 below spells in decimal: 26 * 1048576 + 3. Both forms must reach the
    // field as the same number.
    EXPECT_EQ(options.scale, 0x1A00003);
    EXPECT_TRUE(options.stats);
    // A capital X, small hex digits and '=' after an alias are all accepted, and the value is
    // exactly the upper limit.
    EXPECT_EQ(read({"-scale-id=0X7fffffff"}), "");
    EXPECT_EQ(options.scale, 0x7FFFFFFF);
    EXPECT_EQ(read({"--scale", "27262979"}), "");
    EXPECT_EQ(options.scale, 27262979);
}

TEST_F(ATableOfItsOwn, RefusesWhatTheRowsDoNotAllow) {
    // The prefix alone has no digits and so is not a number. The range is told in decimal even for
    // a hex value.
    EXPECT_EQ(read({"-scale-id", "0x"}), "-scale-id '0x' is not a whole number; ID is from 0 to 2147483647");
    // 0x80000000 is 2147483648, one above the limit, yet it fits in 64 bits: out of range. The
    // value after it, 2^64, does not fit and is called too large.
    EXPECT_EQ(read({"-scale-id", "0x80000000"}), "-scale-id '0x80000000' is out of range; ID is from 0 to 2147483647");
    EXPECT_EQ(read({"--scale", "0x10000000000000000"}),
              "--scale '0x10000000000000000' is too large; ID is from 0 to 2147483647");
    EXPECT_EQ(read({"-stats=1"}), "-stats takes no value, but was given '1'");
    // An alias and its long name count as one option, so giving both is a repetition. The message
    // uses the spelling that came second.
    EXPECT_EQ(read({"-stats", "--stats"}), "--stats is given twice");
    // -stats is an alias in this table, so it is not taken as the file's name; -other is no
    // spelling of any row and is.
    EXPECT_EQ(read({"--keys", "-stats"}), "--keys is missing its FILE");
    EXPECT_EQ(read({"--keys", "-other"}), "");
    EXPECT_EQ(options.keysFile, "-other");
}

} // namespace
} // namespace trazolin
