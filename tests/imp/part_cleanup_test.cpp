/*
 * Checks the clean-up that repairs imported notes: doubles, overlaps at one key, notes held far
 * too long, slivers and notes running past their clip. Each case builds a track, runs the clean-up
 * on it in place, and checks both the returned counts and the notes left behind. The counts feed
 * the one-line report, so a repair has to be counted under its own kind as well as made.
 */
#include <gtest/gtest.h>

#include "imp_fixtures.h"

#include "imp/part_cleanup.h"

namespace tovu::imp {
namespace {

using test::note;
using test::track_of;

TEST(PartCleanup, DoublesKeepTheLouderAndTheLongerLength) {
    // 1.0 and 1.01 lie within 1/64 beat: the second is a double; the kept
    // note takes the longer length.
    daw::Track t = track_of({note(1.0, 1, 60, 0.5f), note(1.01, 2, 60, 0.9f)});
    CleanCounts c = clean_imported_track(t);
    EXPECT_EQ(c.doubles, 1u);
    ASSERT_EQ(t.clips[0].notes.size(), 1u);
    EXPECT_DOUBLE_EQ(t.clips[0].notes[0].start, 1.0);
    EXPECT_DOUBLE_EQ(t.clips[0].notes[0].len, 2.0);

    // With equal starts the louder note survives although it comes second, so list order does not
    // decide.
    daw::Track same = track_of({note(1.0, 1, 60, 0.5f), note(1.0, 1, 60, 0.9f)});
    EXPECT_EQ(clean_imported_track(same).doubles, 1u);
    ASSERT_EQ(same.clips[0].notes.size(), 1u);
    EXPECT_FLOAT_EQ(same.clips[0].notes[0].vel, 0.9f);
}

// The first note would sound until 4 while its key starts again at 1, so it is cut to length 1. At
// another key the same overlap is ordinary harmony and stays.
TEST(PartCleanup, OverlapsCutOnlyAtTheSameKey) {
    daw::Track t = track_of({note(0, 4), note(1, 1)});
    CleanCounts c = clean_imported_track(t);
    EXPECT_EQ(c.overlaps, 1u);
    EXPECT_DOUBLE_EQ(t.clips[0].notes[0].len, 1.0);

    daw::Track other = track_of({note(0, 4), note(1, 1, 62)});
    EXPECT_EQ(clean_imported_track(other).overlaps, 0u);
    EXPECT_DOUBLE_EQ(other.clips[0].notes[0].len, 4.0);
}

TEST(PartCleanup, LongNotesEndAtTheNextStartWithinTheCap) {
    std::vector<daw::Note> quarters;
    for (int i = 0; i < 16; ++i) quarters.push_back(note(i, 0.25, 64));
    // Added last but starting at 0.5, so the check below finds it by key instead of by position.
    // The next start at any key ends it: 1.0 - 0.5 = 0.5.
    quarters.push_back(note(0.5, 40, 60));
    daw::Track t = track_of(quarters);
    CleanCounts c = clean_imported_track(t);
    EXPECT_EQ(c.long_notes, 1u);
    for (const daw::Note& n : t.clips[0].notes) {
        if (n.key == 60) { EXPECT_DOUBLE_EQ(n.len, 0.5); }  // the next start is 1.0
    }

    // The next drum starts at 8, so here the shorter cap for drums sets the length, not the next
    // start.
    daw::Track drums = track_of({note(0, 5, 36), note(8, 0.25, 38)}, 64, "drums", "Drums");
    EXPECT_EQ(clean_imported_track(drums).long_notes, 1u);
    EXPECT_LE(drums.clips[0].notes[0].len, 0.5);

    // Every note at one start: no next start, so s + min(T', 4) capped.
    daw::Track chord = track_of({note(0, 40, 60), note(0, 40, 64), note(0, 40, 67)});
    EXPECT_EQ(clean_imported_track(chord).long_notes, 3u);
    for (const daw::Note& n : chord.clips[0].notes) EXPECT_DOUBLE_EQ(n.len, 4.0);
}

TEST(PartCleanup, SliversAndClipEnds) {
    // The second note would end at 3.5 + 1 = 4.5 in a clip of 4 beats, so it keeps 0.5. The empty
    // one is raised to the minimum length rather than removed.
    daw::Track t = track_of({note(0, 0), note(3.5, 1, 62)}, 4);
    CleanCounts c = clean_imported_track(t);
    EXPECT_EQ(c.short_notes, 1u);
    EXPECT_EQ(c.clip_ends, 1u);
    EXPECT_DOUBLE_EQ(t.clips[0].notes[0].len, kMinNoteBeats);
    EXPECT_DOUBLE_EQ(t.clips[0].notes[1].len, 0.5);

    // A clip length of 0 means no known end, so there is nothing to cut at.
    daw::Track open = track_of({note(3.5, 1)}, 0);
    EXPECT_EQ(clean_imported_track(open).clip_ends, 0u);
    EXPECT_DOUBLE_EQ(open.clips[0].notes[0].len, 1.0);
}

// The zero-length note would be a sliver in a note clip; in a clip that holds audio it must come
// through unchanged and uncounted.
TEST(PartCleanup, AudioClipsAndEmptyTracksAreLeftAlone) {
    daw::Track t;
    daw::Clip c;
    c.audio = daw::AudioClipContent{};
    c.notes.push_back(note(0, 0));
    t.clips.push_back(c);
    EXPECT_TRUE(clean_imported_track(t).empty());
    EXPECT_DOUBLE_EQ(t.clips[0].notes[0].len, 0.0);
}

TEST(PartCleanup, ReportLine) {
    EXPECT_EQ(clean_up_line({}), "clean-up: nothing stuck, doubled or overlapping");
    // The counts are filled by position, so reordering the members of CleanCounts would put
    // numbers beside the wrong words.
    EXPECT_EQ(clean_up_line({1, 2, 3, 4, 5}),
              "clean-up: 1 duplicate(s), 2 overlap(s), 3 stuck note(s), 4 past their clip, 5 sliver(s)");
}

}  // namespace
}  // namespace tovu::imp
