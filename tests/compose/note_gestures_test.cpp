/*
 * Checks gestures placed on notes: set_note_gesture bends one note by index and tells whether it
 * worked, while apply_gestures picks suitable notes in a stretch and returns how many it bent. The
 * result is kept in each note's bend curve, and an empty curve means no gesture. Because
 * apply_gestures skips notes that already bend, each case starts from fresh notes.
 */
#include "compose/note_gestures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tovu::compose {
namespace {

std::vector<GestureNote> line(std::vector<std::pair<double, int>> starts_keys, double length) {
    std::vector<GestureNote> out;
    // All notes get the same length, so the gaps between them come only from the start times.
    for (auto [s, k] : starts_keys) out.push_back({s, length, std::uint8_t(k), {}});
    return out;
}

TEST(NoteGestures, OneNote) {
    auto notes = line({{0, 60}, {1, 53}}, 1);
    // Size 0 asks for the default. For a slide that is the distance to the next note, 53 - 60 =
    // -7; a size other than 0 is used instead.
    EXPECT_TRUE(set_note_gesture(notes, 0, "slide", 0));
    EXPECT_FLOAT_EQ(notes[0].bend.back().v, -7) << "slides down a fifth into the next note";
    EXPECT_TRUE(set_note_gesture(notes, 1, "slide", 0));
    EXPECT_FLOAT_EQ(notes[1].bend.back().v, 2) << "no next note: up 2";
    EXPECT_TRUE(set_note_gesture(notes, 1, "slide", 5));
    EXPECT_FLOAT_EQ(notes[1].bend.back().v, 5);
    EXPECT_TRUE(set_note_gesture(notes, 1, "riser", 0));
    EXPECT_FLOAT_EQ(notes[1].bend.back().v, 12);
    EXPECT_TRUE(set_note_gesture(notes, 1, "riser", 60));
    EXPECT_FLOAT_EQ(notes[1].bend.back().v, 48);
    // An unknown word and an index past the end both return false and must leave the earlier bend
    // alone.
    const Curve kept = notes[1].bend;
    EXPECT_FALSE(set_note_gesture(notes, 1, "wobble", 3));
    EXPECT_FALSE(set_note_gesture(notes, 2, "fall", 3));
    EXPECT_EQ(notes[1].bend, kept);
    EXPECT_TRUE(set_note_gesture(notes, 1, "none", 0));
    EXPECT_TRUE(notes[1].bend.empty());
    // Among equal starts the nearest key is the target.
    auto chord_after = line({{0, 60}, {1, 67}, {1, 62}, {1, 64}}, 1);
    // From 60, the keys 67, 62 and 64 start together; 62 is nearest, so the interval is 2 whatever
    // their order in the list.
    EXPECT_EQ(slide_interval(chord_after, 0), 2);
}

TEST(NoteGestures, ChoosingNotesOfAStretch) {
    // A legato line: every note but the last slides; the notes are short,
    // so nothing scoops.
    auto legato = line({{0, 60}, {1, 62}, {2, 64}, {3, 64}}, 1);
    // 60 to 62 and 62 to 64 slide. The last note has nothing to slide to and stays straight,
    // unlike in set_note_gesture, where it goes up 2.
    EXPECT_EQ(apply_gestures(legato, "slide", 0, 4, 0), 2u) << "the repeated 64 does not slide";
    EXPECT_TRUE(legato[3].bend.empty());
    EXPECT_EQ(apply_gestures(legato, "slide", 0, 4, 0), 0u) << "bending notes are left alone";

    auto held = line({{0, 60}, {2, 62}, {4, 64}}, 1);
    EXPECT_EQ(apply_gestures(held, "fall", 0, 8, 0), 3u) << "a beat of silence after each";
    auto tight = line({{0, 60}, {1.2, 62}}, 1);
    // The first note ends at 1 and the next starts at 1.2, which leaves only 0.2 for the fall to
    // be heard.
    EXPECT_EQ(apply_gestures(tight, "fall", 0, 8, 0), 1u) << "only the last; the first is followed too soon";
    EXPECT_TRUE(tight[0].bend.empty());

    auto riser = line({{0, 60}, {2, 62}, {4, 64}}, 2);
    // A riser goes on one note only, the last of the stretch.
    EXPECT_EQ(apply_gestures(riser, "riser", 0, 8, 0), 1u);
    EXPECT_FALSE(riser[2].bend.empty());

    // Chords: the first scoops, a repeated chord does not, one after a
    // single note that differs does.
    std::vector<GestureNote> chords;
    for (double s : {0.0, 4.0})
        for (int k : {60, 64, 67}) chords.push_back({s, 2, std::uint8_t(k), {}});
    chords.push_back({8, 1, 72, {}});
    for (int k : {62, 65, 69}) chords.push_back({12, 2, std::uint8_t(k), {}});
    // Two chords of three notes make 6. Indices 0 to 2 are the first chord, 3 to 5 its repeat, 6
    // the single note and 7 to 9 the new chord.
    EXPECT_EQ(apply_gestures(chords, "scoop", 0, 16, 0), 6u);
    EXPECT_FALSE(chords[0].bend.empty());
    EXPECT_TRUE(chords[3].bend.empty());
    EXPECT_TRUE(chords[6].bend.empty());
    EXPECT_FALSE(chords[7].bend.empty());

    auto none = line({{0, 60}}, 1);
    EXPECT_EQ(apply_gestures(none, "wobble", 0, 4, 0), 0u);
    // Here "none" bends nothing and counts nothing.
    EXPECT_EQ(apply_gestures(none, "none", 0, 4, 0), 0u);
}

TEST(NoteGestures, NotANumberStartsAreVisitedWithoutFailing) {
    auto notes = line({{0, 60}, {1, 62}, {2, 64}}, 1);
    // NaN has no place in any order of starts, so which notes are chosen is left open; the test
    // asks only that the calls return and count no more than the three notes.
    notes[1].start = std::numeric_limits<double>::quiet_NaN();
    EXPECT_LE(apply_gestures(notes, "fall", -1e9, 1e9, 0), 3u);
    EXPECT_LE(apply_gestures(notes, "scoop", -1e9, 1e9, 0), 3u);
}

}  // namespace
}  // namespace tovu::compose
