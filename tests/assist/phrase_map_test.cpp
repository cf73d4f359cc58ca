#include <gtest/gtest.h>

#include <cmath>

#include "assist/phrase_map.h"

using namespace tovu::assist;

TEST(PhraseMap, FixedLengths) {
    struct Case {
        double end;
        double bars;
        std::size_t count;
        double last_start;
    } cases[] = {{40, 2, 5, 32}, {42, 2, 5, 32}, {44, 2, 6, 40}, {600, 100, 3, 512}, {40, 0.5, 3, 32}};
    for (const auto& c : cases) {
        auto m = articulation_points(0, c.end, {}, c.bars);
        ASSERT_EQ(m.size(), c.count) << c.end << " " << c.bars;
        EXPECT_DOUBLE_EQ(m.back().start, c.last_start);
        EXPECT_DOUBLE_EQ(m.back().end, c.end);
        EXPECT_TRUE(m.back().ends_run);
        for (std::size_t i = 1; i < m.size(); ++i) EXPECT_DOUBLE_EQ(m[i].start, m[i - 1].end);
    }
}

TEST(PhraseMap, ShortAndEmptySpans) {
    EXPECT_TRUE(articulation_points(0, 0.5, {}, 0).empty());
    EXPECT_TRUE(articulation_points(4, 2, {}, 0).empty());
    EXPECT_TRUE(articulation_points(0, std::nan(""), {}, 0).empty());
    auto one = articulation_points(0, 10, {}, 0);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_DOUBLE_EQ(one[0].end, 10);
    auto tiny = articulation_points(0, 2, {}, 0);
    ASSERT_EQ(tiny.size(), 1u);
}

TEST(PhraseMap, LabelsWithoutNotesFollowTheFixedPattern) {
    auto m = articulation_points(0, 16 * 10, {}, 4);
    const int want[] = {0, 0, 1, 0, 2, 2, 3, 2, 0, 0};
    ASSERT_EQ(m.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(m[i].label, want[i]) << i;
    // Occurrences count earlier phrases with the label; runs end where it changes.
    EXPECT_EQ(m[3].occurrence, 2);
    EXPECT_FALSE(m[0].ends_run);
    EXPECT_TRUE(m[1].ends_run);
    // Energy comes from the arc alone: highest near 69 % of the span.
    std::size_t peak = 0;
    for (std::size_t i = 0; i < m.size(); ++i)
        if (m[i].energy > m[peak].energy) peak = i;
    EXPECT_EQ(peak, 6u);
}

TEST(PhraseMap, RhythmLabelsAndDetection) {
    // A one-bar groove repeated for 8 bars, then a different one for 8 bars.
    std::vector<NoteSpan> notes;
    for (int bar = 0; bar < 16; ++bar) {
        const double b = bar * 4.0;
        if (bar < 8) {
            for (double o : {0.0, 1.0, 2.0, 3.0}) notes.push_back({b + o, 0.5});
        } else {
            for (double o : {0.5, 1.5, 2.75}) notes.push_back({b + o, 0.25});
        }
    }
    auto m = articulation_points(0, 64, notes, 2);
    ASSERT_EQ(m.size(), 8u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m[i].label, 0);
    for (int i = 4; i < 8; ++i) EXPECT_EQ(m[i].label, 1);
    EXPECT_TRUE(m[3].ends_run);
    EXPECT_EQ(m[5].occurrence, 1);
    // Detection keeps phrases of a common length that cover the span.
    auto d = articulation_points(0, 64, notes, 0);
    ASSERT_FALSE(d.empty());
    EXPECT_DOUBLE_EQ(d.back().end, 64);
}

TEST(PhraseMap, SimilarityAndOnsetSets) {
    EXPECT_EQ(rhythm_similarity({}, {}), 1.0);
    EXPECT_EQ(rhythm_similarity({}, {1}), 0.0);
    EXPECT_DOUBLE_EQ(rhythm_similarity({0, 4, 8}, {0, 8, 12}), 0.5);
    // Notes before the window round to step 0; duplicates merge.
    auto s = onset_set({{-0.0000005, 1}, {0.01, 1}, {1.0, 1}, {5, 1}}, 0, -1e-6, 4);
    EXPECT_EQ(s, (std::vector<std::uint32_t>{0, 4}));
}

TEST(PhraseMap, TwentySeventhRhythmReusesALabel) {
    // 27 one-bar phrases, each with a unique single onset step and so
    // dissimilar to each other.
    std::vector<NoteSpan> notes;
    for (int p = 0; p < 27; ++p) notes.push_back({p * 4.0 + (p % 16) * 0.25 + (p >= 16 ? 0.0 : 0.0), 0.1});
    // Make phrases 16..26 distinct from the first 16 by adding a second onset.
    for (int p = 16; p < 27; ++p) notes.push_back({p * 4.0 + 3.75 - (p - 16) * 0.25, 0.1});
    std::sort(notes.begin(), notes.end(), [](auto& a, auto& b) { return a.start < b.start; });
    auto m = articulation_points(0, 27 * 4, notes, 1);
    ASSERT_EQ(m.size(), 27u);
    int max_label = 0;
    for (const auto& p : m) max_label = std::max<int>(max_label, p.label);
    EXPECT_LE(max_label, 25);
}

TEST(PhraseMap, OnlyNotesStartingInsideTheSpanCount) {
    // A start within a millionth of a beat before the span counts; one further out does not,
    // even while it sounds into the span, which leaves the span without notes and so with the
    // fixed label pattern; so does a note at the end.
    struct Edge {
        double start;
        std::vector<int> labels;
    } edges[] = {{16 - 5e-7, {0, 1, 1, 1}}, {16 - 2e-6, {0, 0, 1, 0}}, {47.9, {0, 0, 0, 1}}, {48, {0, 0, 1, 0}}};
    for (const auto& c : edges) {
        const auto m = articulation_points(16, 48, {{c.start, 4}}, 2);
        std::vector<int> labels;
        for (const auto& p : m) labels.push_back(p.label);
        EXPECT_EQ(labels, c.labels) << c.start;
    }
}

TEST(PhraseMap, HugeSpansStayBounded) {
    // Detection over an absurd span must return, with at most 512 phrases.
    const auto m = articulation_points(0, 1e12, {{0, 1}, {4, 1}}, 0);
    ASSERT_FALSE(m.empty());
    EXPECT_LE(m.size(), 512u);
    EXPECT_DOUBLE_EQ(m.back().end, 1e12);
}
