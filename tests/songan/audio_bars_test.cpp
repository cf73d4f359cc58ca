// Song structure from bar measures: the novelty peaks that become section
// boundaries, grouping by similarity, merging of short repeats, and what a
// silent song gives.
#include <gtest/gtest.h>

#include <vector>

#include "songan/audio_bars.h"

namespace tovu::songan {
namespace {

std::vector<std::vector<double>> blocks_similarity(const std::vector<int>& block_of_bar) {
    const std::size_t n = block_of_bar.size();
    std::vector<std::vector<double>> s(n, std::vector<double>(n));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) s[i][j] = block_of_bar[i] == block_of_bar[j] ? 1.0 : 0.2;
    return s;
}

TEST(AudioBars, SimilarityOfBarVectors) {
    EXPECT_DOUBLE_EQ(bar_similarity({1, 0}, {1, 0}), 1.0);
    EXPECT_DOUBLE_EQ(bar_similarity({1, 0}, {-1, 0}), 0.0);
    EXPECT_DOUBLE_EQ(bar_similarity({1, 0}, {0, 1}), 0.5);
    EXPECT_DOUBLE_EQ(bar_similarity({0, 0}, {1, 0}), 0.5);
}

TEST(AudioBars, NoveltyPeaksAtAChange) {
    // 16 bars: the material changes at bar 8.
    std::vector<int> blocks(16, 0);
    for (std::size_t i = 8; i < 16; ++i) blocks[i] = 1;
    const auto s = blocks_similarity(blocks);
    const auto nov = bar_novelty(s, std::vector<double>(16, 0.5));
    EXPECT_EQ(nov.front(), 0);
    EXPECT_EQ(nov.back(), 0);
    for (std::size_t b = 1; b + 1 < 16; ++b)
        if (b != 8) { EXPECT_LT(nov[b], nov[8]) << b; }
    EXPECT_EQ(section_boundaries(nov), (std::vector<std::uint64_t>{8}));

    // Under 16 bars the kernel is at most 2 bars wide: a change 2 bars in
    // still scores with the full kernel.
    std::vector<int> short_blocks(10, 0);
    for (std::size_t i = 5; i < 10; ++i) short_blocks[i] = 1;
    const auto short_nov = bar_novelty(blocks_similarity(short_blocks), std::vector<double>(10, 0.5));
    EXPECT_GT(short_nov[5], 0);
    EXPECT_EQ(short_nov[3], 0);  // a 2-wide kernel never reaches across bar 5 from bar 3
}

TEST(AudioBars, BoundaryRules) {
    struct Case {
        const char* what;
        std::vector<double> novelty;
        std::vector<std::uint64_t> expected;
    };
    const std::vector<Case> cases = {
        {"bar 3 is too early; the last bar is never a candidate", {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {}},
        {"3 apart: only the higher", {0, 0, 0, 0, 0, 0, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0}, {6}},
        {"a bar on a multiple of 4 wins over an equal earlier one", {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
         {8}},
        {"equal and 4 apart: both", {0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, {5, 9}},
        {"two bars from the end is still a boundary", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}, {13}},
        {"flat: nothing stands out", std::vector<double>(20, 0.25), {}},
        {"silence", std::vector<double>(20, 0.0), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(section_boundaries(c.novelty), c.expected) << c.what;
}

TEST(AudioBars, GroupingBySimilarity) {
    // A B A: the third segment joins the first group; C opens a new one.
    std::vector<int> blocks;
    for (int b : {0, 1, 0, 2})
        for (int i = 0; i < 4; ++i) blocks.push_back(b);
    const auto s = blocks_similarity(blocks);
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> segs = {{0, 4}, {4, 4}, {8, 4}, {12, 4}};
    EXPECT_EQ(group_segments(segs, s), (std::vector<std::uint64_t>{0, 1, 0, 2}));
}

AudioFrames silent_frames(std::size_t n) {
    AudioFrames f;
    f.count = n;
    f.values.assign(n * kFrameMeasures, 0.0f);
    f.frame_rate = 20;
    return f;
}

TEST(AudioBars, SilenceIsOneFullIntensitySection) {
    const std::size_t n = 400;
    AudioFrames f = silent_frames(n);
    OnsetCurves c;
    c.flux.assign(n, 0);
    c.low.assign(n, 0);
    c.chord.assign(n, 0);
    c.high.assign(n, 0);
    AudioBarGrid g{10, 40, 0, 10, 0};
    const AudioBars bars = measure_audio_bars(f, c, g);
    ASSERT_EQ(bars.intensity.size(), 10u);
    for (double x : bars.intensity) EXPECT_EQ(x, 1.0);
    for (double x : bars.db) EXPECT_NEAR(x, -120, 1e-9);
    ASSERT_EQ(bars.sections.size(), 1u);
    EXPECT_EQ(bars.sections[0].bars, 10u);
    EXPECT_EQ(bars.sections[0].energy, 1.0);
    EXPECT_EQ(bars.sections[0].build, 0.0);  // the last section never builds
}

TEST(AudioBars, RepeatsMergeUpToSixteenBars) {
    // Three 8-bar segments of one group at 0.50, 0.55 and 0.50: the first two
    // make 16 bars; a third would make 17, so it starts a section.
    std::vector<double> intensity(24, 0.5), active(24, 0.0);
    for (std::size_t b = 8; b < 16; ++b) intensity[b] = 0.55;
    for (std::size_t b = 0; b < 4; ++b) active[b] = 1;
    const auto merged = merge_segments({{0, 8}, {8, 8}, {16, 8}}, {0, 0, 0}, intensity, active);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].bars, 16u);
    EXPECT_NEAR(merged[0].energy, 0.525, 1e-12);
    EXPECT_NEAR(merged[0].activity, 0.25, 1e-12);
    EXPECT_EQ(merged[1].start_bar, 16u);
    // Another group, or a jump in intensity of 0.12, keeps them apart.
    EXPECT_EQ(merge_segments({{0, 4}, {4, 4}}, {0, 1}, intensity, active).size(), 2u);
    std::vector<double> jump(8, 0.3);
    for (std::size_t b = 4; b < 8; ++b) jump[b] = 0.42;
    EXPECT_EQ(merge_segments({{0, 4}, {4, 4}}, {0, 0}, jump, active).size(), 2u);
}

}  // namespace
}  // namespace tovu::songan
