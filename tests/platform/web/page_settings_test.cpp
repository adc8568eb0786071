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

// Decoded as a form is: every byte, whatever it is, and nothing cut short.
TEST(PageSettings, AddressParametersAreDecodedByteForByte) {
    using Parameter = std::pair<std::string, std::string>;
    const std::vector<std::pair<std::string, Parameter>> cases{
        {"keys=1%20c%0A2%206%0A", {"keys", "1 c\n2 6\n"}},
        {"keys=1+c", {"keys", "1 c"}},
        {"keys=%00%01%FF", {"keys", std::string("\0\x01\xFF", 3)}},
        {"tones", {"tones", ""}},
        {"seed=1=2", {"seed", "1=2"}},
        {"p%61ce=%zz%4", {"pace", "%zz%4"}},
    };
    for (const auto& [encoded, decoded] : cases) EXPECT_EQ(addressParameter(encoded), decoded) << encoded;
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
        RefusalCase{"keys_from_step_zero", {{"keys", "1 c\n0 6\n"}}, "trazolin: keys:2: the step is 0; steps count from 1"},
        // As the address gives them: %00 reaches the script whole, and is refused as in a file.
        RefusalCase{"keys_with_a_nul", {addressParameter("keys=1%20c%00")},
                    "trazolin: keys:1: the control byte \\x00 stands in the line; a key script is text"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace trazolin
