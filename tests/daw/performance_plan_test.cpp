/*
 * Checks how an arrangement is cut into scenes for live playing. performance_boundaries turns the
 * clips and a mode number into cut positions in beats; plan_performance uses such cuts to fill
 * each track's session with slices, name the scenes and build the slot grid, whose rows are scenes
 * and whose columns hold indices into a track's session. The helpers at the top build small
 * projects, and the tests change the project in place and then inspect it. A bar is four beats
 * throughout.
 */
#include "daw/perf/performance_plan.h"

#include <gtest/gtest.h>

#include <limits>

namespace tovu::daw {
namespace {

Clip plan_clip(double start, double len, std::vector<Note> notes = {}) {
    Clip c = clip_new("c", start, len);
    c.notes = std::move(notes);
    return c;
}

Note plan_note(double start, double len, std::uint8_t key = 60) {
    Note n;
    n.start = start;
    n.len = len;
    n.key = key;
    return n;
}

// The source is eight silent samples, enough since only the plan is examined. Gain and pitch are
// set to distinctive values so that a slice that failed to copy them would show. A warp of 0
// leaves the clip tied to the project's tempo.
Clip audio_clip(double start, double len, float warp = 0.0f, double offset_s = 0.0) {
    Clip c = clip_new("a", start, len);
    AudioClipContent content;
    content.source = std::make_shared<AudioSource>("drum loop", "/music/drum loop.wav", 48000u, std::vector<float>(8, 0.0f));
    content.warp = warp;
    content.offset_s = offset_s;
    content.gain = 0.7f;
    content.pitch = 2.0f;
    c.audio = std::move(content);
    return c;
}

// Takes the lists by value so that the clips can be moved into the tracks. The position in the
// outer list becomes the track index.
Project plan_project(std::vector<std::vector<Clip>> tracks) {
    Project p;
    for (auto& clips : tracks) {
        Track t = track_new("t", false, 0, nullptr);
        t.clips = std::move(clips);
        p.tracks.push_back(std::move(t));
    }
    return p;
}

// One row of the table. Mode 1 cuts at each bar, 2 at each fourth bar, 3 at the "sections" entry,
// and other numbers at the clip edges.
struct CutCase {
    const char* what;
    std::vector<Clip> clips;
    std::string sections;  // "" = no entry
    std::uint8_t mode;
    std::vector<double> cuts;
};

TEST(PerformancePlan, Boundaries) {
    // The end is rounded up to a whole beat, so 6.2 gives 7, and it is a cut even when the last
    // piece is short. A clip starting just after a cut adds none: 17 disappears beside 16. Among
    // the sections, the fill at 40 gets no cut although 16 is far away, and a blank before a start
    // number discards that section. A start must lie at least two bars after the cut before it: 8
    // is kept after 0, but 12 is not kept after 8.
    const CutCase cases[] = {
        {"every bar", {plan_clip(0, 16)}, "", 1, {0, 4, 8, 12, 16}},
        {"every bar, short last", {plan_clip(0, 17)}, "", 1, {0, 4, 8, 12, 16, 17}},
        {"every four bars", {plan_clip(0, 40)}, "", 2, {0, 16, 32, 40}},
        {"end rounded up", {plan_clip(0, 6.2)}, "", 1, {0, 4, 7}},
        {"clip edges", {plan_clip(0, 16), plan_clip(17, 15)}, "", 0, {0, 16, 32}},
        {"any other mode uses the edges", {plan_clip(0, 8), plan_clip(9.9, 10.1)}, "", 200, {0, 8, 20}},
        {"sections", {plan_clip(0, 64)}, "0:16:intro;16:40:verse;40:48:fill;48:64:chorus", 3, {0, 16, 48, 64}},
        {"sections, a blank before the start", {plan_clip(0, 64)}, "0:16:intro; 16:40:verse;48:64:chorus", 3,
         {0, 48, 64}},
        {"sections need three pieces", {plan_clip(0, 64)}, "16:40;32:40:a:b;30:40:x", 3, {0, 32, 64}},
        {"sections closer than two bars", {plan_clip(0, 64)}, "8:16:a;12:20:b;28:40:c", 3, {0, 8, 28, 64}},
        {"no sections entry", {plan_clip(0, 64)}, "", 3, {0, 64}},
        {"end capped", {plan_clip(0, 10000)}, "", 2, {}},
        {"not-a-number ends are ignored", {plan_clip(0, 8), plan_clip(std::numeric_limits<double>::quiet_NaN(), 4)},
         "", 1, {0, 4, 8}},
        {"no clips", {}, "", 1, {}},
        {"nothing after beat 0", {plan_clip(-8, 8)}, "", 0, {}},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.what);
        Project p = plan_project({c.clips});
        if (!c.sections.empty()) p.meta.push_back({"sections", c.sections});
        std::vector<double> got = performance_boundaries(p, c.mode);
        if (std::string_view(c.what) == "end capped") {
            // The cap is 4096 beats. Steps of 16 give 256 segments and therefore 257 cuts, too
            // many to list in the table.
            ASSERT_EQ(got.size(), 257u);
            EXPECT_EQ(got.back(), 4096.0);
            continue;
        }
        EXPECT_EQ(got, c.cuts);
    }
}

TEST(PerformancePlan, NotesAreSlicedPerSegment) {
    // One clip of 16 beats starting at beat 2: notes at absolute 2..5
    // (crosses the cut at 4), 7.98..7.99 (too short at a segment end), and one
    // placed past the clip's length.
    Project p = plan_project({{plan_clip(2, 14, {plan_note(0, 3, 60), plan_note(5.98, 0.01, 62), plan_note(15, 1, 64)})}, {}});
    // Mode 1 cuts 0..16 into four bars. The scenes are named for all four, even though only the
    // first two have something to play.
    plan_performance(p, 1);
    ASSERT_EQ(p.scenes, (std::vector<std::string>{"Scene 1", "Scene 2", "Scene 3", "Scene 4"}));
    const auto& session = p.tracks[0].session;
    ASSERT_EQ(session.size(), 2u);  // segments 0..4 and 4..8 play something
    EXPECT_EQ(session[0].name, "Slice");
    EXPECT_DOUBLE_EQ(session[0].start, 0.0);
    EXPECT_DOUBLE_EQ(session[0].len, 4.0);
    ASSERT_EQ(session[0].notes.size(), 1u);
    // Note starts are counted from the segment, not the song. The note at 2..5 becomes 2 beats
    // from 2 in the first slice and 1 beat from 0 in the second.
    EXPECT_DOUBLE_EQ(session[0].notes[0].start, 2.0);
    EXPECT_DOUBLE_EQ(session[0].notes[0].len, 2.0);  // cut at the segment end
    ASSERT_EQ(session[1].notes.size(), 2u);
    EXPECT_DOUBLE_EQ(session[1].notes[0].start, 0.0);
    EXPECT_DOUBLE_EQ(session[1].notes[0].len, 1.0);
    // Beat 7.98 lies 3.98 into the segment that starts at 4. Its 0.01 beats are raised to 0.03,
    // although that runs slightly past the segment's end.
    EXPECT_NEAR(session[1].notes[1].start, 3.98, 1e-9);
    EXPECT_NEAR(session[1].notes[1].len, 0.03, 1e-9);  // lengthened
    EXPECT_EQ(session[1].notes[1].key, 62);
    for (const Clip& c : session)
        for (const Note& n : c.notes) EXPECT_NE(n.key, 64);
    // The grid: rows per scene, the empty second track has no column of its own.
    EXPECT_EQ(p.slots, (std::vector<std::vector<std::int32_t>>{{0}, {1}}));
    // The arrangement is untouched.
    EXPECT_EQ(p.tracks[0].clips.size(), 1u);
    EXPECT_EQ(p.tracks[0].clips[0].notes.size(), 3u);
}

TEST(PerformancePlan, AudioClipsWinAndCarryTheirOffset) {
    Project p = plan_project({{plan_clip(0, 16, {plan_note(0, 16)}), audio_clip(4.005, 11.9, 0.0f, 0.5)},
                              {audio_clip(0, 16, 90.0f)}});
    p.tempo_bpm = 120.0;
    // Mode 1 ignores this entry: the result has four scenes, one per bar, where the sections would
    // give two.
    p.meta.push_back({"sections", "0:8:a;8:16:b"});
    plan_performance(p, 1);
    ASSERT_EQ(p.scenes.size(), 4u);
    const auto& t0 = p.tracks[0].session;
    ASSERT_EQ(t0.size(), 4u);
    EXPECT_FALSE(t0[0].is_audio());  // the audio clip starts after this segment
    ASSERT_TRUE(t0[1].is_audio());   // 0.005 after the segment start still covers it
    EXPECT_EQ(t0[1].name, "drum loop");
    EXPECT_TRUE(t0[1].notes.empty());
    // The segment starts 0.005 beats before the clip. The offset stays at 0.5 and is not moved
    // back by that difference.
    EXPECT_DOUBLE_EQ(t0[1].audio->offset_s, 0.5);
    // The segment at 8 begins 3.995 beats into the clip, which at 120 beats per minute is 1.9975 s
    // on top of the clip's own 0.5 s.
    EXPECT_DOUBLE_EQ(t0[2].audio->offset_s, 0.5 + 3.995 * 60.0 / 120.0);
    EXPECT_FLOAT_EQ(t0[2].audio->gain, 0.7f);
    EXPECT_FLOAT_EQ(t0[2].audio->pitch, 2.0f);
    const auto& t1 = p.tracks[1].session;
    ASSERT_EQ(t1.size(), 4u);
    // Twelve beats at the clip's 90 beats per minute are 8 s of source. The project's tempo would
    // give 6 s and start the slice in the wrong place.
    EXPECT_DOUBLE_EQ(t1[3].audio->offset_s, 12.0 * 60.0 / 90.0);  // warped: its own tempo
    EXPECT_DOUBLE_EQ(t1[3].len, 4.0);
    EXPECT_FLOAT_EQ(t1[3].audio->warp, 90.0f);
    EXPECT_EQ(p.slots[3], (std::vector<std::int32_t>{3, 3}));
}

TEST(PerformancePlan, ReplacesTheSessionOrLeavesItWithoutASong) {
    // A track without clips gives no cuts, so the call must return before it clears anything the
    // user has set up in the session.
    Project empty = plan_project({{}});
    empty.tracks[0].session.push_back(plan_clip(0, 4));
    empty.scenes = {"Mine"};
    empty.slots = {{0}};
    plan_performance(empty, 0);
    EXPECT_EQ(empty.scenes, std::vector<std::string>{"Mine"});
    EXPECT_EQ(empty.tracks[0].session.size(), 1u);

    Project p = plan_project({{plan_clip(0, 8, {plan_note(0, 1)})}});
    p.tracks[0].session.push_back(plan_clip(0, 4));
    p.scenes = {"Old 1", "Old 2", "Old 3"};
    p.slots = {{0}, {0}, {0}};
    // Eight beats are shorter than the 16-beat step of mode 2, so there is a single scene. The old
    // clip, scene names and rows must go together, or rows would point at session clips that no
    // longer exist.
    plan_performance(p, 2);
    EXPECT_EQ(p.scenes, std::vector<std::string>{"Scene 1"});
    ASSERT_EQ(p.tracks[0].session.size(), 1u);
    EXPECT_EQ(p.tracks[0].session[0].name, "Slice");
    EXPECT_EQ(p.slots, (std::vector<std::vector<std::int32_t>>{{0}}));
}

TEST(PerformancePlan, GridStopsAtItsLimits) {
    // Tracks from index 256 on get session clips but no grid column.
    std::vector<std::vector<Clip>> tracks(258);
    // Each track gets a note in its only bar, so an absent column comes from the limit and not
    // from an empty slice.
    for (auto& clips : tracks) clips.push_back(plan_clip(0, 4, {plan_note(0, 1)}));
    Project wide = plan_project(std::move(tracks));
    plan_performance(wide, 1);
    ASSERT_EQ(wide.slots.size(), 1u);
    EXPECT_EQ(wide.slots[0].size(), 256u);
    EXPECT_EQ(wide.tracks[257].session.size(), 1u);

    // The longest song: 1024 bars, every one a scene with its grid row.
    Project longest = plan_project({{plan_clip(0, 1e6, {plan_note(0, 1e6)})}});
    // The length of 1e6 beats is capped at 4096, which makes 4096 / 4 = 1024 segments. The single
    // long note plays in each of them, so scene, row and session index run in step up to 1023.
    plan_performance(longest, 1);
    ASSERT_EQ(longest.scenes.size(), 1024u);
    EXPECT_EQ(longest.scenes.back(), "Scene 1024");
    EXPECT_EQ(longest.slots.size(), 1024u);
    EXPECT_EQ(longest.slots[1023], std::vector<std::int32_t>{1023});
}

}  // namespace
}  // namespace tovu::daw
