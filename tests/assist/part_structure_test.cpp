/*
 * Checks finding repeated bars in a note list, comparing bars, detecting a period, placing phrases
 * on a timeline and repeating a pattern to a given length. The loop and structure tests mostly
 * write a clip as one letter per bar, which bars_of turns into notes. Times are in beats, with
 * four beats to a bar. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "assist/part_structure.h"

using namespace tovu::assist;

namespace {

// One bar per letter: each letter is a distinct pattern, '_' an empty bar.
std::vector<TheoryNote> bars_of(const std::string& letters) {
    std::vector<TheoryNote> out;
    for (std::size_t b = 0; b < letters.size(); ++b) {
        // Skipping still advances b, so the empty bar keeps its place and later letters start four
        // beats further on.
        if (letters[b] == '_') continue;
        // A bar uses only keys k and k + 1 while letters lie three apart: A plays 40 and 41, B 43
        // and 44, so different letters share no key.
        const int k = 40 + (letters[b] - 'A') * 3;
        for (int s = 0; s < 4; ++s) out.push_back({4.0 * b + s, 0.5, 0.8, static_cast<std::uint8_t>(k + (s % 2))});
    }
    return out;
}

}  // namespace

TEST(PartStructure, FindLoops) {
    using V = std::vector<LoopSpan>;
    // A wanted span reads first bar, pattern length in bars, repetitions, pattern number. In ABCDE
    // nothing repeats, so the stretch is cut after four bars; in ABCD_ABCD both spans get number 0
    // because their content is equal.
    struct Case {
        std::string bars;
        V want;
    } cases[] = {
        {"AAAA", {{0, 1, 4, 0}}},
        {"AABB", {{0, 1, 2, 0}, {2, 1, 2, 1}}},
        {"ABAB", {{0, 2, 2, 0}}},
        {"AAAAAAAA", {{0, 1, 8, 0}}},
        {"_AA", {{1, 1, 2, 0}}},
        {"ABCDE", {{0, 4, 1, 0}, {4, 1, 1, 1}}},
        {"A__B", {{0, 1, 1, 0}, {3, 1, 1, 1}}},
        {"ABCD_ABCD", {{0, 4, 1, 0}, {5, 4, 1, 0}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(find_loops(bars_of(c.bars), static_cast<std::uint32_t>(c.bars.size())), c.want) << c.bars;
    EXPECT_TRUE(find_loops({}, 8).empty());
    EXPECT_TRUE(find_loops(bars_of("A"), 0).empty());
    // Huge bar counts are capped.
    EXPECT_LE(find_loops(bars_of("A"), 4'000'000'000u).size(), 4096u);
}

TEST(PartStructure, SignaturesAndSimilarity) {
    // The first note lies half a millionth of a beat before bar 1 and still counts as its step 0.
    // Beat 4.5 is two sixteenths in, hence step 2, and the duplicate merges.
    auto s = bar_signature({{3.9999995, 1, 1, 60}, {4.5, 1, 1, 62}, {4.5, 1, 1, 62}}, 1);
    EXPECT_EQ(s, (BarSignature{{60, 0}, {62, 2}}));
    EXPECT_EQ(bar_signatures({{3.9999995, 1, 1, 60}, {4.5, 1, 1, 62}}, 0, 2)[1], s);
    EXPECT_EQ(bar_similarity({}, {}), 1.0);
    EXPECT_EQ(bar_similarity({}, s), 0.0);
    EXPECT_DOUBLE_EQ(bar_similarity(s, BarSignature{{60, 0}}), 0.5);
}

TEST(PartStructure, DetectStructure) {
    // Shifts of 2 and 4 bars match equally well here, so the shortest period has to win.
    auto g = detect_structure(bars_of("ABABABAB"), 8);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->period, 2u);
    EXPECT_EQ(g->start, 0u);
    EXPECT_DOUBLE_EQ(g->score, 1.0);
    EXPECT_TRUE(detect_structure(bars_of("AB"), 2));
    EXPECT_FALSE(detect_structure(bars_of("A"), 1));
    EXPECT_FALSE(detect_structure({{0, 1, 1, 60}, {1, 1, 1, 60}, {2, 1, 1, 60}}, 4));
    auto four = detect_structure(bars_of("ABCDABCDABCD"), 12);
    ASSERT_TRUE(four);
    EXPECT_EQ(four->period, 4u);
}

TEST(PartStructure, PhrasePlacements) {
    auto one = plan_phrase_placements({{0, 12, 5}}, 48 * 4, {});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].source, 0u);
    EXPECT_EQ(one[0].bars, 3u);
    // source is the index in the input list, so the candidate at beat 16 comes first as 2.
    auto two = plan_phrase_placements({{64, 80, 3}, {32, 48, 9}, {16, 32, 9}}, 400, {});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].source, 2u);
    EXPECT_EQ(two[1].source, 1u);
    // 10 beats round up to 3 bars, but 20 beats (5 bars) become 8 and 36 (9 bars) become 16; 200
    // beats stop at 32 bars.
    struct Len {
        double beats;
        std::uint32_t bars;
    } lens[] = {{20, 8}, {36, 16}, {200, 32}, {10, 3}, {1, 1}};
    for (const auto& l : lens) EXPECT_EQ(placement_of_candidate({0, l.beats, 1}, 0).bars, l.bars) << l.beats;
    auto rep = plan_phrase_placements({{0, 32, 1}}, 400, {{150, 32}});
    ASSERT_EQ(rep.size(), 2u);
    EXPECT_EQ(rep[1].repeat_of, 0u);
    // Beat 150 is 37.5 bars in, so the repeat moves to the bar line at 38 * 4 = 152.
    EXPECT_DOUBLE_EQ(rep[1].start, 152);
    EXPECT_EQ(rep[1].bars, 8u);
    auto grid = plan_phrase_placements({{0, 32, 1}}, 400, {});
    ASSERT_EQ(grid.size(), 2u);
    EXPECT_DOUBLE_EQ(grid[1].start, 256);
    // The repeat would start at beat 256, past this end.
    EXPECT_EQ(plan_phrase_placements({{0, 32, 1}}, 252, {}).size(), 1u);
    EXPECT_EQ(plan_phrase_placements({{0, 12, 1}}, 400, {}).size(), 1u);
    EXPECT_TRUE(plan_phrase_placements({}, 400, {}).empty());
}

TEST(PartStructure, LoopFill) {
    // A 2-bar pattern whose last note (key 60) sits off the beat in bar 2.
    std::vector<TheoryNote> notes{{0, 1, 0.5, 48}, {2, 1, 0.5, 50}, {4, 1, 0.5, 52}, {7.5, 2, 0.5, 60}};
    // Two bars are 8 beats, so repetitions start at 0, 8, 16 and 24, the last one cut at beat 30.
    auto out = loop_fill_notes(notes, 30, 2, 0, 7);
    for (const auto& n : out) {
        EXPECT_LT(n.start, 30 - 0.000001);
        EXPECT_LE(n.start + n.length, 30 + 1e-9);
    }
    // Repetition 3 is a fill: the last note rises an octave unless dropped.
    bool raised = false;
    for (const auto& n : out)
        if (n.start >= 24 && n.key == 72) raised = true;
    const bool dropped = [&] {
        for (const auto& n : out)
            if (n.start == 24 + 7.5) return false;
        return true;
    }();
    EXPECT_TRUE(raised || dropped);
    EXPECT_EQ(loop_fill_notes(notes, 30, 2, 0, 7).size(), out.size());
    // Plain first repetition keeps weights; the varied second changes them
    // by one of the five factors.
    EXPECT_DOUBLE_EQ(out[0].weight, 0.5);
    EXPECT_TRUE(loop_fill_notes(notes, -5, 2, 0, 7).empty());
    EXPECT_TRUE(loop_fill_notes(notes, std::nan(""), 2, 0, 7).empty());
    EXPECT_TRUE(loop_fill_notes({}, 30, 2, 0, 7).empty());
    // A huge length is capped at 4,096 repetitions.
    EXPECT_EQ(loop_fill_notes({{0, 1, 0.5, 60}}, 1e18, 1, 0, 1).size(), 4096u);
    // An octave above 120 is 132, beyond the MIDI limit of 127 though it fits in 8 bits.
    std::vector<TheoryNote> high{{0, 1, 0.5, 48}, {3.5, 0.5, 0.5, 120}};
    for (const auto& n : loop_fill_notes(high, 64, 1, 0, 3)) EXPECT_NE(n.key, 132);
}
