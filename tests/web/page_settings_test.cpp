/*
 * Tests parsePageSettings, which turns the name and value pairs of a page's address into run
 * settings or a one-line error. The first tests check accepted input: defaults, each option, and
 * which value wins when two compete. Refused input is a table run through one parameterised test,
 * which expects no settings and the exact message.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/web/page_settings.hpp"

namespace trazolin {
namespace {

using Parameters = std::vector<std::pair<std::string, std::string>>;

TEST(PageSettings, WithoutParametersAreTheCommandLinesDefaults) {
    const ParsedPageSettings parsed = parsePageSettings({});
    ASSERT_TRUE(parsed.settings);
    EXPECT_EQ(parsed.settings->run.pace, 500u);
    // An address cannot ask for this value: steps=0 is refused below, where the range starts at 1.
    EXPECT_EQ(parsed.settings->run.stepLimit, 0);
    EXPECT_EQ(parsed.settings->run.seed, RandomSource::startSeed);
    EXPECT_FALSE(parsed.settings->run.tonesAtStart);
    EXPECT_FALSE(parsed.settings->keys);
    EXPECT_FALSE(parsed.settings->run.keysFromStandardInput);
}

TEST(PageSettings, TakeEveryRunOptionAndLeaveOtherParameters) {
    // Pace 0 and seed 16777215 (2^24 - 1) are the ends of their ranges. `tones` without a value
    // means on, and the unknown `utm_source` must not cause a refusal. Each line of `keys` is a
    // step and a key, so the text gives two keys, at steps 1 and 2.
    const ParsedPageSettings parsed = parsePageSettings(
        {{"pace", "0"}, {"steps", "12000"}, {"seed", "16777215"}, {"tones", ""}, {"keys", "1 c\n2 6\n"}, {"utm_source", "x"}});
    ASSERT_TRUE(parsed.settings) << parsed.error;
    EXPECT_EQ(parsed.settings->run.pace, 0u);
    EXPECT_EQ(parsed.settings->run.stepLimit, 12000);
    EXPECT_EQ(parsed.settings->run.seed, 16777215u);
    EXPECT_TRUE(parsed.settings->run.tonesAtStart);
    ASSERT_TRUE(parsed.settings->keys);
    EXPECT_EQ(parsed.settings->keys->keys,
              (std::vector<ScriptedKey>{{1, KeyString::character('c')}, {2, KeyString::character('6')}}));
}

TEST(PageSettings, TakeTheKeyFilesSeedUnlessTheAddressNamesOne) {
    const ParsedPageSettings fromKeys = parsePageSettings({{"keys", "seed 12345\n1 6\n"}});
    ASSERT_TRUE(fromKeys.settings) << fromKeys.error;
    EXPECT_EQ(fromKeys.settings->run.seed, 12345u);
    // The address's seed stands before the keys here and still wins, so a seed found later in the
    // key file must not replace it.
    const ParsedPageSettings fromAddress = parsePageSettings({{"seed", "7"}, {"keys", "seed 12345\n1 6\n"}});
    ASSERT_TRUE(fromAddress.settings) << fromAddress.error;
    EXPECT_EQ(fromAddress.settings->run.seed, 7u);
}

TEST(PageSettings, TakeTheLastOfARepeatedParameter) {
    // The second `tones` has to switch off what the first switched on, and 1000000 is the highest
    // pace accepted.
    const ParsedPageSettings parsed = parsePageSettings({{"pace", "10"}, {"pace", "1000000"}, {"tones", "1"}, {"tones", "0"}});
    ASSERT_TRUE(parsed.settings);
    EXPECT_EQ(parsed.settings->run.pace, 1000000u);
    EXPECT_FALSE(parsed.settings->run.tonesAtStart);
}

// `name` becomes part of the test's name, so it must be unique in the table and made of letters,
// digits and underscores.
struct RefusalCase {
    const char* name;
    Parameters parameters;
    const char* error;
};

// GoogleTest finds this by the argument's namespace, so it must stay beside RefusalCase. Without
// it, a failure would print the struct as raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class PageSettingsRefuse : public testing::TestWithParam<RefusalCase> {};

TEST_P(PageSettingsRefuse, WithOneLine) {
    const ParsedPageSettings parsed = parsePageSettings(GetParam().parameters);
    EXPECT_FALSE(parsed.settings);
    EXPECT_EQ(parsed.error, GetParam().error);
}

// Several values lie one step outside their range: 1000001, 16777216 (2^24) and
// 9223372036854775808 (2^63), which no signed 64-bit number holds, so the parser has to notice the
// overflow and not wrap. A sign is refused even where the number would fit, as in +5. In the last
// message, keys:2 is the second line of the key text, the one with step 0.
INSTANTIATE_TEST_SUITE_P(
    Values, PageSettingsRefuse,
    testing::Values(
        RefusalCase{"pace_too_fast", {{"pace", "1000001"}}, "trazolin: pace: '1000001' is not a whole number from 0 to 1000000"},
        RefusalCase{"pace_negative", {{"pace", "-1"}}, "trazolin: pace: '-1' is not a whole number from 0 to 1000000"},
        RefusalCase{"pace_empty", {{"pace", ""}}, "trazolin: pace: '' is not a whole number from 0 to 1000000"},
        RefusalCase{"pace_with_a_unit", {{"pace", "50x"}}, "trazolin: pace: '50x' is not a whole number from 0 to 1000000"},
        RefusalCase{"steps_zero", {{"steps", "0"}}, "trazolin: steps: '0' is not a whole number from 1 to 9223372036854775807"},
        RefusalCase{"steps_overflowing", {{"steps", "9223372036854775808"}},
                    "trazolin: steps: '9223372036854775808' is not a whole number from 1 to 9223372036854775807"},
        RefusalCase{"seed_beyond_24_bits", {{"seed", "16777216"}}, "trazolin: seed: '16777216' is not a whole number from 0 to 16777215"},
        RefusalCase{"seed_signed", {{"seed", "+5"}}, "trazolin: seed: '+5' is not a whole number from 0 to 16777215"},
        RefusalCase{"tones_neither", {{"tones", "yes"}}, "trazolin: tones: 'yes' is neither on (1, or no value) nor off (0)"},
        RefusalCase{"keys_from_step_zero", {{"keys", "1 c\n0 6\n"}}, "trazolin: keys:2: the step is 0; steps count from 1"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace trazolin
