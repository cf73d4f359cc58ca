/*
 * Exercises the small helpers that turn musical intent into parameter values, effect steps and
 * automation curves. Most tests are tables of input and expected output run through one loop, with
 * a label or the input streamed into the failure message. Shapes are checked in two stages: first
 * the values a section shape holds, then the beat positions it gets when it is placed on a start
 * and a length. Odd input such as NaN, unknown names and out-of-range values sits beside the
 * normal cases, because the helpers must absorb it without an error. The tests share no state, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "assist/recipe_steps.h"

using namespace tovu::assist;

// Both named entries of the slot have to be present and close to their rest values. An aux of
// 0.7495 is 0.0005 away from 0.75 and still counts, while 0.752 is 0.002 away and does not. The
// slot number is part of the looked-up name, so "x3" entries say nothing about slot 1.
TEST(RecipeSteps, ParameterChecks) {
    struct Case {
        ParamList params;
        unsigned slot;
        bool at_rest;
    } cases[] = {
        {{{"x1 src", 0.2088f}, {"x1 aux", 0.7495f}}, 1, true},
        {{{"x1 src", 0.2088f}}, 1, false},
        {{{"x1 src", 0.2088f}, {"x1 aux", 0.752f}}, 1, false},
        {{{"x3 src", 0.20833333f}, {"x3 aux", 0.75f}}, 3, true},
        {{{"x3 src", 0.20833333f}, {"x3 aux", 0.75f}}, 1, false},
        // The first entry of a name counts.
        {{{"x2 src", 0.5f}, {"x2 src", 0.20833333f}, {"x2 aux", 0.75f}}, 2, false},
    };
    for (const auto& c : cases) EXPECT_EQ(mod_slot_at_rest(c.params, c.slot), c.at_rest) << c.slot;

    // The kind decides which naming scheme applies: "m l1p" is a pitch name under "growl" but not
    // under "zori". Kinds are case-sensitive, and an extra letter as in "m l1pp" spoils the match.
    const std::tuple<const char*, const char*, bool> pitch[] = {
        {"razuv", "x l1 pit", true}, {"razuv", "x l2 det", true},  {"razuv", "x l1bpt", true}, {"razuv", "x l3 pit", false},
        {"razuv", "x l1 cut", false}, {"growl", "m l1p", true},    {"growl", "m l2d", true},   {"growl", "m l1x", false},
        {"growl", "m l1pp", false},  {"Razuv", "x l1 pit", false}, {"zori", "m l1p", false},
    };
    for (const auto& [kind, name, want] : pitch) EXPECT_EQ(is_pitch_mod_param(kind, name), want) << kind << " " << name;
}

TEST(RecipeSteps, ChangesAndEffectSteps) {
    const ParamList params = {{"cut", 0.5f}, {"res", 0.2f}};
    ParamList changes;
    // The change is only 0.000005, which counts as no change, so nothing is written.
    set_param_if_changed(params, changes, "cut", 0.500005f);
    // A name absent from params is skipped rather than added, so a recipe cannot invent a
    // parameter for a device.
    set_param_if_changed(params, changes, "missing", 0.9f);
    EXPECT_TRUE(changes.empty());
    // Out-of-range values are clamped before they are recorded: 1.4 becomes 1 and -1 becomes 0.
    // The NaN leaves no entry, which is why the count below is 2 and not 3.
    set_param_if_changed(params, changes, "cut", 1.4f);
    set_param_if_changed(params, changes, "res", -1);
    set_param_if_changed(params, changes, "res", NAN);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0], (std::pair<std::string, float>{"cut", 1.0f}));
    EXPECT_EQ(changes[1], (std::pair<std::string, float>{"res", 0.0f}));

    std::vector<FxStep> steps;
    // The first argument lists effects whose settings are withheld. "Reverb" is not in it and
    // keeps its setting; "Limiter" is, so its step is still pushed, with empty settings but with
    // its extra values intact.
    push_fx_step({"Limiter"}, steps, "Reverb", {{"mix", 0.3f}}, {{"send", 1}});
    push_fx_step({"Limiter"}, steps, "Limiter", {{"ceiling", 0.9f}}, {{"send", 1}});
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].effect, "Reverb");
    EXPECT_EQ(steps[0].settings.size(), 1u);
    EXPECT_TRUE(steps[1].settings.empty());
    EXPECT_EQ(steps[1].extra.size(), 1u);

    EXPECT_EQ(sf2_missing_chunk_text({'s', 'h', 'd', 'r'}), "missing shdr");
    // 0xFF cannot occur in UTF-8, so it is shown as U+FFFD, the bytes EF BF BD. The literal is
    // split before "ag" because the "a" would otherwise be read as one more digit of the hex
    // escape.
    EXPECT_EQ(sf2_missing_chunk_text({'p', 0xFF, 'a', 'g'}), "missing p\xEF\xBF\xBD" "ag");
}

TEST(RecipeSteps, SectionShapes) {
    // Keeps the second half of each point, the value; positions are checked separately through
    // place_section_shape below.
    const auto values = [](const SectionShape& s) {
        std::vector<float> v;
        for (const auto& p : s) v.push_back(p.second);
        return v;
    };
    const float a = 0.8f, b = 1.0f;
    // The first argument selects the kind of section: 0 quiet, 1 verse, 2 build, 3 peak, 4 ending.
    // Flat shapes have two equal points and ramps have four, the inner two at 30% and 65% of the
    // climb. The first build goes from 0.52 to 0.8, a span of 0.28, so its inner values are 0.604
    // and 0.702. The second build starts lower, at 0.44, and the ending runs the same distance
    // downwards.
    struct Case {
        const char* what;
        SectionShape shape;
        std::vector<float> want;
    } cases[] = {
        {"quiet", cutoff_section_shape(0, 0, a, b, false), {0.6f, 0.6f}},
        {"quiet bass", cutoff_section_shape(0, 0, a, b, true), {0.64f, 0.64f}},
        {"verse", cutoff_section_shape(1, 0, a, 0.6f, false), {a * (1 - 0.072f), a * (1 - 0.072f)}},
        {"first build", cutoff_section_shape(2, 0, a, b, false), {0.52f, 0.52f + 0.3f * 0.28f, 0.52f + 0.65f * 0.28f, a}},
        {"second build", cutoff_section_shape(2, 1, a, b, false), {0.44f, 0.44f + 0.3f * 0.36f, 0.44f + 0.65f * 0.36f, a}},
        {"peak", cutoff_section_shape(3, 4, a, b, false), {a, a}},
        {"ending", cutoff_section_shape(4, 0, a, b, false), {a, a - 0.3f * 0.36f, a - 0.65f * 0.36f, 0.44f}},
        {"position build", position_section_shape(2, 0.2f, 0.6f), {0.2f, 0.32f, 0.46f, 0.6f}},
        {"position peak", position_section_shape(3, 0.2f, 0.6f), {0.4f, 0.4f}},
        {"position verse", position_section_shape(1, 0.2f, 0.6f), {0.2f, 0.2f}},
        {"macro odd peak", macro_section_shape(3, 1), {0.8f, 0.8f}},
        {"macro even peak", macro_section_shape(3, 2), {1, 1}},
        {"macro verse", macro_section_shape(1, 1), {0, 0}},
        {"width quiet", width_section_shape(0, 0.8f, 1), {0.95f, 0.95f}},
        {"width peak", width_section_shape(3, 0.8f, 1), {0.8f, 0.8f}},
        {"reverb quiet", reverb_section_shape(0, 0.2f, 0.6f), {0.272f, 0.272f}},
        {"reverb quiet capped", reverb_section_shape(0, 0.85f, 1), {0.9f, 0.9f}},
    };
    for (const auto& c : cases) {
        const auto got = values(c.shape);
        // Stops the test on a length mismatch, since the loop below indexes both vectors by the
        // same counter.
        ASSERT_EQ(got.size(), c.want.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-6) << c.what << " " << i;
    }
    // Over 8 beats from beat 16 the points fall at 0, 0.5 and 0.8 of the length, giving 16, 20 and
    // 22.4. The last lands 0.01 before the end at 24, so it does not collide with a point at the
    // start of the next section. The ramp's ends of -0.5 and 1.5 come out as 0 and 1.
    const auto placed = place_section_shape(ramp_shape(-0.5f, 1.5f), 16, 8);
    ASSERT_EQ(placed.size(), 4u);
    EXPECT_DOUBLE_EQ(placed[0].first, 16);
    EXPECT_DOUBLE_EQ(placed[1].first, 20);
    EXPECT_DOUBLE_EQ(placed[2].first, 22.4);
    EXPECT_DOUBLE_EQ(placed[3].first, 23.99);
    EXPECT_EQ(placed[0].second, 0.0f);
    EXPECT_EQ(placed[3].second, 1.0f);
    // Very short sections still spread over a quarter beat, ending before the section does.
    const auto tiny = place_section_shape(flat_shape(0.5f), 0, 0.1);
    EXPECT_DOUBLE_EQ(tiny[1].first, 0.09);
}

TEST(RecipeSteps, BeatSeconds) {
    // Each row is the tempo given, the tempo used and the seconds per beat. Tempo is held to 40 to
    // 220, so 20 gives 60 / 40 = 1.5 seconds, and NaN falls back to 120.
    const std::tuple<double, float, float> cases[] = {{120, 120, 0.5f}, {20, 40, 1.5f}, {300, 220, 60.0f / 220}, {NAN, 120, 0.5f}};
    for (const auto& [tempo, t, s] : cases) {
        const auto got = beat_seconds(tempo);
        EXPECT_FLOAT_EQ(got.first, t);
        EXPECT_FLOAT_EQ(got.second, s);
    }
}
