/*
 * Checks the rules that choose where chop edits go: which bars qualify, which notes lie in a
 * window or reach its end, which edit kind may be placed next, and which values count as peaks.
 * Bars are numbered from 0 and last four beats, so bar b ends at beat 4 * (b + 1). Much of the
 * data sits just on either side of a tolerance, so small changes to a limit show up here.
 */
#include "seqhelp/chop_gesture_selectors.h"

#include <gtest/gtest.h>

namespace tovu::seqhelp {
namespace {

// The default key of 60 is why the key list further down holds three equal values.
struct SelectorNote {
    double start = 0;
    double len = 1;
    std::uint8_t key = 60;
};

TEST(ChopGestureSelectors, BarPatternsAndEnds) {
    struct Case {
        // The plain bar selectors share this signature, bar and then length in beats, so one table
        // can drive them all.
        bool (*select)(std::uint64_t, double);
        std::uint64_t bar;
        double length;
        bool accepted;
    };
    // A bar must match the pattern and also end within the length. Bar 1 ends at beat 8: 7.9999995
    // is within the tolerance, 7.99999 is not. Bar 13 fits 5 of 8 but ends at 56, past 24.
    const Case cases[] = {
        {edit_bars_1_of_4, 1, 8.0, true},   {edit_bars_2_of_4, 2, 8.0, false},
        {edit_bars_1_of_4, 1, 7.9999995, true}, {edit_bars_1_of_4, 1, 7.99999, false},
        {edit_bars_1_of_4, 5, 100.0, true}, {edit_bars_1_of_4, 2, 100.0, false},
        {edit_bars_0_of_4_after_first, 0, 100.0, false}, {edit_bars_0_of_4_after_first, 4, 20.0, true},
        {edit_bars_0_of_4_after_first, 4, 19.0, false},  {edit_bars_0_of_4, 0, 4.0, true},
        {edit_bars_5_of_8, 5, 24.0, true},  {edit_bars_5_of_8, 13, 24.0, false},
        {edit_bars_6_of_8, 6, 28.0, true},  {edit_bars_6_of_8, 14, 100.0, true},
        {edit_bars_3_of_4, 3, 16.0, true},  {edit_bars_3_of_4, 7, 16.0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.select(c.bar, c.length), c.accepted) << c.bar << " in " << c.length;
}

TEST(ChopGestureSelectors, ReservedBars) {
    // The last argument names a reserved bar, refused even though it fits the pattern and the
    // length; nullopt reserves nothing.
    EXPECT_FALSE(edit_bars_7_of_8_free(7, 64.0, 7));
    EXPECT_TRUE(edit_bars_7_of_8_free(15, 64.0, 7));
    EXPECT_FALSE(edit_bars_7_of_8_free(15, 60.0, 7));  // bar 15 ends at beat 64
    EXPECT_TRUE(edit_bars_7_of_8_free(7, 64.0, std::nullopt));
    EXPECT_FALSE(edit_bars_3_of_4_free(3, 16.0, 3));
    EXPECT_TRUE(edit_bars_3_of_4_free(3, 16.0, 7));
}

TEST(ChopGestureSelectors, NoteWindows) {
    const SelectorNote notes[] = {{0.0, 0.99}, {1.9999995, 0.989}, {2.0, 2.0}, {3.0, 1.0}};
    // Note 1 starts 0.0000005 before the window and still counts, so the start has a tolerance.
    EXPECT_TRUE(notes_starting_in_span<SelectorNote>(1, notes, 2.0, 3.0));
    EXPECT_FALSE(notes_starting_in_span<SelectorNote>(3, notes, 2.0, 3.0));  // no tolerance at the end
    EXPECT_TRUE(gesture_notes_in_window<SelectorNote>(2, notes, 2.0, 3.0));
    EXPECT_FALSE(gesture_notes_in_window<SelectorNote>(3, notes, 2.0, 3.0000005));  // the end is pulled in by 1e-6
    // A length of 0.99 is long enough and 0.989 is not.
    EXPECT_TRUE(gesture_long_note<SelectorNote>(0, notes));
    EXPECT_FALSE(gesture_long_note<SelectorNote>(1, notes));

    const std::size_t order[] = {1, 3, 0};
    // The order list holds indices into notes. Note 1 is too short, so the search goes on to 3 and
    // returns that note index, not its place in the list.
    EXPECT_EQ(first_long_gesture_note<SelectorNote>(order, notes), 3u);
    EXPECT_EQ(first_long_gesture_note<SelectorNote>(std::span(order, 1), notes), std::nullopt);
    EXPECT_EQ(first_long_gesture_note<SelectorNote>({}, notes), std::nullopt);
    // End 4: note 3 ends at 4, note 2 at 4 as well, note 0 at 0.99.
    EXPECT_TRUE(gesture_note_reaches_end<SelectorNote>(2, notes, 4.05));
    // A note may stop 0.05 beats before the end but not 0.06.
    EXPECT_FALSE(gesture_note_reaches_end<SelectorNote>(2, notes, 4.06));
    EXPECT_EQ(first_note_reaching_end<SelectorNote>(order, notes, 4.0), 3u);
    EXPECT_EQ(keys_of_indexed_notes<SelectorNote>(order, notes), (std::vector<std::uint8_t>{60, 60, 60}));

    // Leaves the pitch unknown for notes longer than 1.5, here just note 2. A pitch of 0 still
    // counts as known.
    const auto pitch_known = [](const SelectorNote& n) -> std::optional<float> {
        if (n.len > 1.5) return std::nullopt;
        return 0.0f;
    };
    EXPECT_TRUE(notes_with_slice_pitch_in_beat<SelectorNote>(1, notes, 2.0, pitch_known));
    EXPECT_FALSE(notes_with_slice_pitch_in_beat<SelectorNote>(2, notes, 2.0, pitch_known));  // no known pitch
    EXPECT_FALSE(notes_with_slice_pitch_in_beat<SelectorNote>(3, notes, 2.0, pitch_known));  // starts a beat later
}

TEST(ChopGestureSelectors, EditKindChoice) {
    const auto fits_all = [](std::uint8_t) { return true; };
    const auto fits_none = [](std::uint8_t) { return false; };
    struct Case {
        std::vector<std::uint8_t> codes;
        std::vector<std::uint8_t> placed;
        std::vector<std::uint8_t> blocked;
        std::optional<std::uint8_t> first;
    };
    // Kinds already placed can rule out others: 12 stops 7, 13 stops 9, and 7 stops 8, 12 and
    // itself. In the first row 7 is refused and 9 is taken.
    const Case cases[] = {
        {{7, 9}, {12}, {}, 9},
        {{9}, {13}, {}, std::nullopt},
        {{13, 4}, {9}, {}, 4},
        {{8, 12, 7}, {7}, {}, std::nullopt},
        {{7}, {8}, {}, std::nullopt},
        {{7}, {4}, {}, 7},
        {{3, 5}, {3}, {5}, std::nullopt},  // placed, then blocked
        {{}, {}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        EditSlot slot;
        slot.placed = c.placed;
        slot.blocked = c.blocked;
        EXPECT_EQ(first_allowed_edit_kind(c.codes, slot, fits_all), c.first);
    }
    EditSlot slot;
    const std::uint8_t codes[] = {2, 3};
    EXPECT_EQ(first_allowed_edit_kind(codes, slot, fits_none), std::nullopt);
    // The callback has the final say on a kind the slot would allow, so 2 is passed over for 3.
    EXPECT_EQ(first_allowed_edit_kind(codes, slot, [](std::uint8_t k) { return k == 3; }), 3);
    // Kinds recorded for a slot matter only when that slot is the current one: slot 2 skips kind
    // 2, slot 1 still takes it.
    slot.slot_kinds[2] = {2};
    slot.slot = 2;
    EXPECT_EQ(first_allowed_edit_kind_for_slot(codes, slot, fits_all), 3);
    slot.slot = 1;
    EXPECT_EQ(first_allowed_edit_kind_for_slot(codes, slot, fits_all), 2);

    const std::uint8_t list[] = {15, 18, 4, 15, 18};
    std::size_t cursor = 0;
    EXPECT_EQ(next_edit_kind_skipping(list, cursor, true), 4);
    // The cursor stops just past the kind returned, so the next call resumes there; a failed
    // search leaves it at the end of the list.
    EXPECT_EQ(cursor, 3u);
    EXPECT_EQ(next_edit_kind_skipping(list, cursor, true), std::nullopt);
    EXPECT_EQ(cursor, 5u);
    cursor = 0;
    // Without the flag 18 is allowed, but 15 is still skipped.
    EXPECT_EQ(next_edit_kind_skipping(list, cursor, false), 18);
}

TEST(ChopGestureSelectors, KeyDetectPeaks) {
    const float v[] = {0.0f, 1.0f, 1.0f, 0.5f, 0.1f, 0.15f, 0.1f};
    struct Case {
        std::size_t i;
        bool peak;
    };
    // On the plateau at 1 and 2 only the first index counts. Index 5 is a local peak, but 0.15 is
    // below a fifth of the maximum 1.0.
    const Case cases[] = {{0, false}, {1, true}, {2, false}, {3, false}, {5, false}, {6, false}};
    for (const Case& c : cases) EXPECT_EQ(key_detect_peak(c.i, v, 1.0f), c.peak) << c.i;
    EXPECT_TRUE(key_detect_peak(5, v, 0.5f));  // above a fifth of a lower maximum
}

}  // namespace
}  // namespace tovu::seqhelp
