/*
 * Pins down how notes of a phrase become notes of a medley part: looping to a length, rendering
 * with windows and shifts, 32-beat rolls with their automation, risers and speeding ladders. Each
 * test feeds short hand-made note lists to free functions and reads back starts, lengths, keys and
 * velocities. Many inputs sit on a boundary, such as a note a hair before the loop end, so the
 * expected counts fix how ties and cuts are decided.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "medley/part_notes.h"

using namespace tovu;
using namespace tovu::medley;

namespace {

daw::Note roll_test_note(double start, double len, int key, float vel = 0.8f) {
    daw::Note n;
    n.start = start;
    n.len = len;
    n.key = static_cast<std::uint8_t>(key);
    n.vel = vel;
    return n;
}

}  // namespace

TEST(MedleyPartNotes, LoopsFillTheTarget) {
    // The loop is 8 beats and the target 20. The note at 0 repeats at 8 and 16, the one at 6 only
    // at 14, since 22 is past the target.
    const auto looped = loop_notes_to_length({roll_test_note(0, 1, 60), roll_test_note(6, 4, 62), roll_test_note(7.9999995, 1, 64)}, 8, 20);
    ASSERT_EQ(looped.size(), 5u);  // 0, 6, 8, 14, 16; the note at the loop end never plays
    EXPECT_EQ(looped[2].start, 8);
    EXPECT_EQ(looped[3].start, 14);
    // This note crosses the loop seam (6 to 10) yet keeps its full length, because 14 + 4 = 18
    // still fits in 20.
    EXPECT_DOUBLE_EQ(looped[3].len, 4);
    EXPECT_EQ(looped[4].start, 16);
    EXPECT_TRUE(loop_notes_to_length({roll_test_note(0, 1, 60)}, 4, 0).empty());
    const auto shortest = loop_notes_to_length({roll_test_note(3.99, 1, 60)}, 4, 4);
    ASSERT_EQ(shortest.size(), 1u);
    // Only 0.01 beat is left before the target, so the result shows a minimum length of 0.03
    // winning over the cut.
    EXPECT_DOUBLE_EQ(shortest[0].len, 0.03);
}

TEST(MedleyPartNotes, RenderWindowsShiftsAndBehind) {
    std::vector<Phrase> phrases(1);
    phrases[0].length = 16;
    phrases[0].parts.push_back({PhraseRole::Melody, 0, {roll_test_note(3.5, 2, 3), roll_test_note(4.0, 1, 125), roll_test_note(9, 1, 64)}});
    MedleyPart p;
    // Window ends are exclusive: the note at 3.5 is cut at 4 to half a beat, the one at 4.0 is
    // dropped and the one at 9 stays.
    p.windows = {{0, 4}, {8, 12}};
    // Key 3 - 5 = -2 must clamp to 0, not wrap round in the unsigned key.
    p.transpose = -5;
    auto notes = render_medley_part(phrases, p, 16);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_DOUBLE_EQ(notes[0].len, 0.5);
    EXPECT_EQ(notes[0].key, 0);
    p.windows.clear();
    p.transpose = 12;
    // With the octave at 0 the shift alone counts: 125 + 12 = 137, clamped to 127.
    p.octave = 0;
    notes = render_medley_part(phrases, p, 16);
    EXPECT_EQ(notes[1].key, 127);
    // Drum keys name instruments rather than pitches, so key 3 survives the transpose of 12.
    p.role = MedleyRole::Drums;
    EXPECT_EQ(render_medley_part(phrases, p, 16)[0].key, 3);
    p.role = MedleyRole::Lead;
    p.transpose = 0;
    p.behind = true;
    notes = render_medley_part(phrases, p, 16);
    EXPECT_FLOAT_EQ(notes[0].vel, 0.8f * 0.72f);
    EXPECT_FLOAT_EQ(notes[0].pan, 0.4f);   // odd key
    EXPECT_FLOAT_EQ(notes[2].pan, -0.4f);  // even key
    // The phrase has one part, so index 3 is out of range and must give no notes.
    p.part = 3;
    EXPECT_TRUE(render_medley_part(phrases, p, 16).empty());
}

TEST(MedleyPartNotes, RollsLastThirtyTwoBeats) {
    const auto rise = roll_notes({roll_test_note(0, 1, 60), roll_test_note(2, 1, 62)}, 4, 1);
    // Pieces of 16, 8, 4, 2 and 2 beats from the 16-beat loop: 8 + 4 + 2 + 1 + 1 notes.
    ASSERT_EQ(rise.size(), 16u);
    // The last 2-beat piece starts at 16 + 8 + 4 + 2 = 30 and holds just the note from the loop's
    // start.
    EXPECT_EQ(rise.back().start, 30);
    EXPECT_FLOAT_EQ(rise[0].vel, 0.72f * 0.8f);
    EXPECT_TRUE(roll_notes({roll_test_note(0, 1, 60)}, 4, 0).empty());
    const auto fall = roll_notes({roll_test_note(0, 1, 60), roll_test_note(2, 1, 62)}, 4, 2);
    EXPECT_EQ(fall.size(), 16u);
    EXPECT_EQ(fall[0].start, 0);
    EXPECT_EQ(fall[1].start, 2);
    EXPECT_EQ(roll_pattern(7), roll_pattern(2));
}

TEST(MedleyPartNotes, RollAutomationLanes) {
    const auto [a0, b0] = roll_automation({});
    EXPECT_EQ(a0.size(), 1u);
    EXPECT_EQ(b0.size(), 1u);
    const auto [a, b] = roll_automation({{0.0, 1}, {100.0, 2}});
    EXPECT_EQ(a.front().first, 0.0);
    EXPECT_NEAR(a[2].second, 0.31f, 1e-6);
    // The lane closes 32 beats after the last roll's start: 100 + 32 = 132.
    EXPECT_EQ(a.back(), (AutoPoint{132.0, 0.0f}));
    EXPECT_TRUE(std::find(a.begin(), a.end(), AutoPoint{32.0, 0.0f}) != a.end());
    EXPECT_EQ(b.back(), (AutoPoint{132.0, 1.0f}));
    // Equal times are allowed, so a lane may jump at one beat, but time must not run backwards.
    for (std::size_t i = 1; i < a.size(); ++i) EXPECT_LE(a[i - 1].first, a[i].first);
}

TEST(MedleyPartNotes, RiserClimbsFasterAndLouder) {
    const auto run = riser_melody(0, false, 8);
    ASSERT_GE(run.size(), 6u);
    const double steps[] = {2, 2, 1, 1, 0.5, 0.5};
    for (std::size_t i = 0; i + 1 < 6; ++i) EXPECT_DOUBLE_EQ(run[i + 1].start - run[i].start, steps[i]);
    EXPECT_EQ(run[0].key, 60);
    EXPECT_LT(run.back().start, 7.5);
    EXPECT_GT(run.back().vel, run.front().vel);
    // Counting 9 up from 60 would give 69; the run starts an octave lower, at 57.
    EXPECT_EQ(riser_melody(9, true, 4)[0].key, 57);
}

TEST(MedleyPartNotes, LadderSpeedsUpToTheEnd) {
    // The first rung covers 4 x 2 = 8 beats and the last 8 x 0.25 = 2, so the hits get denser
    // towards the end.
    const auto ladder = roll_ladder(16, 0.25);
    ASSERT_EQ(ladder.size(), 4u);
    EXPECT_EQ(ladder[0].length, 2);
    EXPECT_EQ(ladder[0].count, 4u);
    EXPECT_EQ(ladder[0].start, 0);
    EXPECT_EQ(ladder[3].length, 0.25);
    EXPECT_EQ(ladder[3].count, 8u);
    // A span of 3 beats with a shortest step of 4 still gets a single hit at its start, while 0.1
    // beat below gets none.
    const auto one = roll_ladder(3, 4);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].count, 1u);
    EXPECT_EQ(one[0].start, 0);
    EXPECT_TRUE(roll_ladder(0.1, 0.25).empty());
}
