/*
 * Checks note-list transforms that move keys along a scale, change timing or build a run, mostly
 * by comparing whole key lists. One motif feeds most of the table, so the transforms must leave
 * their input unchanged. line builds short inputs, and note_keys reduces a result to its keys.
 */
#include "song/motif_steps.h"

#include <gtest/gtest.h>

namespace {

using namespace tovu::song;
using tovu::music::MusicKey;
using tovu::music::TheoryNote;
using Keys = std::vector<std::int32_t>;

// The mode comes first, then the tonic, so {1, 9} is A minor.
const MusicKey kC{0, 0};
const MusicKey kAMinor{1, 9};

// Places one-beat notes end to end from 0, so four keys fill one bar of four beats.
Motif line(std::initializer_list<std::uint8_t> keys) {
    Motif out;
    double at = 0;
    for (std::uint8_t k : keys) out.push_back({at++, 1, 0.6, k});
    return out;
}

TEST(MotifSteps, ScaleMovesTableAndInputUntouched) {
    const Motif motif = line({60, 61, 64, 127});
    const Motif before = motif;
    // 61 lies outside C major and snaps down to 60 before it moves, so two steps down gives 57. In
    // the lift row 64 rises an octave and 65 does not, and 20 rises just once, to 32.
    struct Case {
        const char* name;
        Motif got;
        Keys keys;
        double first_start;
    } cases[] = {
        {"two bars", shift_notes_two_bars(motif), {60, 61, 64, 127}, 8},
        {"by bars", shift_notes_by_bars(motif, 3, kC), {62, 62, 65, 127}, 12},  // 61 snaps to 60 first; 127 is the top
        {"stepped", shift_notes_two_bars_stepped(motif, kC, -2), {57, 57, 60, 124}, 8},
        {"third", notes_up_a_third(motif, kC), {64, 64, 67, 127}, 0},
        {"one step", notes_up_one_step(motif, kC), {62, 62, 65, 127}, 0},
        {"minor step", notes_up_one_step(motif, kAMinor), {62, 62, 65, 127}, 0},
        {"second half", notes_step_second_half(motif, kC, 4), {60, 60, 65, 127}, 0},
        {"mirror", notes_mirrored(motif, kC, 64), {67, 67, 64, 0}, 0},  // 127 is 37 steps above the axis: C0 below it
        {"transpose up", notes_transposed_clamped(motif, 12), {72, 73, 76, 127}, 0},
        {"transpose down", notes_transposed_clamped(line({5}), -12), {0}, 0},
        {"lift", notes_lift_low_octave(line({64, 65, 100, 20}), 60), {76, 65, 100, 32}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(note_keys(c.got), c.keys) << c.name;
        ASSERT_FALSE(c.got.empty());
        EXPECT_EQ(c.got[0].start, c.first_start) << c.name;
        EXPECT_EQ(c.got[0].length, 1) << c.name;
    }
    EXPECT_EQ(motif, before);
}

TEST(MotifSteps, TimeChanges) {
    const Motif motif = {{0, 1, 0.5, 60}, {3.99, 0.5, 0.5, 62}, {4.0, 1, 0.5, 64}};
    // Doubling moves 3.99 to 7.98, inside the 8 beats, but 4.0 to 8.0, which is at the end, so
    // that note is dropped.
    const Motif wide = notes_augmented(motif, 8);
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_DOUBLE_EQ(wide[1].start, 7.98);
    EXPECT_DOUBLE_EQ(wide[1].length, 1.0);
    const Motif half = notes_halved(motif);
    EXPECT_DOUBLE_EQ(half[2].start, 2.0);
    EXPECT_DOUBLE_EQ(half[2].length, 0.5);
    EXPECT_TRUE(notes_played_twice({}, 4).empty());
    // The second pass starts at half the length, 4 / 2 = 2.
    const Motif twice = notes_played_twice({{0, 1, 0.5, 60}}, 4);
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_EQ(twice[0].start, 0);
    EXPECT_EQ(twice[1].start, 2);
}

TEST(MotifSteps, DescendingRun) {
    EXPECT_TRUE(descending_run(kC, 48, 3, 3).empty());
    // One note falls on each beat from 0 up to 8. The two octaves above 48 span 14 scale steps, so
    // going down two steps at a time takes eight notes from 72 to 48.
    const Motif run = descending_run(kC, 48, 0, 8);
    ASSERT_EQ(run.size(), 8u);
    EXPECT_EQ(note_keys(run), (Keys{72, 69, 65, 62, 59, 55, 52, 48}));
    EXPECT_FLOAT_EQ(static_cast<float>(run[0].weight), 0.7f);
    EXPECT_NEAR(run[7].weight, 0.21, 1e-6);
    EXPECT_EQ(run[7].start, 7);
    // Off the scale the run starts from the scale note below: 49 + 24 = 73 -> 72.
    EXPECT_EQ(descending_run(kC, 49, 0, 1)[0].key, 72);
}

}  // namespace
