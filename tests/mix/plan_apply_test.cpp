// Applying single suggestions of a mix plan to a project.
#include <gtest/gtest.h>

#include <cmath>

#include "mix/plan_apply.h"

namespace tovu::mix {
namespace {

// Looks parameters up by name, so the tests do not depend on their order in the slot.
float apply_param(const daw::FxSlot& s, std::string_view name) { return daw::param_value_by_name(s.params, name); }

// The master effects are emptied so that tests can count from zero what a move adds to the bus.
daw::Project two_tracks() {
    daw::Project p = daw::project_new();
    p.master_effects.clear();
    p.tracks.push_back(daw::track_new("A", false, 0, nullptr));
    p.tracks.push_back(daw::track_new("B", false, 0, nullptr));
    return p;
}

TEST(ApplyMixMove, EqMovesEachBandByDecibels) {
    daw::Project p = two_tracks();
    ASSERT_TRUE(apply_mix_move(p, {"eq", {3, 0, -3}, "", 0}, 48000));
    ASSERT_EQ(p.tracks[0].effects.size(), 1u);
    const daw::FxSlot& eq = p.tracks[0].effects[0];
    EXPECT_EQ(eq.name, "EQ");
    // The 0..1 control spans 24 dB around a flat 0.5, so +3 dB gives 0.5 + 3 / 24 = 0.625 and -3
    // dB gives 0.375.
    EXPECT_FLOAT_EQ(apply_param(eq, "low"), 0.625f);
    EXPECT_FLOAT_EQ(apply_param(eq, "mid"), 0.5f);
    EXPECT_FLOAT_EQ(apply_param(eq, "high"), 0.375f);
    // The same EQ again, held to 0..1.
    ASSERT_TRUE(apply_mix_move(p, {"eq", {48, 0, 0}, "", 0}, 48000));
    EXPECT_EQ(p.tracks[0].effects.size(), 1u);
    // 0.625 + 48 / 24 would be 2.625, hence the hold at 1. The slot is looked up again instead of
    // read through `eq`, a reference that would dangle if a move had made the vector grow.
    EXPECT_FLOAT_EQ(apply_param(p.tracks[0].effects[0], "low"), 1.0f);
    // An eq move needs three values, one a band; two are refused.
    EXPECT_FALSE(apply_mix_move(p, {"eq", {3, 0}, "", 0}, 48000));
}

TEST(ApplyMixMove, CompressorDefaultsAndTiming) {
    daw::Project p = two_tracks();
    ASSERT_TRUE(apply_mix_move(p, {"comp", {-18, 4}, "", 1}, 48000));
    const daw::FxSlot& c = p.tracks[1].effects.at(0);
    EXPECT_EQ(c.name, "Compressor");
    // -18 dB on a scale of -60..0 is 42 / 60 = 0.7. The ratio runs from 1 to 20, so 4 becomes 3 /
    // 19.
    EXPECT_FLOAT_EQ(apply_param(c, "threshold"), 0.7f);
    EXPECT_NEAR(apply_param(c, "ratio"), 3.0 / 19, 1e-6);
    // A move with threshold and ratio alone still gets timing: 0.08 attack and 0.18 release.
    // Values three and four replace these.
    EXPECT_FLOAT_EQ(apply_param(c, "attack"), 0.08f);
    EXPECT_FLOAT_EQ(apply_param(c, "release"), 0.18f);
    ASSERT_TRUE(apply_mix_move(p, {"comp", {-18, 4, 0.3f, NAN}, "", 1}, 48000));
    EXPECT_FLOAT_EQ(apply_param(p.tracks[1].effects[0], "attack"), 0.3f);
    EXPECT_FLOAT_EQ(apply_param(p.tracks[1].effects[0], "release"), 0.18f);  // NaN ignored
    EXPECT_FALSE(apply_mix_move(p, {"comp", {-18}, "", 1}, 48000));
}

// Out-of-range amounts are held to the fader's top of 1.5 and to full left at -1. An empty value
// list, a track index outside the project or an unknown kind is refused with false.
TEST(ApplyMixMove, FadersPansAndMissingTracks) {
    daw::Project p = two_tracks();
    EXPECT_TRUE(apply_mix_move(p, {"gain", {2.0f}, "", 0}, 48000));
    EXPECT_EQ(p.tracks[0].level, 1.5f);
    EXPECT_TRUE(apply_mix_move(p, {"pan", {-3}, "", 1}, 48000));
    EXPECT_EQ(p.tracks[1].pan, -1.0f);
    EXPECT_FALSE(apply_mix_move(p, {"gain", {}, "", 0}, 48000));
    EXPECT_FALSE(apply_mix_move(p, {"gain", {1}, "", 5}, 48000));
    EXPECT_FALSE(apply_mix_move(p, {"dance", {1}, "", 0}, 48000));
    EXPECT_FALSE(apply_mix_move(p, {"width", {}, "", 0}, 48000));  // no build-ups
    EXPECT_FALSE(apply_mix_move(p, {"gain", {1}, "", -1}, 48000));
}

TEST(ApplyMixMove, MasterLevelLimiterAndBus) {
    daw::Project p = two_tracks();
    // Switched off first, so that the check below proves the move itself turns the limiter on.
    p.limiter = false;
    EXPECT_TRUE(apply_mix_move(p, {"master", {3}, "", -1}, 48000));
    EXPECT_EQ(p.master_level, 2.0f);
    EXPECT_TRUE(p.limiter);
    // A single value changes the level and leaves the bus without an effect; the longer form below
    // adds one.
    EXPECT_TRUE(p.master_effects.empty());
    EXPECT_TRUE(apply_mix_move(p, {"master", {0.8f, 6, -1, 0.5f}, "", -1}, 48000));
    ASSERT_EQ(p.master_effects.size(), 1u);
    EXPECT_EQ(p.master_effects[0].name, "Tovu Master");
    // A push of 6 lands at 6 / 24 = 0.25 on the 0..1 control.
    EXPECT_FLOAT_EQ(apply_param(p.master_effects[0], "push"), 0.25f);
    EXPECT_FALSE(apply_mix_move(p, {"master", {}, "", -1}, 48000));
    EXPECT_FALSE(apply_mix_move(p, {"space", {0.1f, 0.2f, 0.3f}, "", -1}, 48000));
    // True although the bus holds just the Tovu Master slot: four values are enough, even with no
    // reverb, delay or compressor there to change.
    EXPECT_TRUE(apply_mix_move(p, {"space", {0.1f, 0.2f, 0.3f, 0.4f}, "", -1}, 48000));
    // A track space move needs its thirteen values, and caps sends from any index.
    EXPECT_FALSE(apply_mix_move(p, {"space", std::vector<float>(12, 0.5f), "", 0}, 48000));
    // Track 9 does not exist, yet the result is true, unlike for a gain move on a missing track.
    EXPECT_TRUE(apply_mix_move(p, {"space", std::vector<float>(13, 0.0f), "", 9}, 48000));
}

// The track is called "A", so applying does not depend on a riser-like name; that choice is made
// in plan_width_moves. What is needed here is a build section and an existing track.
TEST(ApplyMixMove, WidthLaneOnARiserInASongWithBuilds) {
    daw::Project p = two_tracks();
    p.meta.emplace_back("sections", "16:32:build");
    EXPECT_TRUE(apply_mix_move(p, {"width", {}, "", 0}, 48000));
    EXPECT_FALSE(p.tracks[0].auto_lanes.empty());
    EXPECT_FALSE(apply_mix_move(p, {"width", {}, "", 4}, 48000));
}

}  // namespace
}  // namespace tovu::mix
