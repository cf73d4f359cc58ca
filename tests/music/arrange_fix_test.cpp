/*
 * Checks two passes over a song's arrangement: tidy_clip_grid, which returns corrections for clips
 * lying slightly off, and arrange_sections, which splits a row of per-bar features into named
 * sections and drum fills. The clip test pairs near misses that are corrected with wider ones that
 * must be left alone, using a bit mask to pick the kinds of fix. The section test builds songs
 * from runs of equal bars through bars_of. Both work on plain values, so no project is needed.
 */
#include <gtest/gtest.h>

#include "music/arrange_fix.h"

namespace tovu::music {
namespace {

TEST(ClipGrid, StartsLengthsTrimsAndGaps) {
    // Whole beats, not bar lines: grid 1; 2.3 moves to 2, 2.4 stays.
    std::vector<ClipSpan> clips{{0, 0, 0, 1, 0, false}, {0, 1, 1, 1, 0, false}, {1, 0, 3, 1, 0, false},
                                {1, 1, 5, 1, 0, false}, {2, 0, 2.3, 1, 0, false}};
    // The mask bits are 1 for starts, 2 for lengths, 4 for trims and 8 for gaps; flags in a result
    // uses the same bits.
    auto f = tidy_clip_grid(clips, 1);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].start, 2);
    clips[4].start = 2.4;
    EXPECT_TRUE(tidy_clip_grid(clips, 1).empty());
    // An offset of 0.0001 counts as on the grid, so no fix is reported.
    EXPECT_TRUE(tidy_clip_grid({{0, 0, 0.0001, 4, 0, false}, {0, 1, 4, 4, 0, false}}, 1).empty());
    // The rounded length would cut the last note: 8 is too far, the clip stays.
    EXPECT_TRUE(tidy_clip_grid({{0, 0, 0, 3.9, 4.2, false}, {1, 0, 0, 4, 0, false}}, 2).empty());
    // The first clip runs half a beat into the next one on its track and is cut back to 4. An
    // overlap of 1.5 beats, below, is left alone.
    auto trim = tidy_clip_grid({{0, 0, 0, 4.5, 0, false}, {0, 1, 4, 4, 0, false}}, 4);
    ASSERT_EQ(trim.size(), 1u);
    EXPECT_EQ(trim[0].length, 4);
    EXPECT_EQ(trim[0].flags, 4u);
    EXPECT_TRUE(tidy_clip_grid({{0, 0, 0, 5.5, 0, false}, {0, 1, 4, 4, 0, false}}, 4).empty());
    // A gap of 0.3 beats is closed; one of 0.6, below, stays.
    auto gap = tidy_clip_grid({{0, 0, 0, 3.7, 0, false}, {0, 1, 4, 4, 0, false}}, 8);
    ASSERT_EQ(gap.size(), 1u);
    EXPECT_EQ(gap[0].flags, 8u);
    EXPECT_TRUE(tidy_clip_grid({{0, 0, 0, 3.4, 0, false}, {0, 1, 4, 4, 0, false}}, 8).empty());
    // The same 0.3 gap with the last field set: lengths, trims and gaps all leave such a clip
    // alone.
    EXPECT_TRUE(tidy_clip_grid({{0, 0, 0, 3.7, 0, true}, {0, 1, 4, 4, 0, false}}, 2 | 4 | 8).empty());
    EXPECT_TRUE(tidy_clip_grid({}, 15).empty());
}

std::vector<BarFeatures> bars_of(std::initializer_list<std::pair<int, BarFeatures>> runs) {
    std::vector<BarFeatures> out;
    for (const auto& [count, b] : runs)
        for (int i = 0; i < count; ++i) out.push_back(b);
    return out;
}

TEST(Sections, NamesAndFills) {
    const BarFeatures quiet{1, 4, 0, 0, false}, full{4, 16, 16, 4, false}, mid{2, 8, 8, 2, false};
    auto one = arrange_sections({full});
    ASSERT_EQ(one.sections.size(), 1u);
    EXPECT_EQ(one.sections[0].name, "main");
    EXPECT_TRUE(one.fills.empty());
    auto club = arrange_sections(bars_of({{8, quiet}, {8, full}, {8, quiet}, {8, full}}));
    ASSERT_GE(club.sections.size(), 3u);
    EXPECT_EQ(club.sections[0].name, "intro");
    EXPECT_EQ(club.sections[1].name, "drop");
    // The loudest run differs from `full` in its fourth value alone, 1 instead of 4, and a chorus
    // is expected somewhere.
    auto song = arrange_sections(bars_of({{8, quiet}, {8, mid}, {8, {4, 16, 16, 1, false}}, {8, quiet}}));
    bool chorus = false;
    for (const auto& s : song.sections) chorus = chorus || s.name == "chorus";
    EXPECT_TRUE(chorus);
    EXPECT_EQ(song.sections.back().name, "outro");
    // The drums stop at odd bar 13: the boundary falls on bar 14.
    const BarFeatures drummed{2, 8, 8, 0, false}, undrummed{2, 8, 0, 0, false};
    const auto odd = arrange_sections(bars_of({{13, drummed}, {7, undrummed}}));
    std::vector<std::uint64_t> starts;
    for (const auto& sec : odd.sections) starts.push_back(sec.start);
    // The split at 8 falls inside unchanged bars, so a boundary does not need a change in the
    // features.
    EXPECT_EQ(starts, (std::vector<std::uint64_t>{0, 8, 14}));
    // A three-bar tail joins the section before it.
    auto tail = arrange_sections(bars_of({{8, full}, {3, quiet}}));
    // Ends are exclusive: 8 + 3 bars end at 11.
    EXPECT_EQ(tail.sections.back().end, 11u);
    // A busy bar before bar 8 is a fill.
    auto fills = bars_of({{16, mid}});
    // Index 7 is the eighth bar, with 20 hits against 8 around it; the fill is the half-open range
    // 7..8.
    fills[7].drum_hits = 20;
    const auto withfill = arrange_sections(fills);
    ASSERT_FALSE(withfill.fills.empty());
    EXPECT_EQ(withfill.fills[0], (std::pair<std::uint64_t, std::uint64_t>{7, 8}));
}

}  // namespace
}  // namespace tovu::music
