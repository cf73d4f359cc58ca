// Chop finishing: silence cut, the shout's words and drops, room before the
// drops, and the effects and lanes on the chop tracks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "medley/acap_finish.h"

namespace tovu::medley {
namespace {

daw::Note finish_note(double start, double len) {
    daw::Note n;
    n.start = start;
    n.len = len;
    return n;
}

daw::Project finish_project(std::size_t tracks) {
    daw::Project p = daw::project_new();
    for (std::size_t i = 0; i < tracks; ++i) p.tracks.push_back(daw::track_new("Chops", false, 0, nullptr));
    return p;
}

TEST(AcapFinish, SilenceCut) {
    daw::Project p = finish_project(1);
    daw::Clip clip = daw::clip_new("chops", 10, 20);
    // Note starts count from the clip's start at 10, so these sound at 19, 19.99, 20, 21.5 and 10
    // on the timeline. The two that begin inside 20..22 are removed, and the two that reach into
    // it are shortened.
    clip.notes = {finish_note(9, 3), finish_note(9.99, 1), finish_note(10, 1), finish_note(11.5, 1), finish_note(0, 1)};
    p.tracks[0].clips.push_back(clip);
    daw::Clip early = daw::clip_new("before", 0, 8);
    early.notes = {finish_note(2, 1)};
    p.tracks[0].clips.push_back(early);
    // Range 20..22 on the timeline: beats 10..12 of the clip.
    EXPECT_EQ(cut_silence(p, {{20, 22}}, 5), 2u);
    const auto& notes = p.tracks[0].clips[0].notes;
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_DOUBLE_EQ(notes[0].len, 1);     // from 19 for 3 beats: cut to 1
    EXPECT_DOUBLE_EQ(notes[1].len, 0.02);  // 0.01 before: cut to 0.02
    EXPECT_DOUBLE_EQ(notes[2].start, 0);   // before the range: untouched
    EXPECT_EQ(p.tracks[0].clips[1].notes.size(), 1u);  // before the medley: untouched
    // The early note at beat 2 lies in this range, yet nothing is cut because its clip starts
    // before the limit of 5.
    EXPECT_EQ(cut_silence(p, {{0, 4}}, 5), 0u);
}

TEST(AcapFinish, HypeWordsAndDrops) {
    EXPECT_EQ(hype_word("Clean"), std::make_pair(true, false));
    EXPECT_EQ(hype_word("EXPLICIT"), std::make_pair(true, true));
    EXPECT_EQ(hype_word("yes"), std::make_pair(false, false));
    // The names are matched with their case, unlike the hype words: Drop at 48 is not a drop, so
    // the one at 64 does not count as following another. A drop at beat 0 is left out.
    EXPECT_EQ(drop_beats({{"drop", 0}, {"verse", 16}, {"drop", 32}, {"Drop", 48}, {"drop", 64}}),
              (std::vector<double>{32, 64}));
    EXPECT_EQ(hype_shout_text("Hype MC Clean", 2, 0), "; hype shout: Hype MC Clean before 2 drop(s)");
    EXPECT_EQ(hype_shout_text("Trap Yo Roll", 1, 3),
              "; hype shout: Trap Yo Roll before 1 drop(s) (3 chop notes made room)");
}

TEST(AcapFinish, RoomBeforeTheDrops) {
    daw::Project p = finish_project(2);
    daw::Clip clip = daw::clip_new("chops", 30, 4);
    // With the clip at 30 these sound at 31.97, 32, 29.94 and 30. The first and last fall in the
    // window and go; the note on the drop itself and the one just ahead of the window stay.
    clip.notes = {finish_note(1.97, 0.1), finish_note(2, 0.5), finish_note(-0.06 + 0.0, 0.1), finish_note(0, 0.1)};
    p.tracks[0].clips.push_back(clip);
    p.tracks[1].clips.push_back(clip);
    // Drop at 32, shout of 2 beats: 29.95 <= b < 32.
    EXPECT_EQ(clear_before_drops(p, {0, 7}, {32}, 2), 2u);
    ASSERT_EQ(p.tracks[0].clips[0].notes.size(), 2u);
    EXPECT_DOUBLE_EQ(p.tracks[0].clips[0].notes[0].start, 2);
    EXPECT_EQ(p.tracks[1].clips[0].notes.size(), 4u);
}

TEST(AcapFinish, EffectsAndLanesOnTheChopTracks) {
    daw::Project p = finish_project(4);
    ChopFinishGroup g;
    // These numbers are track indexes. No field names track 2, which is what lets the last two
    // checks prove that other tracks are left alone.
    g.edits = 0;
    g.chops = 1;
    g.layer = 9;  // gone: skipped
    g.cutoff = {{4, 8}, {12, 16}};
    g.echo = {{4, 8}};
    g.acapella_track = 3;
    g.throws = {{20, 24}};
    ChopFinishOptions o;
    o.genre = "house";
    o.tempo = 124;
    finish_medley_chops(p, {g}, {}, o);
    std::vector<std::string> edits_fx;
    for (const daw::FxSlot& f : p.tracks[0].effects) edits_fx.push_back(f.name);
    // The whole list is compared, so order matters and an extra effect fails too: the echo must
    // add nothing to the edits track.
    EXPECT_EQ(edits_fx, (std::vector<std::string>{"Vox Filter", "Vox Reverb"}));
    const auto has_lane = [](const daw::Track& t, const char* name) {
        return std::any_of(t.auto_lanes.begin(), t.auto_lanes.end(), [&](const daw::AutoLane& l) { return l.param == name; });
    };
    EXPECT_TRUE(has_lane(p.tracks[0], "cutoff"));
    EXPECT_TRUE(has_lane(p.tracks[1], "cutoff"));
    EXPECT_FALSE(p.tracks[1].effects.empty());  // the echo's delay
    // The acapella track has only throws set, so its effects come from those.
    EXPECT_FALSE(p.tracks[3].effects.empty());
    EXPECT_TRUE(p.tracks[2].effects.empty());
    EXPECT_TRUE(p.tracks[2].auto_lanes.empty());
}

}  // namespace
}  // namespace tovu::medley
