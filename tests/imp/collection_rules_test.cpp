/*
 * Checks the list and text rules that decide which items survive: pieces of text, clips, notes,
 * effect slots, metadata and time-stamped entries. Some helpers return a new list, while the
 * remove, drop, keep and dedup ones edit the caller's list in place. The inputs sit on or just
 * beside each limit, so a changed comparison or tolerance shows up as a different list.
 */
#include <gtest/gtest.h>

#include "imp/collection_rules.h"

namespace tovu::imp {
namespace {

TEST(CollectionRules, SplitTrimmedDropsEmptyPieces) {
    EXPECT_EQ(split_trimmed("  kick | snare ||hat|", '|'), (std::vector<std::string>{"kick", "snare", "hat"}));
    EXPECT_TRUE(split_trimmed("", '|').empty());
}

// Reading stops at the first piece that is not a number from 0 to 255, so "12-x-40" gives 12
// without 40, and "-5" gives nothing because its first piece is empty. Size is judged by value,
// not digit count: many leading zeros still read as 7. A range is not expanded.
TEST(CollectionRules, DashNumbers) {
    struct Case {
        const char* text;
        std::vector<std::uint8_t> want;
    };
    const Case cases[] = {
        {"60-127", {60, 127}}, {"5", {5}}, {"12-x-40", {12}}, {"-5", {}}, {"300", {}}, {"+7- 9", {7, 9}}, {"", {}},
        {"0047-060", {47, 60}}, {"000000000000000000007", {7}}, {"0256", {}}, {"99999999999", {}}, {"+", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(dash_numbers(c.text), c.want) << c.text;
}

// A score of exactly 0.35 passes, and a name with no score, such as "c", is left out.
TEST(CollectionRules, MelodyNamesKeepTheThresholdScore) {
    EXPECT_EQ(melody_part_names({"a", "b", "c"}, {0.35, 0.3499}), std::vector<std::string>{"a"});
}

// Both bounds move slightly earlier, so a clip a rounding error before 4 counts as inside and one
// just before 8 belongs to the next range.
TEST(CollectionRules, ClipsInRangeUseTheShiftedBounds) {
    std::vector<daw::Clip> clips(3);
    clips[0].start = 3.9999995;
    clips[1].start = 7.9999995;
    clips[2].start = 5;
    remove_clips_in_range(clips, 4, 8);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_DOUBLE_EQ(clips[0].start, 7.9999995);
}

TEST(CollectionRules, AccompanimentSkipsOnlyTracksWithSungWords) {
    std::vector<daw::Track> tracks(3);
    for (std::size_t i = 0; i < 3; ++i) {
        daw::Clip c;
        c.start = 4.0 * static_cast<double>(i);
        daw::Note n;
        n.start = 1;
        n.key = static_cast<std::uint8_t>(60 + i);
        c.notes.push_back(n);
        tracks[i].clips.push_back(c);
    }
    tracks[1].clips[0].notes[0].lyric = "@hold";  // an instruction, not a word
    tracks[2].clips[0].notes[0].lyric = "love";
    // Track 0 is left out by its index and track 2 by its word. The note from track 1 moves to
    // song time, 4 + 1 = 5, and loses its lyric.
    const std::vector<daw::Note> notes = accompaniment_notes(tracks, 0);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].key, 61);
    EXPECT_DOUBLE_EQ(notes[0].start, 5.0);
    EXPECT_TRUE(notes[0].lyric.empty());
}

TEST(CollectionRules, SmallListRules) {
    std::vector<daw::FxSlot> chain(3);
    chain[0].name = "Ducker";
    chain[1].name = "EQ";
    chain[2].name = "ducker";
    remove_ducker_slots(chain);
    ASSERT_EQ(chain.size(), 2u);
    // The name match is case-sensitive, so the lowercase slot stays.
    EXPECT_EQ(chain[1].name, "ducker");

    std::vector<std::pair<std::string, std::string>> meta{{"ai.genre", "pop"}, {"sections", "0:4:a"}, {"k", "v"}};
    meta_remove_ai_genre(meta);
    meta_remove_sections(meta);
    EXPECT_EQ(meta.size(), 1u);

    std::vector<std::string> texts{"a", "a", "", "b", "a"};
    dedup_adjacent_texts(texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "", "b", "a"}));
    drop_empty_texts(texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "a"}));

    std::vector<NamedSpan> spans{{"a", 0, 4}, {"b", 4, 4}, {"c", 5, 1}};
    keep_forward_spans(spans);
    EXPECT_EQ(spans.size(), 1u);

    EXPECT_EQ(valid_track_indices({0, 5, 2}, 3), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(absolute_gate_keep({1.2e-7f, 1e-7f, 1.0f}), (std::vector<float>{1.2e-7f, 1.0f}));

    // At time 100 with a limit of 10, stamp 10 is 90 old and goes. Stamp 120 lies ahead of the
    // clock and must stay; a plain unsigned 100 - 120 would wrap to a huge age and drop it.
    std::vector<std::pair<std::uint64_t, int>> stamped{{10, 1}, {95, 2}, {120, 3}};
    drop_stale_entries(stamped, 100, 10);
    ASSERT_EQ(stamped.size(), 2u);
    EXPECT_EQ(stamped[0].second, 2);
    EXPECT_EQ(stamped[1].second, 3);
}

}  // namespace
}  // namespace tovu::imp
