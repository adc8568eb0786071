#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/web/page_settings.hpp"
#include "runtime/random_source.hpp"

namespace trazolin {
namespace {

using Parameters = std::vector<std::pair<std::string, std::string>>;

RunSettings runSettingsOf(const Parameters& parameters) {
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
    EXPECT_EQ(run.stepLimit, 0);
    EXPECT_EQ(run.seed, RandomSource::startSeed);
    EXPECT_FALSE(run.tonesAtStart);
    EXPECT_FALSE(run.keysFromStandardInput);
}

TEST(PageSettings, TakeEveryRunOptionAndLeaveOtherParameters) {
    const ParsedPageSettings parsed = parsePageSettings(
        {{"pace", "0"}, {"steps", "12000"}, {"seed", "16777215"}, {"tones", ""}, {"keys", "1 c\n2 6\n"}, {"utm_source", "x"}});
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

TEST(PageSettings, TakeTheLastOfARepeatedParameter) {
    const RunSettings run = runSettingsOf({{"pace", "10"}, {"pace", "1000000"}, {"tones", "1"}, {"tones", "0"}});
    EXPECT_EQ(run.pace, 1000000u);
    EXPECT_FALSE(run.tonesAtStart);
}

TEST(PageSettings, ChooseTheSeedAsTheCommandLineDoes) {
    EXPECT_EQ(runSettingsOf({{"keys", "seed 12345\n1 6\n"}}).seed, 12345u);
    EXPECT_EQ(runSettingsOf({{"seed", "7"}, {"keys", "seed 12345\n1 6\n"}}).seed, 7u);
    EXPECT_EQ(runSettingsOf({{"seed", "random"}, {"seed", "7"}}).seed, 7u);
    // Drawn afresh for each run: three runs of one address do not all start alike.
    const ParsedPageSettings random = parsePageSettings({{"seed", "random"}});
    ASSERT_TRUE(random.settings);
    std::set<std::uint32_t> seeds;
    for (int run = 0; run < 3; ++run) seeds.insert(random.settings->runSettings().seed);
    EXPECT_GT(seeds.size(), 1u);
    for (const std::uint32_t seed : seeds) EXPECT_LE(seed, RandomSource::largestSeed);
}

struct RefusalCase {
    const char* name;
    Parameters parameters;
    const char* error;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class PageSettingsRefuse : public testing::TestWithParam<RefusalCase> {};

TEST_P(PageSettingsRefuse, WithOneLine) {
    const ParsedPageSettings parsed = parsePageSettings(GetParam().parameters);
    EXPECT_FALSE(parsed.settings);
    EXPECT_EQ(parsed.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Values, PageSettingsRefuse,
    testing::Values(
        RefusalCase{"pace_too_fast", {{"pace", "1000001"}}, "trazolin: pace '1000001' is out of range; N is from 0 to 1000000"},
        RefusalCase{"pace_negative", {{"pace", "-1"}}, "trazolin: pace '-1' is out of range; N is from 0 to 1000000"},
        RefusalCase{"pace_empty", {{"pace", ""}}, "trazolin: pace '' is not a whole number; N is from 0 to 1000000"},
        RefusalCase{"pace_with_a_unit", {{"pace", "50x"}}, "trazolin: pace '50x' is not a whole number; N is from 0 to 1000000"},
        RefusalCase{"steps_zero", {{"steps", "0"}}, "trazolin: steps '0' is out of range; N is a whole number, 1 or more"},
        RefusalCase{"steps_overflowing", {{"steps", "9223372036854775808"}},
                    "trazolin: steps '9223372036854775808' is too large; N is a whole number, 1 or more"},
        RefusalCase{"seed_beyond_24_bits", {{"seed", "16777216"}},
                    "trazolin: seed '16777216' is out of range; N is from 0 to 16777215, or random"},
        RefusalCase{"seed_signed", {{"seed", "+5"}}, "trazolin: seed '+5' is not a whole number; N is from 0 to 16777215, or random"},
        RefusalCase{"tones_neither", {{"tones", "yes"}}, "trazolin: tones 'yes' is neither 1 (or no value) for on nor 0 for off"},
        RefusalCase{"keys_from_step_zero", {{"keys", "1 c\n0 6\n"}}, "trazolin: keys:2: the step is 0; steps count from 1"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace trazolin
