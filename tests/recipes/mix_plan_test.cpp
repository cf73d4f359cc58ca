/*
 * Checks which effects a mix plan picks for one part of a song, in what order and with which
 * parameters, and how the automation lanes follow the sections. Each test builds its plans from
 * literal arguments and reads them through three small lookup helpers, so no state passes between
 * tests. Checks that index into steps or lanes rest on the planner's order: moving an effect
 * breaks them even when the same set is chosen.
 */
#include "recipes/part_mix_plan.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tovu::recipes {
namespace {

std::vector<std::string> names(const PartMixPlan& p) {
    std::vector<std::string> out;
    for (const MixStep& s : p.steps) out.push_back(s.effect);
    return out;
}

// The result points into p.steps, so it is valid no longer than the plan. With a temporary plan it
// can be compared with nullptr inside the same expression, but not kept.
const MixStep* step(const PartMixPlan& p, std::string_view effect) {
    for (const MixStep& s : p.steps)
        if (s.effect == effect) return &s;
    return nullptr;
}

// A missing name gives -1, which cannot equal the non-negative values expected below, so a renamed
// parameter shows up as a failed comparison.
float param(const MixStep& s, std::string_view name) {
    for (const auto& [n, v] : s.params)
        if (n == name) return v;
    return -1.0f;
}

// Start and end beats. The sections join without gaps, and the lane checks below depend on these
// exact beats.
const std::vector<SectionSpan> kSong{{"intro", 0, 16}, {"buildup", 16, 32}, {"drop", 32, 64}, {"outro", 64, 80}};

TEST(PartMixPlan, EmptyPlans) {
    // One argument at a time rules out a plan: an amount of 0.049, a part named "voice", a "voice"
    // instrument, or an empty section list.
    for (const PartMixPlan& p : {plan_part_mix("house", "", "lead", music::kRoleLead, "synth", 0.049, 0, kSong, {}, 120),
                                 plan_part_mix("house", "", "voice", music::kRoleLead, "synth", 0.5, 0, kSong, {}, 120),
                                 plan_part_mix("house", "", "lead", music::kRoleLead, "voice", 0.5, 0, kSong, {}, 120),
                                 plan_part_mix("house", "", "lead", music::kRoleLead, "synth", 0.5, 0, {}, {}, 120)}) {
        EXPECT_TRUE(p.steps.empty());
        EXPECT_TRUE(p.instrument_edits.empty());
        EXPECT_EQ(describe_part_mix_plan("Lead", p), "Lead: ");
    }
}

TEST(PartMixPlan, LeadLanesFollowTheSections) {
    const PartMixPlan p = plan_part_mix("house", "", "lead", music::kRoleLead, "synth", 1.0, 0, kSong, {}, 120);
    ASSERT_FALSE(p.steps.empty());
    const MixStep& ott = p.steps[0];
    EXPECT_EQ(ott.effect, "OTT");
    EXPECT_FLOAT_EQ(param(ott, "depth"), 0.5f);
    const auto& pts = ott.lanes[0].points;
    // Two points for each of the four sections, so section i owns points 2i and 2i + 1: the
    // buildup has 2 and 3, the outro 6 and 7.
    ASSERT_EQ(pts.size(), 8u);
    EXPECT_FLOAT_EQ(pts[0].value, 0.3f);   // intro: 0.6 V
    EXPECT_FLOAT_EQ(pts[2].value, 0.3f);   // build from 0.6 V
    EXPECT_FLOAT_EQ(pts[3].value, 0.5f);   // ... to V
    // The buildup's last point sits 0.01 beat before 32, which keeps it apart from the drop's
    // first point.
    EXPECT_NEAR(pts[3].beat, 31.99, 1e-9);
    EXPECT_NEAR(pts[7].value, 0.7 * 0.3, 1e-6);  // the outro falls to 70 % of the quiet level
    EXPECT_EQ(step(p, "Drive"), nullptr);
    EXPECT_NE(step(plan_part_mix("dubstep", "", "lead", music::kRoleLead, "synth", 1.0, 0, kSong, {}, 140), "Drive"),
              nullptr);
}

TEST(PartMixPlan, Basses) {
    const PartMixPlan sub = plan_part_mix("trap", "", "sub bass", music::kRoleBass, "synth", 0.5, 0, kSong, {}, 140);
    EXPECT_EQ(names(sub), std::vector<std::string>{"Imager"});
    EXPECT_FLOAT_EQ(param(sub.steps[0], "mono below"), 0.6f);
    EXPECT_EQ(sub.bypass, (std::vector<std::string>{"Chorus", "Freq Shift", "Flanger"}));
    const PartMixPlan growl =
        plan_part_mix("dubstep", "heavy riddim", "growl bass", music::kRoleBass, "growl", 0.5, 2, kSong, {}, 140);
    const std::vector<std::string> first{"Split Drive", "OTT", "Comb", "Imager"};
    EXPECT_TRUE(std::equal(first.begin(), first.end(), names(growl).begin()));
    EXPECT_NEAR(param(growl.steps[0], "mode"), 0.667f, 1e-6);
    EXPECT_NEAR(param(growl.steps[2], "note"), 26.0f / 96.0f, 1e-6);
    EXPECT_EQ(growl.skin, "riddim");
    EXPECT_NE(describe_part_mix_plan("Bass", growl).find(" (riddim skin in the drops)"), std::string::npos);
    // Same part with the amount lowered from 0.5 to 0.3: both the Comb and the riddim skin drop
    // out, so they depend on amount as well as on style.
    const PartMixPlan light =
        plan_part_mix("dubstep", "heavy riddim", "growl bass", music::kRoleBass, "growl", 0.3, 2, kSong, {}, 140);
    EXPECT_EQ(step(light, "Comb"), nullptr);
    EXPECT_FALSE(light.skin);
}

TEST(PartMixPlan, ExistingEffectsKeepTheirSettings) {
    const PartMixPlan p =
        plan_part_mix("techno", "", "lead", music::kRoleLead, "synth", 0.5, 0, kSong, {"OTT", "Compressor"}, 120);
    // An effect already on the part gets no new parameter values, yet it still receives its lanes.
    EXPECT_TRUE(p.steps[0].params.empty());
    EXPECT_FALSE(p.steps[0].lanes.empty());
    const PartMixPlan bass =
        plan_part_mix("techno", "", "bass", music::kRoleBass, "synth", 0.5, 0, kSong, {"Compressor"}, 120);
    const MixStep* comp = step(bass, "Compressor");
    ASSERT_NE(comp, nullptr);
    // The bass Compressor is the exception: although it is already present, the plan still sets
    // two of its parameters.
    EXPECT_EQ(comp->params.size(), 2u);
}

TEST(PartMixPlan, DrumsAndRisers) {
    const PartMixPlan lofi = plan_part_mix("lofi", "", "drums", music::kRoleDrums, "drums", 0.5, 0, kSong, {}, 82);
    EXPECT_EQ(step(lofi, "Transient"), nullptr);
    EXPECT_NE(step(plan_part_mix("house", "", "drums", music::kRoleDrums, "drums", 0.5, 0, kSong, {}, 124), "Transient"),
              nullptr);
    const PartMixPlan riser = plan_part_mix("house", "", "riser", music::kRolePad, "synth", 0.5, 0, kSong, {}, 124);
    EXPECT_EQ(names(riser), (std::vector<std::string>{"Flanger", "Imager"}));
}

TEST(PartMixPlan, GenreTempo) {
    const std::vector<SectionSpan> one{{"drop", 0, 16}};
    // No tempo is passed here; the delay time must equal that of a plan made at 75 BPM, the tempo
    // used for "dub".
    const PartMixPlan a = genre_mix_plan("dub", "", "pad", music::kRolePad, "synth", 1.0, 0, one, {});
    const PartMixPlan b = plan_part_mix("dub", "", "pad", music::kRolePad, "synth", 1.0, 0, one, {}, 75);
    ASSERT_NE(step(a, "Delay"), nullptr);
    EXPECT_FLOAT_EQ(param(*step(a, "Delay"), "time"), param(*step(b, "Delay"), "time"));
}

}  // namespace
}  // namespace tovu::recipes
