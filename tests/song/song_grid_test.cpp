/*
 * Checks how song sections turn into timed chords, and how the helpers for scale searches, note
 * groups, lead splices, bass approaches and tempo ramps behave at their edges. The tests start
 * from one small song and change a field just before the call that depends on it, so the order of
 * statements matters. Sections are addressed by their index, and times are in beats with four to a
 * bar.
 */
#include "song/song_grid.h"

#include <gtest/gtest.h>

#include "song/song_harmony.h"

namespace {

using namespace tovu::song;
using tovu::music::GeneratedSong;
using tovu::music::TheoryNote;

// Mode 1 with tonic 9 makes this A minor, the key that the cadence checks rely on.
GeneratedSong grid_song(double variety) {
    GeneratedSong s;
    s.genre = "pop";
    s.movements = "1";
    s.harmony = genre_harmony_profile("pop");
    s.harmony.variety = variety;
    s.progression = "I V vi IV";
    s.sections = {{"pre", 0.6, 4}, {"chorus", 0.9, 4}, {"verse", 0.5, 4}};
    s.mode = 1;
    s.tonic = 9;
    s.progression = "i VI III VII";
    return s;
}

TEST(SongGrid, SectionChordsAndCadences) {
    GeneratedSong s = grid_song(0.2);  // below 0.25 every section is an A
    const SectionChords one = chord_spans_of_section(s, 2, 1);
    ASSERT_EQ(one.spans.size(), 4u);
    EXPECT_DOUBLE_EQ(one.spans[3].start, 12);
    EXPECT_EQ(chord_spans_of_section(s, 2, 2).spans.size(), 8u);
    // The third argument counts chords per bar. At 0.1 one chord would last 40 beats, so it is cut
    // to the section's 16.
    const SectionChords slow = chord_spans_of_section(s, 2, 0.1);
    ASSERT_EQ(slow.spans.size(), 1u);
    EXPECT_DOUBLE_EQ(slow.spans[0].length, 16);
    s.harmony.variety = 0.5;
    // The pre leads into a chorus, so it ends on the dominant: (9 + 7) % 12 is 4, an E major chord
    // although the key is minor.
    const SectionChords pre = chord_spans_of_section(s, 0, 1);
    EXPECT_EQ(pre.spans.back().root, (9 + 7) % 12);
    EXPECT_EQ(pre.spans.back().quality, 0u);
    // The final section closes on the tonic, A minor, instead of the progression's last chord.
    const SectionChords last = chord_spans_of_section(s, 2, 1);
    EXPECT_EQ(last.spans.back().root, 9);
    EXPECT_EQ(last.spans.back().quality, 1u);
    EXPECT_TRUE(chord_spans_of_section(s, 9, 1).spans.empty());
}

TEST(SongGrid, ScaleStepsAndSearches) {
    EXPECT_EQ(scale_note_near(0, 0, 61, 0), 60);
    // Steps count from the snapped note: 61 falls to 60 first, so one step down gives 59.
    EXPECT_EQ(scale_note_near(0, 0, 61, 1), 62);
    EXPECT_EQ(scale_note_near(0, 0, 61, -1), 59);
    // The mirror counts scale steps, not semitones: 64 is two steps above 60, and two steps below
    // is 57.
    EXPECT_EQ(scale_mirror_note(0, 0, 64, 60), 57);
    // 60 and 72 are both 6 away from 66, and the lower key wins.
    EXPECT_EQ(nearest_key_in_range(0, 50, 80, 66), 60);
    EXPECT_FALSE(nearest_key_in_range(1, 60, 60, 60));
    EXPECT_EQ(nearest_key_in_register(2, 40, 52, 30), 38);
    EXPECT_EQ(nearest_chord_key_in_range({0, 4, 7}, 60, 72, 70), 72);
    EXPECT_EQ(nearest_chord_key_in_range({0, 4, 7}, 60, 72, 66), 67);
    EXPECT_EQ(nearest_chord_key_in_range({0, 4, 7}, 60, 72, 62), 60);
}

TEST(SongGrid, GroupsRunInsAndApproaches) {
    const std::vector<TheoryNote> notes = {{0.0, 1, 1, 60}, {0.02, 1, 1, 64}, {0.04, 1, 1, 67}};
    const auto groups = chord_groups(notes);
    ASSERT_EQ(groups.size(), 1u);
    // The window is measured from the group's first note, so the note at 0.04 is left out, and
    // alone it forms no group.
    EXPECT_EQ(groups[0].size(), 2u);
    const std::vector<TheoryNote> lead = {{2, 4, 1, 60}, {4.5, 1, 1, 62}, {9, 1, 1, 64}};
    // Bar 1 starts at beat 4, so the note held from 2 is cut to length 2. The notes at 4.5 and 8.5
    // drop out.
    const auto spliced = splice_lead_run(lead, 1, {{7, 2, 1, 70}, {8.5, 1, 1, 71}}, 8);
    ASSERT_EQ(spliced.size(), 3u);
    EXPECT_DOUBLE_EQ(spliced[0].length, 2);
    EXPECT_DOUBLE_EQ(spliced[2].length, 1);
    GeneratedSong s = grid_song(0.5);
    s.seed = 11;
    const std::vector<TheoryNote> bass = {{0, 1, 1, 40}, {1, 1, 1, 43}, {1.1, 1, 1, 45}};
    ApproachSettings never{1, 0.5, 7, 0.0};
    ApproachSettings always{1, 0.5, 7, 10.0};
    EXPECT_FALSE(bass_approach(s, 0, 0, always, bass, 1).approach);  // 0.1 beats apart
    EXPECT_FALSE(bass_approach(s, 0, 0, never, bass, 0).approach);
    EXPECT_TRUE(bass_approach(s, 0, 0, always, bass, 0).approach);
    EXPECT_FALSE(bass_approach(s, 0, 0, ApproachSettings{0, 0.5, 7, 10.0}, bass, 0).approach);
    // The bass moves 3 keys, from 40 to 43, which a limit of 7 allows and a limit of 2 refuses.
    EXPECT_FALSE(bass_approach(s, 0, 0, ApproachSettings{1, 0.5, 2, 10.0}, bass, 0).approach);
    // The choice must not depend on the chance setting, or changing that setting would also alter
    // which approach is picked.
    EXPECT_EQ(bass_approach(s, 0, 0, always, bass, 0).choice, bass_approach(s, 0, 0, never, bass, 0).choice);
}

TEST(SongGrid, TempoMapOfMovements) {
    GeneratedSong s = grid_song(0.5);
    s.tempo = 120;
    EXPECT_TRUE(tempo_map_from_movements(s).empty());
    s.movements = "auto";
    s.arc = "lullaby";
    s.genre = "pop";
    s.sections = {{"intro", 0.3, 8}, {"verse", 0.5, 12}, {"chorus", 0.9, 8}, {"verse", 0.5, 12}, {"chorus", 0.9, 8},
                  {"verse", 0.5, 4},  {"bridge", 0.5, 8}, {"pre", 0.6, 8},     {"chorus", 1.0, 16}, {"outro", 0.3, 8}};
    const auto map = tempo_map_from_movements(s);
    ASSERT_FALSE(map.empty());
    // A four-bar section before a ritardando ramps over 8 beats: seven points, then the new tempo.
    const double bridge = 4.0 * (8 + 12 + 8 + 12 + 8 + 4);
    // The sections before the bridge total 52 bars, so it starts at beat 208 and the ramp's first
    // point is at 201.
    EXPECT_DOUBLE_EQ(map[0].first, bridge - 8 + 1);
    EXPECT_DOUBLE_EQ(map[7].first, bridge);
    EXPECT_LT(map[7].second, 120);
}

}  // namespace
