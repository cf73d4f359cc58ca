/*
 * Checks generators that turn a range of step numbers into notes or grid cells. Pattern notes can
 * be requested by enum value or through a function named for one pattern. The end of a range is
 * excluded, and start time and key both follow from the absolute step number, so a run may begin
 * anywhere without changing what a step sounds like.
 */
#include "seqhelp/note_patterns.h"

#include <gtest/gtest.h>

namespace tovu::seqhelp {
namespace {

// The -1 defaults are values no pattern here writes, so a field the generator forgets to set fails
// its check.
struct FullNote {
    double start = -1;
    double len = -1;
    float vel = -1;
    float pan = -1;
    float cutoff = -1;
    float reso = -1;
    std::uint8_t key = 0;
};

TEST(NotePatterns, EachPatternsFirstCycle) {
    struct Case {
        NotePattern pattern;
        double beats_per_step, length;
        float velocity;
        std::vector<int> keys;  // steps 0 .. n - 1, then the cycle repeats
    } cases[] = {
        {NotePattern::LowChromatic, 2.0, 1.5, 0.9f, {40, 41, 42}},
        {NotePattern::BassMinorThird, 4.0, 3.5, 0.85f, {28, 31}},
        {NotePattern::HighChromatic, 2.0, 1.0, 0.85f, {74, 75, 76, 77, 78}},
        {NotePattern::DiminishedArp, 0.5, 0.2, 0.7f, {64, 67, 70, 73}},
        {NotePattern::LowWholeTone, 0.5, 0.3, 0.9f, {36, 38, 40, 42}},
        {NotePattern::MidChromatic, 1.0, 0.5, 0.85f, {72, 73, 74, 75, 76}},
        {NotePattern::AugmentedArp, 0.25, 0.15, 0.7f, {60, 64, 68, 72}},
    };
    for (const Case& c : cases) {
        const auto cycle = static_cast<std::int64_t>(c.keys.size());
        // Two full cycles are requested so that the wrap back to the first key is tested as well.
        const auto notes = pattern_notes<FullNote>(c.pattern, 0, 2 * cycle);
        ASSERT_EQ(notes.size(), static_cast<std::size_t>(2 * cycle));
        for (std::int64_t a = 0; a < 2 * cycle; ++a) {
            const FullNote& n = notes[static_cast<std::size_t>(a)];
            // Puts the pattern in the hundreds and the step in the last two digits of the failure
            // trace; the longest run has ten steps, so they cannot collide.
            SCOPED_TRACE(static_cast<int>(c.pattern) * 100 + a);
            EXPECT_EQ(n.start, c.beats_per_step * static_cast<double>(a));
            EXPECT_EQ(n.len, c.length);
            EXPECT_EQ(n.vel, c.velocity);
            EXPECT_EQ(n.key, c.keys[static_cast<std::size_t>(a % cycle)]);
            EXPECT_EQ(n.pan, 0.0f);
            EXPECT_EQ(n.cutoff, 0.5f);
            EXPECT_EQ(n.reso, 0.5f);
        }
    }
}

TEST(NotePatterns, LowChromaticOverSixSteps) {
    const auto notes = pattern_notes_low_chromatic<FullNote>(0, 6);
    std::vector<int> keys;
    std::vector<double> starts;
    for (const FullNote& n : notes) {
        keys.push_back(n.key);
        starts.push_back(n.start);
    }
    EXPECT_EQ(keys, (std::vector<int>{40, 41, 42, 40, 41, 42}));
    EXPECT_EQ(starts, (std::vector<double>{0, 2, 4, 6, 8, 10}));
}

TEST(NotePatterns, RunsStartWhereAsked) {
    // The steps are 3 and 4. Step 3 starts at 3 * 4 = 12 beats and is odd, so it takes the second
    // key, 31, although it opens the run.
    const auto notes = pattern_notes_bass_minor_third<FullNote>(3, 5);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].start, 12.0);
    EXPECT_EQ(notes[0].key, 31);
    EXPECT_EQ(notes[1].key, 28);
    EXPECT_TRUE(pattern_notes_high_chromatic<FullNote>(5, 5).empty());
    // A range whose end lies before its start gives no notes; it is not walked backwards.
    EXPECT_TRUE(pattern_notes_mid_chromatic<FullNote>(7, 2).empty());
}

TEST(NotePatterns, Grids) {
    EXPECT_EQ(eighth_grid(0, 3), (std::vector<std::pair<double, double>>{{0, 0.5}, {0.5, 0.5}, {1.0, 0.5}}));
    EXPECT_EQ(sixteenth_grid(2, 4), (std::vector<std::pair<double, double>>{{0.5, 0.25}, {0.75, 0.25}}));
    EXPECT_TRUE(eighth_grid(4, 4).empty());
    EXPECT_TRUE(sixteenth_grid(4, 1).empty());
    // Negative steps are accepted and land before beat zero: -2 * 0.5 = -1.
    EXPECT_EQ(eighth_grid(-2, -1), (std::vector<std::pair<double, double>>{{-1.0, 0.5}}));
}

}  // namespace
}  // namespace tovu::seqhelp
