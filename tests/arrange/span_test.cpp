/*
 * Builds small projects by hand, runs the arranging functions over them in place and checks clips,
 * notes, lanes, tempo points and ruler text by exact beat. Positions and lengths are in beats, and
 * the bar counts used here come to four beats each. Many cases call several functions on one
 * project, so a later expectation depends on what the earlier calls left behind. Results that can
 * be a value or a message are read with std::get, which throws when the other alternative is held,
 * so a refusal where a value was expected still fails the test.
 */
#include <gtest/gtest.h>

#include "arrange/part_moves.h"
#include "arrange/section_edits.h"
#include "arrange/section_tags.h"
#include "arrange/span_edit.h"
#include "arrange/track_reading.h"
#include "arrange/word_layers.h"

namespace tovu::arrange {
namespace {

// An instrument that makes no sound and ignores every event. It exists to give a track two named
// parameters, so that lane functions which look for "cutoff" or "bend" find something to draw on.
class CutoffBend : public daw::Instrument {
public:
    void note_on(std::uint8_t, float) override {}
    void note_off(std::uint8_t) override {}
    void all_notes_off() override {}
    void render(std::span<float>) override {}
    // These values stay fixed, because set_param discards what it is given.
    daw::ParamViews params() const override { return {{"cutoff", 0.6f}, {"bend", 0.5f}}; }
    void set_param(std::string_view, float) override {}
    std::string_view name() const override { return "test"; }
};

daw::Note nn(double start, double len, std::uint8_t key = 60, float vel = 0.8f) {
    daw::Note n;
    n.start = start;
    n.len = len;
    n.key = key;
    n.vel = vel;
    return n;
}

// Gives a project with one track and one clip that starts at beat 0, so a note's start inside the
// clip equals its beat in the song. The track has no instrument. Callers that need more tracks or
// clips append them, and the lead clip stays at index 0 until an edit reorders the list.
daw::Project song(double clip_len, std::vector<daw::Note> notes, std::string name = "Lead") {
    daw::Project p;
    p.tracks.push_back(daw::track_new(std::move(name), false, 0, nullptr));
    daw::Clip c = daw::clip_new("c", 0, clip_len);
    c.notes = std::move(notes);
    p.tracks[0].clips.push_back(std::move(c));
    return p;
}

TEST(SpanEdit, SplitsDivideNotesAndAdvanceAudio) {
    daw::Project p = song(8, {nn(1, 2), nn(3.5, 1), nn(3.9, 0.2), nn(5, 1)});
    // The cut at 4 crosses two notes. 3.5 to 4.5 becomes 0.5 beats on each side, while 3.9 to 4.1
    // would leave a tail of 0.1, which is dropped. The note at 5 lands at 1, since starts count
    // from the new clip.
    split_clips_at(p, 4);
    split_clips_at(p, 4);  // twice at one beat changes nothing
    const auto& clips = p.tracks[0].clips;
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].notes.size(), 3u);
    EXPECT_DOUBLE_EQ(clips[0].notes[1].len, 0.5);
    // The tail of 3.5..4.5 (0.5 beats) moves over; 3.9..4.1 loses its tail.
    ASSERT_EQ(clips[1].notes.size(), 2u);
    EXPECT_DOUBLE_EQ(clips[1].notes[0].start, 0);
    EXPECT_DOUBLE_EQ(clips[1].notes[0].len, 0.5);
    EXPECT_DOUBLE_EQ(clips[1].notes[1].start, 1);

    daw::Project a;
    a.tracks.push_back(daw::track_new("Audio", true, 0, nullptr));
    daw::Clip au = daw::clip_new("a", 0, 4);
    au.audio = daw::AudioClipContent{};
    // Pushed as a copy, because the same audio clip goes into the second project below.
    a.tracks[0].clips.push_back(au);
    daw::Project b = song(0, {});
    b.tracks[0].clips.clear();
    b.tracks[0].clips.push_back(au);
    // The tempo change falls inside the clip and before the cut, so the audio offset has to be
    // added up over two tempos.
    b.tempo_map.push_back({1, 60});
    split_clips_at(a, 2);
    split_clips_at(b, 2);
    // Two beats at 120 BPM last 1.0 second. In the other project one beat at 120 takes 0.5 seconds
    // and one at 60 takes 1.0, which makes 1.5.
    EXPECT_DOUBLE_EQ(a.tracks[0].clips[1].audio->offset_s, 1.0);
    EXPECT_DOUBLE_EQ(b.tracks[0].clips[1].audio->offset_s, 1.5);
}

TEST(SpanEdit, CopyKeepsTheLaneValueAtTheSpanStart) {
    daw::Project p = song(16, {});
    p.tracks[0].auto_lanes.push_back({"cutoff", {{0, 0.2f}, {4, 0.6f}}});
    p.tracks[0].auto_lanes.push_back({"empty", {}});
    // No point lies inside 8 to 12. The copy still has to carry the 0.6 that has held since beat
    // 4, otherwise a paste elsewhere would take on whatever value the lane has there. The lane
    // without points has no value to carry and is left out.
    const SpanCopy copy = copy_span(p, 8, 12);
    ASSERT_EQ(copy.lanes.size(), 1u);
    ASSERT_EQ(copy.lanes[0].points.size(), 1u);
    EXPECT_FLOAT_EQ(copy.lanes[0].points[0].value, 0.6f);
    paste_span_copy(p, copy, 20, 4, true);
    EXPECT_FLOAT_EQ(p.tracks[0].auto_lanes[0].points.back().value, 0.6f);
    // The carried value is written at the first beat of the target, not at its old position.
    EXPECT_DOUBLE_EQ(p.tracks[0].auto_lanes[0].points.back().beat, 20);
}

TEST(SpanEdit, RulerStoreSnapsDropsAndProtectsNames) {
    daw::Project p;
    // The input is out of order on purpose, since the store sorts by start. A colon separates
    // fields in the stored text, so the one in "Verse: 2" turns into a space, and with the space
    // already there the name gets two. Sections with no length or an infinite end are dropped.
    store_ruler_sections(p, {{"b", 16, 32.0000012}, {"a", 0, 16}, {"empty", 5, 5}, {"inf", 0, INFINITY},
                             {"Verse: 2", 32, 48}});
    EXPECT_EQ(sections_meta(p).value_or(""), "0:16:a;16:32:b;32:48:Verse  2");
    EXPECT_EQ(ruler_sections(p).size(), 3u);
    // Snapping never overflows a bound, and a section it closes goes too.
    daw::Project big;
    store_ruler_sections(big, {{"far", 1e300, 2e300}, {"tiny", 0.000001, 0.0000022}});
    ASSERT_EQ(ruler_sections(big).size(), 1u);
    EXPECT_DOUBLE_EQ(ruler_sections(big)[0].end, 2e300);
    // Reading is lenient: spaces around numbers and names are trimmed, and an entry with missing
    // fields or a bound that is no number is skipped without losing its neighbours.
    set_sections_meta(p, "0:32:Intro; 32 : 64 :Verse 1 ;bad;64:x:Chorus");
    const auto s = ruler_sections(p);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1], (RulerSection{"Verse 1", 32, 64}));
}

TEST(SectionEdits, MovesSwapsRemovesAndResizes) {
    daw::Project p = song(4, {nn(0, 1)});
    for (double at : {8.0, 16.0, 24.0}) p.tracks[0].clips.push_back(daw::clip_new("x", at, 4));
    p.tracks[0].clips[1].name = "span";
    // The target is given in beats before the move. Taking out 8 to 16 pulls later clips back by
    // 8, so a target of 32 ends up as 24. The false result goes with a move that was carried out.
    EXPECT_FALSE(move_section_span(p, 8, 16, 32));
    EXPECT_DOUBLE_EQ(p.tracks[0].clips.back().start, 24);
    EXPECT_EQ(p.tracks[0].clips.back().name, "span");
    EXPECT_FALSE(move_section_span(p, 24, 32, 24));  // at its own start: nothing moves

    daw::Project q = song(8, {});
    q.tracks[0].clips.push_back(daw::clip_new("second", 16, 16));
    // The spans differ in length, so what lies between them shifts too. The 16-beat span takes 0
    // to 16, the 8-beat gap follows up to 24, and the first span lands at 24.
    EXPECT_FALSE(swap_section_spans(q, 0, 8, 16, 32));
    EXPECT_EQ(q.tracks[0].clips[0].name, "second");
    EXPECT_DOUBLE_EQ(q.tracks[0].clips[1].start, 24);

    daw::Project r = song(32, {});
    r.tempo_map.push_back({12, 140});
    // The tempo point at 12 sits inside the removed beats. It moves to the cut at 8 instead of
    // vanishing, because the music that followed the span was playing at 140 and has to keep doing
    // so.
    remove_section_span(r, 8, 16);
    ASSERT_EQ(r.tempo_map.size(), 1u);
    EXPECT_DOUBLE_EQ(r.tempo_map[0].beat, 8);
    EXPECT_DOUBLE_EQ(r.tempo_map[0].bpm, 140);

    daw::Project s = song(16, {nn(0, 1), nn(8, 1)});
    set_sections_meta(s, "0:16:verse");
    // Asking for the length the section already has is accepted and returns the same end, so
    // callers need no special case for it.
    EXPECT_DOUBLE_EQ(std::get<double>(resize_section_span(s, 0, 16, 16)), 16);
    EXPECT_DOUBLE_EQ(std::get<double>(resize_section_span(s, 0, 16, 24)), 24);
    EXPECT_EQ(sections_meta(s).value_or(""), "0:24:verse");
    // Sixteen is the highest count accepted. The count means extra copies: 4 beats plus 16 times 4
    // puts the end at 68.
    EXPECT_EQ(std::get<std::string>(repeat_section_span(s, 0, 4, 17)), "that is too many repeats");
    EXPECT_DOUBLE_EQ(std::get<double>(repeat_section_span(s, 0, 4, 16)), 68);
}

TEST(SectionEdits, TempoOverASpan) {
    daw::Project p;
    // Setting a span takes two points, one for the new tempo and one that brings back the 120 the
    // project had before. Without the second, 90 would run on to the end of the song.
    set_section_tempo(p, 64, 96, 90);
    ASSERT_EQ(p.tempo_map.size(), 2u);
    EXPECT_DOUBLE_EQ(p.tempo_map[1].bpm, 120);
    // With both bounds at 0 the call sets the project's own tempo and clears the map. The value is
    // held to 400 at most.
    set_section_tempo(p, 0, 0, 500);
    EXPECT_DOUBLE_EQ(p.tempo_bpm, 400);
    EXPECT_TRUE(p.tempo_map.empty());
}

TEST(PartMoves, BuildRollAndRuler) {
    daw::Project p = song(8, {nn(0, 1, 60)});
    p.tracks.push_back(daw::track_new("Drums", false, 0, nullptr));
    p.tracks[1].clips.push_back(daw::clip_new("d", 0, 4));
    p.tracks[1].clips[0].notes = {nn(0, 0.5, 36), nn(2, 0.5, 38)};
    // One bar before beat 4 as source and one bar of build gives the span 4 to 8.
    const auto r = insert_build(p, 4, 1);
    using Span = std::pair<double, double>;
    EXPECT_EQ(std::get<Span>(r), Span(4.0, 8.0));
    std::vector<double> snares;
    for (const daw::Clip& c : p.tracks[1].clips)
        if (c.start >= 4 && c.start < 8)
            for (const daw::Note& n : c.notes)
                if (n.key == 38 && n.len != 0.5) snares.push_back(c.start + n.start);  // the copied snare is 0.5 long
    // The roll gets denser towards the end: a full beat from 6 to 7, half a beat to 7.5, then
    // eighths of a beat up to 8.
    EXPECT_EQ(snares, (std::vector<double>{6, 7, 7.5, 7.625, 7.75, 7.875}));
    EXPECT_NE(sections_meta(p).value_or("").find("4:8:build"), std::string::npos);
    // The refusal comes back as a message in the same variant that carries the span on success.
    EXPECT_EQ(std::get<std::string>(insert_build(p, 3, 4)), "there is no music before that to build from");
}

TEST(PartMoves, DrumFeel) {
    daw::Project p = song(4, {nn(2, 1, 36)}, "Drums");
    // With true the pattern is squeezed to half its length and played twice, so the kick at 2 goes
    // to 1 and again to 3.
    EXPECT_EQ(set_drum_feel(p, 0, 4, true), 1u);
    ASSERT_EQ(p.tracks[0].clips[0].notes.size(), 2u);
    EXPECT_DOUBLE_EQ(p.tracks[0].clips[0].notes[0].start, 1);
    EXPECT_DOUBLE_EQ(p.tracks[0].clips[0].notes[1].start, 3);
    daw::Project h = song(4, {nn(0, 0.5, 36), nn(1, 0.5, 36), nn(2.5, 0.5, 36), nn(1, 0.5, 38), nn(3, 0.5, 38),
                              nn(0, 0.2, 42), nn(0.5, 0.2, 42), nn(1, 0.2, 42)},
                          "Drums");
    // With false the backbeat is thinned: the snares at 1 and 3 become one at 2, while the kick at
    // 1 and the hat at 0.5 go. Four of the eight notes do not survive where they were, which
    // matches the returned count.
    EXPECT_EQ(set_drum_feel(h, 0, 4, false), 4u);
    std::vector<std::pair<double, int>> got;
    for (const daw::Note& n : h.tracks[0].clips[0].notes) got.emplace_back(n.start, n.key);
    EXPECT_EQ(got, (std::vector<std::pair<double, int>>{{0, 36}, {0, 42}, {1, 42}, {2, 38}, {2.5, 36}}));
}

TEST(PartMoves, PresenceWritesTheVolumeLane) {
    daw::Project p = song(16, {nn(0, 1)});
    p.tracks.push_back(daw::track_new("Pad", false, 0, nullptr));
    p.tracks[1].clips.push_back(daw::clip_new("p", 0, 16));
    // Mode 2 leaves the named track alone and turns the other one down, so the lane appears on the
    // pad: 0.4 of the usual 0.8, or 0.32.
    EXPECT_EQ(std::get<std::uint64_t>(set_part_presence(p, 0, 4, 8, 2)), 1u);
    EXPECT_TRUE(p.tracks[0].auto_lanes.empty());
    EXPECT_FLOAT_EQ(p.tracks[1].auto_lanes[0].points[1].value, 0.4f * 0.8f);
    EXPECT_EQ(std::get<std::uint64_t>(set_part_presence(p, 0, 4, 8, 0)), 1u);
    EXPECT_FLOAT_EQ(track_param_at(p.tracks[0], "vol", 6), 0.0f);
    // The level has to return after the span. Without a restoring point the 0 written for 4 to 8
    // would hold to the end of the song.
    EXPECT_FLOAT_EQ(track_param_at(p.tracks[0], "vol", 9), 0.8f);
}

TEST(TrackReading, NamedPartsAndLaneWriting) {
    daw::Project p;
    for (const char* n : {"Lead", "Sub Bass", "Pad 1"}) p.tracks.push_back(daw::track_new(n, false, 0, nullptr));
    // A single word of the track name is enough, so "bass" finds "Sub Bass". The last argument is
    // the index to fall back on, and -1 means there is none.
    EXPECT_EQ(find_named_part(p, "bring the bass back", -1), 1u);
    EXPECT_EQ(find_named_part(p, "the pad", -1), 2u);
    EXPECT_FALSE(find_named_part(p, "the piano", -1).has_value());
    EXPECT_EQ(find_named_part(p, "the piano", 0), 0u);
    // These tracks differ in nothing but their names, so the role is read from the name.
    EXPECT_EQ(track_role_of(p.tracks[1]), 1);
    EXPECT_EQ(request_words("Swap (the) Verse-2, now!"), (std::vector<std::string>{"swap", "the", "verse", "2", "now"}));

    daw::Track t = daw::track_new("Lead", false, 0, std::make_unique<CutoffBend>());
    EXPECT_TRUE(write_lane_span(t, "cutoff", "", 0, 4, {{0, 0.1f}}, true));
    EXPECT_DOUBLE_EQ(t.auto_lanes[0].points.front().beat, 0);
    EXPECT_TRUE(write_lane_span(t, "cutoff", "", 8.03, 9, {{8.03, 0.1f}}, false));
    // A bend lane is written on an explicit request: the words have to ask for a bend, and
    // "pitchy" does not count. Cutoff above needs no such words.
    EXPECT_FALSE(write_lane_span(t, "bend", "make it pitchy", 0, 4, {{0, 0.1f}}, true));
    EXPECT_TRUE(write_lane_span(t, "bend", "add a pitch bend", 0, 4, {{0, 0.1f}}, true));
}

TEST(WordLayers, RiserDrawsFilterSwellAndBend) {
    daw::Track t = daw::track_new("Lead", false, 0, std::make_unique<CutoffBend>());
    EXPECT_EQ(draw_automation_from_words(t, "a riser with pitch", 16, 32),
              (std::vector<std::string>{"filter sweeping up", "volume swelling", "a short bend lead-in"}));
    // A span of 0.4 beats is too short to draw in. The list comes back empty, which tells the
    // caller that nothing was drawn.
    EXPECT_TRUE(draw_automation_from_words(t, "riser", 0, 0.4).empty());
    daw::Track u = daw::track_new("Lead", false, 0, nullptr);
    EXPECT_EQ(draw_automation_from_words(u, "pump it", 0, 4), (std::vector<std::string>{"pumping"}));
    EXPECT_EQ(u.auto_lanes[0].points.size(), 9u);  // 4 pulses of two points and the restore
}

TEST(WordLayers, KeysIntervalsAndChords) {
    const std::vector<daw::Note> triad = {nn(0, 1, 60), nn(1, 1, 64), nn(2, 1, 67)};
    const auto k = layer_key_of(triad);
    EXPECT_EQ(k.tonic, 0);
    EXPECT_FALSE(k.minor);
    // Thirds follow the scale and not a fixed distance. In C major 60 rises four semitones to 64,
    // and so does 67 to 71, while 60 goes down three to 57 for "thirds below".
    const auto up = layer_notes_for_words(triad, 4, "thirds");
    EXPECT_EQ(up.second, "thirds");
    EXPECT_EQ(up.first[0].key, 64);
    EXPECT_EQ(up.first[2].key, 71);
    EXPECT_EQ(layer_notes_for_words(triad, 4, "thirds below").first[0].key, 57);
    // The same three pitch classes could suit C major too. The A is held twice as long as the
    // others, and the expected key is A minor.
    const auto am = layer_key_of({nn(0, 2, 69), nn(2, 1, 60), nn(3, 1, 64)});
    EXPECT_EQ(am.tonic, 9);
    EXPECT_TRUE(am.minor);
    EXPECT_EQ(layer_notes_for_words({nn(0, 1, 66)}, 4, "third").first[0].key, 70);
    // Seven semitones below key 2 would be -5, so the key stops at 0, the lowest an unsigned note
    // number can hold.
    EXPECT_EQ(layer_notes_for_words({nn(0, 1, 2)}, 4, "a fifth below").first[0].key, 0);
    EXPECT_EQ(layer_notes_for_words({nn(0, 1, 60)}, 4, "powerful").second, "fifths");
    EXPECT_EQ(layer_notes_for_words({nn(0, 1, 60)}, 4, "octaves").second, "octave");
    // Two melody notes give two three-note chords, placed an octave below the melody. The second
    // chord runs from 4 to the end at 6, less a gap of 0.05, which is 1.95.
    const auto choir = layer_notes_for_words({nn(0, 1, 60), nn(4, 1, 60)}, 6, "a choir");
    ASSERT_EQ(choir.first.size(), 6u);
    EXPECT_EQ(choir.first[0].key, 48);
    EXPECT_EQ(choir.first[1].key, 52);
    EXPECT_EQ(choir.first[2].key, 55);
    EXPECT_DOUBLE_EQ(choir.first[3].len, 1.95);
}

}  // namespace
}  // namespace tovu::arrange
