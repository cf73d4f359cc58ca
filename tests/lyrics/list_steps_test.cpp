/*
 * Checks small list helpers on hand-made vectors: a backward search for a long note, one syllable
 * written over a chord, a count cut into even ranges, and numbers added to repeated names.
 */
#include "lyrics/list_steps.h"

#include <gtest/gtest.h>

namespace tovu::lyrics {
namespace {

TEST(LyricListSteps, LongNoteBack) {
    const std::vector<std::size_t> order = {0, 1, 2, 3, 4, 5, 6, 7};
    std::vector<double> len(8, 0.1);
    len[5] = 1.0, len[6] = 0.5, len[7] = 0.7;
    // The search goes from position 7 down to 5. Lengths 0.7 and 0.5 are too short, so it settles
    // on position 5 with 1.0.
    EXPECT_EQ(find_long_note_back(5, 8, order, len), 5u);
    len[5] = 0.75, len[6] = 0.8, len[7] = 0.2;
    EXPECT_EQ(find_long_note_back(5, 8, order, len), 6u);
    len[5] = len[6] = 0.5;
    EXPECT_FALSE(find_long_note_back(5, 8, order, len).has_value());
    // An empty range finds nothing and reads no element.
    EXPECT_FALSE(find_long_note_back(3, 3, order, len).has_value());
}

TEST(LyricListSteps, ChordLyricGroupsAndNames) {
    std::vector<std::string> lyrics = {"a", "b", "c", "d", "e", "f"};
    // With the flag set, only note 5 gets the syllable and the rest of the chord is cleared. The
    // result, 3, is the size of the chord.
    EXPECT_EQ(assign_chord_lyric(true, lyrics, {3, 4, 5}, 5, "la"), 3u);
    EXPECT_EQ(lyrics, (std::vector<std::string>{"a", "b", "c", "", "", "la"}));
    assign_chord_lyric(false, lyrics, {3, 4, 5}, 5, "di");
    EXPECT_EQ(lyrics, (std::vector<std::string>{"a", "b", "c", "di", "di", "di"}));
    using B = std::vector<std::pair<std::size_t, std::size_t>>;
    EXPECT_EQ(even_group_bounds(7, 3, 0, 3), (B{{0, 2}, {2, 4}, {4, 7}}));
    // The cuts fall at 0, 0, 1 and 2, which would leave the first group empty; it is widened to
    // one item, so it overlaps the second.
    EXPECT_EQ(even_group_bounds(2, 3, 0, 3), (B{{0, 1}, {0, 1}, {1, 2}}));
    EXPECT_TRUE(even_group_bounds(2, 0, 0, 3).empty());
    // A name that occurs once stays without a number.
    EXPECT_EQ(number_repeated_names({"Verse", "Chorus", "Verse"}),
              (std::vector<std::string>{"Verse 1", "Chorus", "Verse 2"}));
}

}  // namespace
}  // namespace tovu::lyrics
