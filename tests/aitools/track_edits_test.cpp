/*
 * Builds small projects and tracks by hand, lets the edit functions change them in place, and
 * checks both the changed data and the returned report or count. The skin cases start from one
 * shared project whose clips and lane points lie inside and outside the edited range, so an edit
 * that reaches too far shows up. The last case checks what a genre context makes of odd tempos and
 * keys.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "aitools/genre_context.h"
#include "aitools/growl_apply.h"
#include "aitools/plan_edits.h"
#include "fake_instrument.h"

using namespace tovu;
using namespace tovu::aitools;
using aitools_test::fake;

namespace {

// Each note carries a lyric, so a test can tell a rewritten note from one left as it was.
daw::Clip looped_clip(double start, double len, double loop, std::vector<double> starts) {
    daw::Clip c;
    c.start = start;
    c.len = len;
    c.loop_len = loop;
    for (double s : starts) {
        daw::Note n;
        n.start = s;
        n.len = 0.5;
        n.key = 36;
        n.lyric = "la";
        c.notes.push_back(n);
    }
    return c;
}

daw::Project skin_project() {
    daw::Project p;
    daw::Track t;
    t.name = "Growl";
    t.instrument = fake("Zarad", {{"cut", 0.5f}, {"drv", 0.3f}, {"amp d", 0.4f}});
    t.clips.push_back(looped_clip(0, 8, 2, {0, 3}));    // the note at 3 lies past the loop
    t.clips.push_back(looped_clip(16, 8, 4, {0, 9}));   // outside the range, a note past its end
    // Of these points only beat 2 lies in the 0 to 8 range the tests edit.
    t.auto_lanes.push_back({"cut", {{-4, 0.2f}, {2, 0.9f}, {40, 0.1f}}});
    p.tracks.push_back(std::move(t));
    return p;
}

}  // namespace

TEST(GrowlApply, RewritesOnlyTheSkinnedClips) {
    daw::Project p = skin_project();
    // A copy, since the call edits the project in place.
    const daw::Clip outside = p.tracks[0].clips[1];
    const std::string report = apply_growl_skin(p, 0, 0, 8, "riddim", 0.7f, 0.5f, 3);
    EXPECT_FALSE(report.empty());
    EXPECT_NE(report, kSkinNoCutoff);
    EXPECT_NE(report, kSkinNoNotes);
    const daw::Clip& skinned = p.tracks[0].clips[0];
    EXPECT_EQ(skinned.loop_len, 0);
    ASSERT_FALSE(skinned.notes.empty());
    for (const daw::Note& n : skinned.notes) {
        // Notes may fill all 8 beats of the clip, not just its former loop of 2, which is gone.
        EXPECT_TRUE(n.start >= 0 && n.start < 8);
        EXPECT_GE(n.len, 0.01);
        EXPECT_TRUE(n.lyric.empty());
    }
    EXPECT_TRUE(std::is_sorted(skinned.notes.begin(), skinned.notes.end(),
                               [](const daw::Note& a, const daw::Note& b) { return a.start < b.start; }));
    // The clip outside the range keeps its loop and its unplaced note.
    EXPECT_EQ(p.tracks[0].clips[1].notes, outside.notes);
    EXPECT_EQ(p.tracks[0].clips[1].loop_len, outside.loop_len);
    // Points of the cut lane outside the range stay; the lane stays sorted.
    const daw::AutoLane& cut = p.tracks[0].auto_lanes[0];
    EXPECT_EQ(cut.points.front().beat, -4);
    EXPECT_EQ(cut.points.back().beat, 40);
    // A new point may land on beat 2; only the old pair of beat and value must be gone.
    for (const auto& pt : cut.points) EXPECT_FALSE(pt.beat == 2 && pt.value == 0.9f);
    EXPECT_TRUE(std::is_sorted(cut.points.begin(), cut.points.end(),
                               [](const daw::AutoPoint& a, const daw::AutoPoint& b) { return a.beat < b.beat; }));
    // Lanes go only to parameters the instrument has.
    for (const auto& l : p.tracks[0].auto_lanes)
        EXPECT_TRUE(l.param == "cut" || l.param == "drv" || l.param == "amp d") << l.param;
}

TEST(GrowlApply, Refusals) {
    daw::Project p = skin_project();
    // The only track has index 0, so 1 names none.
    EXPECT_EQ(apply_growl_skin(p, 1, 0, 8, "", 0.5f, 0.5f, 1), "");
    // The clips cover 0 to 8 and 16 to 24, so nothing overlaps 100 to 108.
    EXPECT_EQ(apply_growl_skin(p, 0, 100, 108, "", 0.5f, 0.5f, 1), kSkinNoNotes);
    p.tracks[0].instrument = fake("Synth", {{"cutoff", 0.5f}});
    EXPECT_EQ(apply_growl_skin(p, 0, 0, 8, "", 0.5f, 0.5f, 1), kSkinNoCutoff);
    // The refused call has left the clip's loop in place.
    EXPECT_EQ(p.tracks[0].clips[0].loop_len, 2);
    p.tracks[0].instrument.reset();
    EXPECT_EQ(apply_growl_skin(p, 0, 0, 8, "", 0.5f, 0.5f, 1), kSkinNoCutoff);
}

TEST(PlanEdits, EditsAndBypasses) {
    daw::Track bare;
    recipes::PartMixPlan plan;
    // AtMost only lowers: a value of 0.5 stays under a limit of 0.9.
    plan.instrument_edits = {{"cutoff", 0.2f, daw::ParamEdit::Set}, {"res", 0.9f, daw::ParamEdit::AtMost},
                             {"missing", 0.5f, daw::ParamEdit::Set}};
    plan.bypass = {"Chorus"};
    EXPECT_EQ(apply_plan_edits(bare, plan), 0u);

    daw::Track t;
    t.instrument = fake("S", {{"cutoff", 0.6f}, {"res", 0.5f}});
    for (const char* name : {"Chorus", "chorus", "Chorus", "Delay"}) {
        daw::FxSlot s;
        s.name = name;
        t.effects.push_back(std::move(s));
    }
    // cutoff moves, res is already below 0.9, two slots named exactly "Chorus".
    EXPECT_EQ(apply_plan_edits(t, plan), 3u);
    EXPECT_TRUE(t.effects[0].bypass && t.effects[2].bypass);
    EXPECT_FALSE(t.effects[1].bypass || t.effects[3].bypass);
    // Only real changes count: cutoff is already at 0.2 and both slots are bypassed, so a second
    // run finds nothing.
    EXPECT_EQ(apply_plan_edits(t, plan), 0u);
}

TEST(GenreContextTest, TempoKeyAndPump) {
    // Keys wrap into 0 to 11: 14 becomes 2, and -1 below becomes 11.
    const GenreContext house = genre_context("house", 124, 14, 9);
    EXPECT_EQ(house.tempo, 124);
    EXPECT_EQ(house.key, 2);
    EXPECT_EQ(house.seed, 9u);
    EXPECT_GT(house.pump, 0.0f);
    EXPECT_LE(house.pump, 1.0f);
    // A tempo of 20 is replaced by 120, not raised to some nearest limit.
    EXPECT_EQ(genre_context("x", 20, -1, 0).tempo, 120);
    EXPECT_EQ(genre_context("x", std::nan(""), -1, 0).key, 11);
    EXPECT_EQ(genre_context("polka", 100, 0, 0).pump, 0.0f);
}
