/*
 * Checks how the parameters of a page's address become the settings of a run, and how a finished
 * run becomes an address that replays it. parsePageSettings gives either settings or a one-line
 * error, and runSettings then makes the RunSettings, choosing the seed. The tests cover defaults,
 * accepted values, seed precedence and refusals, then go full circle: replayQuery, decodeQuery and
 * parsing again must give back the run.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "case_names.hpp"
#include "platform/web/page_settings.hpp"
#include "runtime/random_source.hpp"

namespace trazolin {
namespace {

using namespace std::string_literals;

// For parameters that ought to parse. A function that returns a value cannot use ASSERT, so a
// failure is noted and default settings are returned, which keeps the empty optional from being
// read.
RunSettings runSettingsOf(const QueryParameters& parameters) {
    const ParsedPageSettings parsed = parsePageSettings(parameters);
    EXPECT_TRUE(parsed.settings) << parsed.error;
    return parsed.settings ? parsed.settings->runSettings() : RunSettings{};
}

TEST(PageSettings, WithoutParametersAreTheCommandLinesDefaults) {
    const ParsedPageSettings parsed = parsePageSettings({});
    ASSERT_TRUE(parsed.settings);
    EXPECT_FALSE(parsed.settings->keys);
    const RunSettings run = parsed.settings->runSettings();
    EXPECT_EQ(run.pace, 500u);
    // An address cannot ask for 0 steps, as the refusals below show, so 0 here can only mean that
    // no limit was given.
    EXPECT_EQ(run.stepLimit, 0);
    EXPECT_EQ(run.seed, RandomSource::startSeed);
    EXPECT_FALSE(run.tonesAtStart);
    EXPECT_FALSE(run.keysFromStandardInput);
}

TEST(PageSettings, TakeEveryRunOption) {
    // 16777215 is 2^24 - 1, the largest seed accepted. The keys text has one line per key: the
    // step, then the key.
    const ParsedPageSettings parsed = parsePageSettings(
        {{"pace", "0"}, {"steps", "12000"}, {"seed", "16777215"}, {"tones", ""}, {"keys", "1 c\n2 6\n"}});
    ASSERT_TRUE(parsed.settings) << parsed.error;
    const RunSettings run = parsed.settings->runSettings();
    EXPECT_EQ(run.pace, 0u);
    EXPECT_EQ(run.stepLimit, 12000);
    EXPECT_EQ(run.seed, 16777215u);
    EXPECT_TRUE(run.tonesAtStart);
    ASSERT_TRUE(parsed.settings->keys);
    EXPECT_EQ(parsed.settings->keys->keys,
              (std::vector<ScriptedKey>{{1, KeyString::character('c')}, {2, KeyString::character('6')}}));
}

// A flag can be given without a value, as in the test above, or with 1; only 0 turns it off.
TEST(PageSettings, TakeTonesAsAFlagThatZeroLeavesOff) {
    EXPECT_TRUE(runSettingsOf({{"tones", "1"}}).tonesAtStart);
    EXPECT_FALSE(runSettingsOf({{"tones", "0"}}).tonesAtStart);
}

// Decoded as a form is: every byte, whatever it is, and nothing cut short.
TEST(PageSettings, AddressParametersAreDecodedByteForByte) {
    using Parameter = std::pair<std::string, std::string>;
    // The case with a NUL passes a length of 3 to the string, which would otherwise end before its
    // first byte. Broken escapes such as %zz stay as written, leaving it to the parser to refuse
    // them.
    const std::vector<std::pair<std::string, Parameter>> cases{
        {"keys=1%20c%0A2%206%0A", {"keys", "1 c\n2 6\n"}},
        {"keys=1+c", {"keys", "1 c"}},
        {"keys=%00%01%FF", {"keys", std::string("\0\x01\xFF", 3)}},
        {"tones", {"tones", ""}},
        {"seed=1=2", {"seed", "1=2"}},
        {"p%61ce=%zz%4", {"pace", "%zz%4"}},
    };
    for (const auto& [encoded, decoded] : cases) EXPECT_EQ(decodeQuery(encoded), QueryParameters{decoded}) << encoded;
}

TEST(PageSettings, ChooseTheSeedAsTheCommandLineDoes) {
    EXPECT_EQ(runSettingsOf({{"keys", "seed 12345\n1 6\n"}}).seed, 12345u);
    // A seed in the address outranks the one in the key script; the script's seed counts when the
    // address names none.
    EXPECT_EQ(runSettingsOf({{"seed", "7"}, {"keys", "seed 12345\n1 6\n"}}).seed, 7u);
    // Drawn afresh for each run: three runs of one address do not all start alike.
    const ParsedPageSettings random = parsePageSettings({{"seed", "random"}, {"keys", "seed 12345\n"}});
    ASSERT_TRUE(random.settings);
    // A set drops repeats, so the check fails only if the three draws are all equal; two alike are
    // let through.
    std::set<std::uint32_t> seeds;
    for (int run = 0; run < 3; ++run) seeds.insert(random.settings->runSettings().seed);
    EXPECT_GT(seeds.size(), 1u);
    for (const std::uint32_t seed : seeds) EXPECT_LE(seed, RandomSource::largestSeed);
}

struct RefusalCase {
    const char* name;
    QueryParameters parameters;
    std::string error;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class PageSettingsRefuse : public testing::TestWithParam<RefusalCase> {};

// A refusal gives no settings at all, and its message is compared whole, so any change of wording
// has to be made here too.
TEST_P(PageSettingsRefuse, WithTheCommandLinesOneLine) {
    const ParsedPageSettings parsed = parsePageSettings(GetParam().parameters);
    EXPECT_FALSE(parsed.settings);
    EXPECT_EQ(parsed.error, GetParam().error);
}

// The limits are tried one past their end: 1000001 for the pace, 16777216 for the seed.
// 9223372036854775808 is 2^63, one more than a signed 64-bit number holds, and is reported as too
// large instead of out of range. In a message, keys:2 means the second line of the script. Control
// bytes are spelled out as \x00 or \x01, so the error stays one printable line.
INSTANTIATE_TEST_SUITE_P(
    Values, PageSettingsRefuse,
    testing::Values(
        RefusalCase{"pace_too_fast", {{"pace", "1000001"}}, "trazolin: pace '1000001' is out of range; N is from 0 to 1000000"},
        RefusalCase{"pace_negative", {{"pace", "-1"}}, "trazolin: pace '-1' is out of range; N is from 0 to 1000000"},
        RefusalCase{"pace_without_a_value", {{"pace", ""}}, "trazolin: pace is missing its N"},
        RefusalCase{"pace_with_a_unit", {{"pace", "50x"}}, "trazolin: pace '50x' is not a whole number; N is from 0 to 1000000"},
        RefusalCase{"steps_zero", {{"steps", "0"}}, "trazolin: steps '0' is out of range; N is a whole number, 1 or more"},
        RefusalCase{"steps_overflowing", {{"steps", "9223372036854775808"}},
                    "trazolin: steps '9223372036854775808' is too large; N is a whole number, 1 or more"},
        RefusalCase{"seed_beyond_24_bits", {{"seed", "16777216"}},
                    "trazolin: seed '16777216' is out of range; N is from 0 to 16777215, or random"},
        RefusalCase{"seed_signed", {{"seed", "+5"}}, "trazolin: seed '+5' is not a whole number; N is from 0 to 16777215, or random"},
        RefusalCase{"tones_neither", {{"tones", "yes"}}, "trazolin: tones 'yes' is neither 1 (or no value) for on nor 0 for off"},
        RefusalCase{"keys_from_step_zero", {{"keys", "1 c\n0 6\n"}}, "trazolin: keys:2: the step is 0; steps count from 1"},
        // The command line's message for a key file holding a NUL, not a script cut short at it.
        RefusalCase{"keys_with_a_nul", {{"keys", "1 c\n2 \0\n"s}}, "trazolin: keys:2: the control byte \\x00 stands in the line; a key script is text"},
        // As the address gives it: %00 reaches the script whole, and is refused as in a file.
        RefusalCase{"keys_with_a_nul_from_the_address", decodeQuery("keys=1%20c%00"),
                    "trazolin: keys:1: the control byte \\x00 stands in the line; a key script is text"},
        RefusalCase{"unknown", {{"pace", "1"}, {"step", "100"}},
                    "trazolin: unknown parameter 'step'; the address takes pace, steps, seed, tones and keys"},
        RefusalCase{"unknown_with_control_bytes", {{"\x01x", ""}},
                    "trazolin: unknown parameter '\\x01x'; the address takes pace, steps, seed, tones and keys"},
        RefusalCase{"repeated_value", {{"pace", "10"}, {"steps", "5"}, {"pace", "20"}}, "trazolin: pace is given twice ('10' and '20')"},
        RefusalCase{"repeated_flag", {{"tones", ""}, {"tones", ""}}, "trazolin: tones is given twice"},
        RefusalCase{"first_mistake_told", {{"pace", "x"}, {"nothing", ""}}, "trazolin: pace 'x' is not a whole number; N is from 0 to 1000000"}),
    test::NamedByPrintTo{});

// An address replaying a run: read back, it gives the run's own settings and keys.
TEST(PageSettingsReplay, GiveBackTheRunsSettingsSeedStepsAndKeys) {
    // The seed is random and the limit 9000, so the replay can only match if both are replaced by
    // what the run really had.
    const ParsedPageSettings original =
        parsePageSettings({{"pace", "250"}, {"tones", ""}, {"seed", "random"}, {"steps", "9000"}});
    ASSERT_TRUE(original.settings);
    // A key script as text: the seed, step 3 with key 6, step 40 with an extended key, and a
    // comment. The doubled backslashes put the letters \x00\x48 in the text, not the bytes
    // themselves.
    const std::string record = "seed 4242\n3 6\n40 \\x00\\x48\n# ended after step 1200\n";
    const std::string query = replayQuery(*original.settings, 4242, 1200, record);
    // A bare # would begin the address's fragment and cut the script off, while spaces and line
    // ends cannot stand in an address; they must all be escaped.
    EXPECT_EQ(query.find_first_of(" \n#"), std::string::npos) << query;

    const ParsedPageSettings replay = parsePageSettings(decodeQuery(query));
    ASSERT_TRUE(replay.settings) << replay.error;
    const RunSettings run = replay.settings->runSettings();
    EXPECT_EQ(run.pace, 250u);
    EXPECT_TRUE(run.tonesAtStart);
    EXPECT_EQ(run.seed, 4242u);
    // The 1200 steps the run took, not the 9000 it was allowed, so the replay stops where the run
    // did.
    EXPECT_EQ(run.stepLimit, 1200);
    ASSERT_TRUE(replay.settings->keys);
    // The written-out \x00\x48 has been read as one extended key, and the comment line has added
    // no key.
    EXPECT_EQ(replay.settings->keys->keys,
              (std::vector<ScriptedKey>{{3, KeyString::character('6')}, {40, KeyString::extended(0x48)}}));
}

TEST(PageSettingsReplay, LeaveOutWhatARunHasNotYetHad) {
    const ParsedPageSettings original = parsePageSettings({});
    ASSERT_TRUE(original.settings);
    // Steps of 0, tones that are off and an empty script leave no parameter behind, since steps=0
    // would be refused on reading. Pace and seed are written even at their defaults.
    EXPECT_EQ(replayQuery(*original.settings, RandomSource::startSeed, 0, ""), "pace=500&seed=327680");
}

} // namespace
} // namespace trazolin
