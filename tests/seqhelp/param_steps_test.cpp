/*
 * Checks helpers that vary parameters, shift a tempo map and blend expression values. The list
 * helpers write to a vector supplied by the caller, and each call here gets a fresh one. Results
 * are held inside fixed limits.
 */
#include "seqhelp/param_steps.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tovu::seqhelp {
namespace {

struct VariedParam {
    std::string name;
    float value;
};
struct Tempo {
    double beat, bpm;
};

TEST(ParamSteps, VariationTurnsBackAtALimitAndContinuesTheCycle) {
    struct Case {
        float value;
        std::uint64_t position;
        float want;
    } const cases[] = {{1.0f, 0, 0.82f}, {0.0f, 1, 0.15f}, {0.9f, 0, 1.0f}, {0.5f, 6, 0.68f}, {0.0f, 5, 0.2f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(varied_parameter(c.value, c.position), c.want) << c.position;

    const std::vector<VariedParam> in{{"cut", 0.5f}, {"res", 0.5f}};
    std::vector<VariedParam> from0, from6;
    parameter_variation(std::span(in), 0, from0);
    parameter_variation(std::span(in), 6, from6);
    ASSERT_EQ(from0.size(), 2u);
    EXPECT_EQ(from0[1].name, "res");
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(from0[i].value, from6[i].value);
}

TEST(ParamSteps, TempoMapShiftHoldsTheTempoRangeAndSkipsTheFirstPoints) {
    const std::vector<Tempo> map{{0, 128}, {16, 999}, {32, 10}};
    std::vector<Tempo> out;
    tempo_map_shifted(std::span(map), 1, 8.0, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].beat, 24);
    EXPECT_EQ(out[0].bpm, 400);
    EXPECT_EQ(out[1].bpm, 20);
    std::vector<Tempo> none;
    // Skipping 5 points of a 3-point map is allowed and gives an empty result.
    tempo_map_shifted(std::span(map), 5, 8.0, none);
    EXPECT_TRUE(none.empty());
}

TEST(ParamSteps, ExpressionMovesTowardTargets) {
    const std::vector<float> x{0.0f, 0.5f, 1.0f}, t{1.0f, 0.2f, 0.0f};
    std::vector<float> kept, reached, fixed;
    expression_toward_targets(x, t, false, 0.5f, 0.0f, kept);
    // An amount of 0 keeps the inputs, apart from the lower limit of 0.02 that lifts the first
    // one.
    EXPECT_EQ(kept, (std::vector<float>{0.02f, 0.5f, 1.0f}));
    expression_toward_targets(x, t, true, 0.5f, 1.0f, reached);
    EXPECT_THAT(reached, testing::Pointwise(testing::FloatEq(), std::vector<float>{1.0f, 0.2f, 0.02f}));
    expression_toward_targets(x, std::span(t).first(1), false, 0.5f, 0.5f, fixed);
    // With the flag false the target is the fixed 0.5, not the list: halfway from 0 is 0.25, where
    // the listed 1.0 would give 0.5. The shorter list still sets the output length.
    EXPECT_EQ(fixed, (std::vector<float>{0.25f}));
}

}  // namespace
}  // namespace tovu::seqhelp
