/*
 * Checks small helpers: matching typed words to humanise presets, naming plan sections by energy
 * and place, and averaging values over spans.
 */
#include <gtest/gtest.h>

#include "feel/feel_plan_steps.h"
#include "feel/humanise_words.h"

namespace tovu::feel {
namespace {

TEST(HumaniseWords, PrefixesInTableOrder) {
    struct Case {
        const char* word;
        const char* preset;
    };
    // The typed word must be the beginning of a preset name, never the reverse, so "expressively"
    // is off. "l" fits two presets and the earlier one, live player, wins; "la" fits only laid
    // back. Blank input needs its own rule, because an empty word begins every name.
    const Case cases[] = {
        {"Laid Back ", "laid back"}, {"LIVE", "live player"}, {"l", "live player"}, {"la", "laid back"},
        {"p", "pushed"},             {"e", "expressive"},     {"r", "robotic"},     {"n", "natural"},
        {"t", "tight"},              {"o", "off"},            {"exp", "expressive"}, {"laid-back", "off"},
        {"pushing", "off"},          {"human", "off"},        {"", "off"},          {"   ", "off"},
        {"expressively", "off"},
    };
    for (const Case& c : cases) EXPECT_EQ(humanise_preset_of_word(c.word), c.preset) << "'" << c.word << "'";
}

TEST(FeelPlanSteps, NamesByEnergy) {
    // With equal energies, place decides: first is intro, last is outro.
    const auto three = name_feel_plan_sections({{0, 4, 0.5}, {4, 4, 0.5}, {8, 4, 0.5}}, 0.5, 0.5, 256);
    EXPECT_EQ(three[0].name, "intro");
    EXPECT_EQ(three[1].name, "chorus");
    EXPECT_EQ(three[2].name, "outro");
    EXPECT_EQ(name_feel_plan_sections({{0, 4, 1}}, 1, 1, 256)[0].name, "verse");
    const auto two = name_feel_plan_sections({{0, 4, 0.2}, {4, 4, 0.9}}, 0.2, 0.9, 256);
    EXPECT_EQ(two[0].name, "verse");
    EXPECT_EQ(two[1].name, "chorus");
    const auto four = name_feel_plan_sections({{0, 4, 0.5}, {4, 4, 0.2}, {8, 4, 0.9}, {12, 4, 0.5}}, 0.2, 0.9, 256);
    EXPECT_EQ(four[1].name, "break");
    EXPECT_EQ(four[3].name, "verse");
    // One bar is 16 steps, so bar 8 starts at step 128.
    EXPECT_DOUBLE_EQ(four[2].start_step, 128);
    EXPECT_DOUBLE_EQ(name_feel_plan_sections({{0, 40, 1}}, 1, 1, 256)[0].length, 256);
    // The 640 steps are capped by the last argument, but a section keeps at least 16 steps.
    EXPECT_DOUBLE_EQ(name_feel_plan_sections({{0, 40, 1}}, 1, 1, 8)[0].length, 16);
}

TEST(FeelPlanSteps, MeansAndSpans) {
    const auto m = span_means({0, 0}, {1, 2});
    ASSERT_EQ(m.size(), 1u);
    // An empty span has no mean and gives NaN.
    EXPECT_TRUE(std::isnan(std::get<2>(m[0])));
    const auto m2 = span_means({0, 2, 3}, {1, 3, 5});
    // The bounds 0, 2, 3 cut the values into 1, 3 and 5, with means 2 and 5.
    EXPECT_DOUBLE_EQ(std::get<2>(m2[0]), 2);
    EXPECT_DOUBLE_EQ(std::get<2>(m2[1]), 5);
    EXPECT_EQ(note_spans({{1, 2, 1, 60}}), (std::vector<std::pair<double, double>>{{1, 3}}));
}

}  // namespace
}  // namespace tovu::feel
