/*
 * Checks how a feel plan is written into tracks: note velocities and lengths change by part class,
 * and level and filter lanes are added that follow the sections. Each test builds tracks, sections
 * and feels, calls render_feel_plan, which edits the tracks in place, and then reads them back.
 * The returned lines report what was done and are empty when nothing changed. Most expected
 * velocities are written as the class formula, so a changed constant shows up here.
 */
#include "feel/feel_render.h"

#include <gtest/gtest.h>

#include "feel_fixtures.h"

namespace tovu::feel {
namespace {

using testing::note_at;
using testing::ParamOnlyInstrument;
using testing::track_with;
using testing::tracks_of;

// The short parameter names map to other field names: dyn sets arousal and push sets vocal. The
// defaults are middling, so a test names only the values it is about.
assist::SectionFeel feel_of(float dyn, float art = 0.5f, float push = 0.5f, float room = 0.5f, float val = 0) {
    assist::SectionFeel f;
    f.valence = val;
    f.arousal = dyn;
    f.articulation = art;
    f.vocal = push;
    f.lead_room = room;
    return f;
}

assist::EmotionArc arc_of(std::vector<assist::SectionFeel> feels) {
    assist::EmotionArc a;
    a.feels = std::move(feels);
    return a;
}

// Three sections of 16 beats each. Many tests pass fewer feels than sections, which relies on the
// plan being allowed to be shorter than the song.
const std::vector<SectionSpan> kThree = {{"intro", 0, 16}, {"verse", 16, 32}, {"chorus", 32, 48}};

TEST(FeelRender, NothingHappensWithoutSectionsPlanOrAmount) {
    // NaN is in the list because it fails every ordered comparison, so a plain test for amount <=
    // 0 would let it through into the velocities.
    for (float amount : {0.0f, -1.0f, NAN}) {
        std::vector<daw::Track> tracks = tracks_of(track_with("Synth", {note_at(0, 1)}));
        EXPECT_TRUE(render_feel_plan(tracks, {0}, kThree, arc_of({feel_of(1)}), amount).empty());
        EXPECT_FLOAT_EQ(tracks[0].clips[0].notes[0].vel, 0.8f);
        EXPECT_TRUE(tracks[0].auto_lanes.empty());
    }
    std::vector<daw::Track> tracks = tracks_of(track_with("Synth", {note_at(0, 1)}));
    EXPECT_TRUE(render_feel_plan(tracks, {0}, {}, arc_of({feel_of(1)}), 1).empty());
    EXPECT_TRUE(render_feel_plan(tracks, {0}, kThree, arc_of({}), 1).empty());
    // Track numbers past the end of the list are skipped; only track 0 exists here.
    EXPECT_TRUE(render_feel_plan(tracks, {3, 9}, kThree, arc_of({feel_of(1)}), 1).empty());
    EXPECT_TRUE(tracks[0].auto_lanes.empty());
}

TEST(FeelRender, AmountAboveOneActsAsOne) {
    std::vector<daw::Track> a = tracks_of(track_with("Bass", {note_at(0, 1, 40, 0.5f)}));
    std::vector<daw::Track> b = tracks_of(track_with("Bass", {note_at(0, 1, 40, 0.5f)}));
    render_feel_plan(a, {0}, kThree, arc_of({feel_of(0.9f)}), 1);
    render_feel_plan(b, {0}, kThree, arc_of({feel_of(0.9f)}), 2);
    // Both the notes and the added lanes must match, since the amount reaches both.
    EXPECT_EQ(a[0].clips[0].notes, b[0].clips[0].notes);
    EXPECT_EQ(a[0].auto_lanes, b[0].auto_lanes);
}

TEST(FeelRender, SectionValuesAreReachedOverTheFirstBeat) {
    // Bass factor (0.45 D + 0.65) / 0.875; section 1 D = 0, section 2 D = 1.
    const auto vel_at = [](double pos) {
        std::vector<daw::Track> t = tracks_of(track_with("Bass", {note_at(pos, 0.5, 40, 0.5f)}));
        // At beat 32 the velocity still belongs to the section before: 0.65 / 0.875 * 0.5, about
        // 0.371. Half a beat later D is 0.5 and the factor is 1, giving 0.5; at beat 33 D is 1,
        // giving about 0.629.
        render_feel_plan(t, {0}, kThree, arc_of({feel_of(0.5f), feel_of(0.0f), feel_of(1.0f)}), 1);
        return t[0].clips[0].notes[0].vel;
    };
    const auto bass = [](float d) { return (0.45f * d + 0.65f) / 0.875f * 0.5f; };
    EXPECT_NEAR(vel_at(32), bass(0.0f), 1e-6);
    EXPECT_NEAR(vel_at(32.5), bass(0.5f), 1e-6);
    EXPECT_NEAR(vel_at(33), bass(1.0f), 1e-6);
    // Before the first section: the first feel; past the plan: the last one.
    std::vector<daw::Track> t = tracks_of(track_with("Bass", {note_at(60, 0.5, 40, 0.5f)}, 64, -4));
    render_feel_plan(t, {0}, kThree, arc_of({feel_of(0.0f)}), 1);
    EXPECT_NEAR(t[0].clips[0].notes[0].vel, bass(0.0f), 1e-6);
}

TEST(FeelRender, GhostDrumsAreScaledTwice) {
    std::vector<daw::Track> t = tracks_of(
        track_with("Drums", {note_at(1, 0.25, 38, 0.3f), note_at(2, 0.25, 38, 0.4f)}));
    render_feel_plan(t, {0}, kThree, arc_of({feel_of(0.5f)}), 1);
    // At a dynamic of 0.5 this is 0.875 / 0.875 = 1, the neutral point of the drum formula.
    const float u = (0.55f * 0.5f + 0.6f) / 0.875f;
    EXPECT_NEAR(t[0].clips[0].notes[0].vel, u * (0.6f * 0.5f + 0.7f) * 0.3f, 1e-6);
    EXPECT_NEAR(t[0].clips[0].notes[1].vel, u * 0.4f, 1e-6);
}

TEST(FeelRender, PadsUnderTheLeadAreSoftened) {
    std::vector<daw::Track> t = tracks_of(track_with("Warm Pad", {note_at(0, 4, 60, 0.5f), note_at(8, 4, 60, 0.5f)}),
                              track_with("Synth", {note_at(1, 1, 72, 0.5f)}));
    // Lead room is at its full 1.0. The lead sounds from beat 1 to 2, inside the first pad note,
    // which drops to 0.7 of its level: 0.5 becomes 0.35. The pad note at beat 8 has no lead over
    // it and keeps 0.5.
    render_feel_plan(t, {0, 1}, kThree, arc_of({feel_of(0.5f, 0.5f, 0.5f, 1.0f)}), 1);
    const float pad = (0.3f * 0.5f + 0.75f) / 0.9f;
    EXPECT_NEAR(t[0].clips[0].notes[0].vel, pad * 0.7f * 0.5f, 1e-6);
    EXPECT_NEAR(t[0].clips[0].notes[1].vel, pad * 0.5f, 1e-6);
}

TEST(FeelRender, ChordLengthsGrowToTheNextNoteOrShrink) {
    struct Case {
        float articulation;
        double want;
    };
    // Articulation 0 is the smooth end and lengthens the 1-beat chords to 1.25, which still fits
    // before the next chord at beat 2. Articulation 1 is the short end and cuts them to 0.7.
    for (const Case& c : {Case{0.0f, 1.25}, Case{1.0f, 0.7}}) {
        std::vector<daw::Track> t = tracks_of(
            track_with("Keys", {note_at(0, 1, 60), note_at(0, 1, 64), note_at(0, 1, 67), note_at(2, 1, 60),
                                note_at(2, 1, 64), note_at(2, 1, 67)}));
        render_feel_plan(t, {0}, kThree, arc_of({feel_of(0.0f, c.articulation)}), 1);
        EXPECT_NEAR(t[0].clips[0].notes[0].len, c.want, 1e-9) << c.articulation;
    }
    // Growth stops at the next start; lengths never fall below 0.06.
    std::vector<daw::Track> t = tracks_of(track_with("Keys", {note_at(0, 0.05, 60), note_at(0, 0.05, 64), note_at(0.1, 1, 60),
                                                  note_at(0.1, 1, 64)}));
    // The shortened length would be 0.05 * 0.7 = 0.035, so the floor of 0.06 applies.
    render_feel_plan(t, {0}, kThree, arc_of({feel_of(0.0f, 1.0f)}), 1);
    EXPECT_DOUBLE_EQ(t[0].clips[0].notes[0].len, 0.06);
}

TEST(FeelRender, RidesFollowTheSectionsAndRespectExistingLanes) {
    std::vector<daw::Track> t = tracks_of(track_with("Synth", {note_at(0, 1)}), track_with("Drums", {note_at(0, 1, 36)}));
    // Only the cutoff parameter earns a lane of its own beside the level lane; gain gets none.
    t[0].instrument = std::make_unique<ParamOnlyInstrument>(daw::ParamViews{{"gain", 0.5f}, {"cutoff", 0.5f}});
    t[1].instrument = std::make_unique<ParamOnlyInstrument>(daw::ParamViews{{"cutoff", 0.5f}});
    // A level lane that is already there counts as the user's own and must survive the rendering.
    t[1].auto_lanes.push_back({"vol", {{0, 0.3f}}});
    const auto lines =
        render_feel_plan(t, {0, 1}, kThree, arc_of({feel_of(0.5f), feel_of(1.0f, 0.5f, 0.5f, 0.5f, 1.0f)}), 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "2 notes played with the feel (1 drums, 0 bass, 0 pads, 0 chords, 1 lead, 0 voice parts)");
    ASSERT_EQ(t[0].auto_lanes.size(), 2u);
    const daw::AutoLane& vol = t[0].auto_lanes[0];
    EXPECT_EQ(vol.param, "vol");
    ASSERT_EQ(vol.points.size(), 4u);  // sections 0 and 1; the third is past the plan
    // Each planned section has a point near its start and one just before its end. The first
    // section holds from 0 to 15.99, and the next value is reached at 16.5, so the change is a
    // short ramp rather than a step.
    EXPECT_DOUBLE_EQ(vol.points[0].beat, 0);
    EXPECT_DOUBLE_EQ(vol.points[1].beat, 15.99);
    EXPECT_DOUBLE_EQ(vol.points[2].beat, 16.5);
    EXPECT_NEAR(vol.points[0].value, 0.8f, 1e-6);
    // The louder section is raised by 1.5 dB over the base of 0.8, which gives about 0.951.
    EXPECT_NEAR(vol.points[2].value, std::pow(10.0, 1.5 / 20.0) * 0.8, 1e-5);
    EXPECT_EQ(t[0].auto_lanes[1].param, "cutoff");
    // The filter moves up from the instrument's own 0.5 to 0.66 in the section with full arousal
    // and valence.
    EXPECT_NEAR(t[0].auto_lanes[1].points[2].value, 0.5f + 0.12f + 0.04f, 1e-6);
    // The drum part keeps its own level lane and gets no filter ride.
    ASSERT_EQ(t[1].auto_lanes.size(), 1u);
}

TEST(FeelRender, LowCutoffGetsNoFilterRide) {
    std::vector<daw::Track> t = tracks_of(track_with("Synth", {note_at(0, 1)}));
    // The filter is nearly closed at 0.05, so it is left alone and the level lane is the only one
    // added.
    t[0].instrument = std::make_unique<ParamOnlyInstrument>(daw::ParamViews{{"cut", 0.05f}});
    render_feel_plan(t, {0}, kThree, arc_of({feel_of(0.5f)}), 1);
    ASSERT_EQ(t[0].auto_lanes.size(), 1u);
    EXPECT_EQ(t[0].auto_lanes[0].param, "vol");
}

TEST(FeelRender, AudioClipsAreUntouched) {
    daw::Track t = track_with("Synth", {});
    t.clips[0].audio = daw::AudioClipContent{};
    // The note gives the renderer something it could change, which shows that a clip with audio is
    // skipped even when it also holds notes.
    t.clips[0].notes.push_back(note_at(0, 1));
    std::vector<daw::Track> tracks;
    tracks.push_back(std::move(t));
    EXPECT_TRUE(render_feel_plan(tracks, {0}, kThree, arc_of({feel_of(1)}), 1).empty());
    EXPECT_FLOAT_EQ(tracks[0].clips[0].notes[0].vel, 0.8f);
}

TEST(FeelRender, NoteEventsStopAtTheClipEnd) {
    daw::Track t = track_with("x", {note_at(0, 1), note_at(4 + 5e-7, 1), note_at(4.1, 1)}, 4, 10);
    // A note a hair past the clip end at 4 still counts, which absorbs rounding, while one at 4.1
    // is dropped. Event starts are in song beats: 10 + 4 + 5e-7.
    const auto ev = track_note_events(t);
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_DOUBLE_EQ(ev[1].start, 14 + 5e-7);
}

}  // namespace
}  // namespace tovu::feel
