/*
 * Checks small list steps used on songs, chords and notes, mostly with inputs that sit exactly on
 * a limit. The nearest-value folds and the counters take a running result and return it updated,
 * so calls can be chained over several ranges. The gathering helpers pick list items by index. The
 * last test moves a whole analysed piece by its bar offset and confirms that the input stays as it
 * was.
 */
#include "song/spare_steps.h"

#include <climits>

#include <gtest/gtest.h>

namespace {

using namespace tovu::song;
using tovu::music::SongSection;

TEST(SpareSteps, LongestSectionAndNames) {
    const std::vector<SongSection> a = {{"intro", 0.2, 4}, {"verse", 0.5, 8}, {"chorus", 0.8, 8}, {"outro", 0.3, 6}};
    const auto best = longest_section_over_four_bars(a);
    ASSERT_TRUE(best);
    // The result is index and bar count. Verse and chorus tie at 8 bars and the earlier one stays.
    EXPECT_EQ(best->first, 1u);
    EXPECT_EQ(best->second, 8u);
    const std::vector<SongSection> short_ones = {{"a", 0.2, 4}, {"b", 0.2, 2}};
    // The limit is strict: a section of exactly 4 bars does not qualify.
    EXPECT_FALSE(longest_section_over_four_bars(short_ones));
    tovu::music::GeneratedSong song;
    song.sections = a;
    song.instruments = {"drums", "bass", "pad"};
    EXPECT_EQ(section_names_in_range(song, 1, 2), (std::vector<std::string_view>{"verse", "chorus"}));
    const std::vector<std::size_t> idx = {2, 0};
    // Items come out in index order as given, unsorted: 2 then 0 yields "pad" before "drums".
    EXPECT_EQ(part_names_at_indices(idx, song), (std::vector<std::string>{"pad", "drums"}));
    const std::vector<std::string> names = {"x", "y", "z"};
    EXPECT_EQ(names_at_indices(idx, names), (std::vector<std::string>{"z", "x"}));
    const std::vector<float> table = {0.5f, 1.5f, 2.5f};
    EXPECT_EQ(table_values_at_indices(idx, table), (std::vector<float>{2.5f, 0.5f}));
}

TEST(SpareSteps, NearestFolds) {
    // The pair is distance and position. INT_MAX loses to any real distance, and -1 remains when
    // nothing was found.
    const NearestFold none{INT_MAX, -1};
    // C (pc 0) between 40 and 90, in the register 48..84, nearest 66: 60 and 72 tie, the earlier stays.
    EXPECT_EQ(nearest_key_with_pitch_class_fold(40, 90, 0, 48, 84, 66, none), (NearestFold{6, 60}));
    EXPECT_EQ(nearest_key_with_pitch_class_fold(40, 90, 12, 61, 71, 66, none), none);  // no C in 61..71
    // The best possible distance here is 6, so the carried-in distance of 1 survives unchanged.
    EXPECT_EQ(nearest_key_with_pitch_class_fold(40, 90, 0, 48, 84, 66, {1, 5}), (NearestFold{1, 5}));
    const std::array<std::uint8_t, 7> major = {0, 2, 4, 5, 7, 9, 11};
    EXPECT_EQ(nearest_scale_degree(major, 0, 6, none), (NearestFold{1, 3}));  // F before G
    // The second argument is the index to start from. Starting at 4 leaves out F at index 3, so G,
    // equally 1 away from 6, is taken.
    EXPECT_EQ(nearest_scale_degree(major, 4, 6, none), (NearestFold{1, 4}));
    EXPECT_EQ(nearest_scale_degree(major, 0, 11, none), (NearestFold{0, 6}));
    // Starting past the last degree scans nothing and hands back the running value.
    EXPECT_EQ(nearest_scale_degree(major, 7, 0, none), none);
}

TEST(SpareSteps, RepeatingEntriesGathersAndPitchClasses) {
    const std::vector<std::pair<std::uint8_t, tovu::music::ChordQuality>> entries = {{2, 1}, {9, 0}};
    // Slot 1 starts at 1 * 4 = 4 and takes entry 1, root 9. Slot 2 starts at 8 and wraps round to
    // entry 0, root 2, with 10 - 8 = 2 left for its length.
    const auto laid = lay_repeating_entries(entries, 4.0, 10.0, 1, 3);
    ASSERT_EQ(laid.size(), 2u);
    EXPECT_EQ(laid[0].start, 4);
    EXPECT_EQ(laid[0].root, 9);
    EXPECT_EQ(laid[1].start, 8);
    EXPECT_EQ(laid[1].length, 2);  // cut at the total length
    EXPECT_EQ(laid[1].root, 2);
    const std::vector<tovu::music::TheoryNote> notes = {{0, 1, 0.5, 60}, {1, 1, 0.5, 64}};
    // An index may repeat; each occurrence yields its own note.
    const std::vector<std::uint64_t> idx = {1, 1, 0};
    const auto picked = song_notes_at_indices(idx, notes);
    ASSERT_EQ(picked.size(), 3u);
    EXPECT_EQ(picked[0].key, 64);
    EXPECT_EQ(picked[2].key, 60);
    const std::vector<std::uint8_t> keys = {127, 12, 61};
    // The remainder by 12, in input order: 127 = 10 * 12 + 7 gives 7.
    EXPECT_EQ(keys_to_pitch_classes(keys), (std::vector<std::uint8_t>{7, 0, 1}));
    EXPECT_TRUE(keys_to_pitch_classes({}).empty());
}

TEST(SpareSteps, Counts) {
    const std::vector<StartLength> spans = {{0, 4}, {4, 4}, {8, 1}, {2, 1}};
    // Both ends are half-open, so spans that merely touch 4..8 do not count. Only (4,4) is added
    // to the starting 10.
    EXPECT_EQ(count_spans_overlapping(spans, 4, 8, 10), 11u);  // (0,4) ends at 4 and (8,1) starts at 8
    EXPECT_EQ(count_spans_overlapping({}, 4, 8, 3), 3u);
    std::vector<tovu::daw::Note> notes(3);
    notes[0].start = 4;
    notes[1].start = 7.999;
    notes[2].start = 8;
    // The start of the range is included and the end is not: 4 and 7.999 count, 8 does not.
    EXPECT_EQ(count_notes_starting_in(notes, 4, 8, 0), 2u);
}

TEST(SpareSteps, ShiftedAnalysedLists) {
    AnalysedPiece piece;
    piece.melody = {{0, 1, 0.8, 64}};
    tovu::music::FittedChord c;
    c.start = 0;
    c.length = 4;
    c.root = 0;
    c.tones = {0, 4, 7};
    piece.chords = {c};
    // Two bars of 4 beats move every start by 8.
    piece.bar_offset = 2;
    const ShiftedLists out = shift_analysed_lists(piece);
    ASSERT_EQ(out.melody.size(), 1u);
    EXPECT_EQ(out.melody[0].start, 8);
    // Without this check an empty list would let the loop below pass without comparing anything.
    ASSERT_FALSE(out.chord_tones.empty());
    ASSERT_FALSE(out.bass.empty());
    for (const auto& n : out.chord_tones) EXPECT_GE(n.start, 8);
    EXPECT_EQ(out.bass[0].start, 8);
    EXPECT_EQ(piece.melody[0].start, 0);  // the input is untouched
}

}  // namespace
