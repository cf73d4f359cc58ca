/*
 * Tests how per-span key scores become key regions, how short regions are merged away, and how a
 * key is looked up by time. Decoding weighs each span's score against a cost for changing key, and
 * the region ends fall on whole spans. The edge cases are silence, times outside the regions, and
 * totals that are not a multiple of the span or not finite.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "music/key_regions.h"

namespace tovu::music {
namespace {

KeyRegion region_of(double a, double b, int tonic) { return KeyRegion{a, b, 1.0, MusicKey{0, static_cast<std::uint8_t>(tonic)}}; }

TEST(KeyRegionMerge, ShortRegionsJoinTheLongerNeighbour) {
    struct Case {
        std::vector<KeyRegion> in;
        std::vector<KeyRegion> want;
    };
    // The limit is 20 beats. In the first row the 8-beat region joins its right neighbour, which
    // is 40 long against 24 on the left. In the third row both neighbours share a key, so all
    // three become one region. A lone short region stays, having nothing to join.
    const Case cases[] = {
        {{region_of(0, 24, 9), region_of(24, 32, 11), region_of(32, 72, 0)}, {region_of(0, 24, 9), region_of(24, 72, 0)}},
        {{region_of(0, 40, 9), region_of(40, 48, 11), region_of(48, 88, 0)}, {region_of(0, 48, 9), region_of(48, 88, 0)}},
        {{region_of(0, 30, 9), region_of(30, 34, 11), region_of(34, 64, 9)}, {region_of(0, 64, 9)}},
        // Both regions short: the longer keeps its key.
        {{region_of(0, 12, 0), region_of(12, 16, 7)}, {region_of(0, 16, 0)}},
        {{region_of(0, 4, 7), region_of(4, 16, 0)}, {region_of(0, 16, 0)}},
        {{region_of(0, 8, 5)}, {region_of(0, 8, 5)}},
    };
    for (const Case& c : cases) {
        const auto got = merge_short_key_regions(c.in, 20);
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].start, c.want[i].start);
            EXPECT_EQ(got[i].end, c.want[i].end);
            EXPECT_EQ(got[i].key, c.want[i].key);
        }
    }
}

TEST(KeyRegionLookup, OutsideUsesTheLastRegion) {
    const std::vector<KeyRegion> r{region_of(4, 8, 2), region_of(8, 12, 7)};
    EXPECT_EQ(key_at_time(r, 5).tonic, 2);
    EXPECT_EQ(key_at_time(r, 100).tonic, 7);
    // A time before the first region also gets the last region's key, not the first's.
    EXPECT_EQ(key_at_time(r, 0).tonic, 7);
    // Without regions the mode is 2, neither major (0) nor minor (1).
    EXPECT_EQ(key_at_time({}, 0).mode, 2);
}

TEST(KeyRegionDecode, ChangesCostOne) {
    // A one-span excursion pays two changes; it is taken only when it scores
    // the other key more than 2 above the surrounding key.
    auto run = [](double excursion) {
        std::vector<KeyScores> s(5);
        for (auto& row : s) row.fill(0.0);
        for (int t = 0; t < 5; ++t) s[t][0] = 1.0;
        s[2][0] = 0.0;
        s[2][5] = excursion;
        return decode_key_regions(s, {0, 0, 0, 0, 0}, 4, 20);
    };
    // Staying scores 4 spans x 1.0 = 4. Leaving and returning scores 4 + excursion - 2, so 1.9
    // gives 3.9 and loses, while 2.5 gives 4.5 and wins.
    EXPECT_EQ(run(1.9).size(), 1u);
    EXPECT_EQ(run(2.5).size(), 3u);
    std::vector<KeyScores> silent(3);
    for (auto& row : silent) row.fill(0.0);
    // Silent spans still yield a region, in C major. It ends at 3 spans x 4 = 12, not at the total
    // of 10.
    const auto all_silent = decode_key_regions(silent, {1, 1, 1}, 4, 10);
    ASSERT_EQ(all_silent.size(), 1u);
    EXPECT_EQ(all_silent[0].key, (MusicKey{0, 0}));
    EXPECT_EQ(all_silent[0].end, 12);
}

TEST(KeyRegionSpans, CountsAndSilence) {
    EXPECT_TRUE(song_key_regions({{{}, 1.0}}, 16, 4).empty());
    const std::vector<TheoryNote> c_major{{0, 4, 1, 60}, {0, 4, 1, 64}, {0, 4, 1, 67}};
    const auto one = song_key_regions({{c_major, 1.0}}, 2, 4);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].end, 4);
    EXPECT_EQ(one[0].key, (MusicKey{0, 0}));
    // Totals are rounded up to whole spans: 10 beats take 3 spans and end at 12.
    EXPECT_EQ(song_key_regions({{c_major, 1.0}}, 10, 4).back().end, 12);
    EXPECT_EQ(span_harmony_analysis(c_major, 3, 4).back().end, 4);
    EXPECT_EQ(span_harmony_analysis(c_major, 1.0 / 0.0, 4).back().end, 4);
    EXPECT_EQ(span_harmony_analysis(c_major, 100000, 4).back().end, 16384);
    EXPECT_TRUE(span_harmony_analysis({}, 16, 4).empty());
}

}  // namespace
}  // namespace tovu::music
