/*
 * Checks how a feel word becomes a preset and how that preset reshapes the timing, length and
 * velocity of a track's notes. Each case builds a one-clip track with the shared fixtures, applies
 * a feel in place, then reads the notes back from the same clip. Starts are in beats and the grid
 * index is the start times 4, so index 16 is beat 4. The two trailing integers of apply_feel are
 * the song seed and a per-track number, and the result depends on nothing random beyond them.
 */
#include <gtest/gtest.h>

#include "imp_fixtures.h"

#include "imp/feel_presets.h"

namespace tovu::imp {
namespace {

using test::note;
using test::track_of;

// Lookup ignores case, outer spaces and the hyphen, and several words share one row. An unknown
// word gives the same default preset as "off", so a misspelt word changes nothing instead of
// failing.
TEST(FeelPresets, WordsAndTheirRows) {
    EXPECT_EQ(feel_preset("off"), FeelPreset{});
    EXPECT_EQ(feel_preset("banana"), FeelPreset{});
    EXPECT_EQ(feel_preset("  Laid-Back "), feel_preset("laid back"));
    EXPECT_EQ(feel_preset("live"), feel_preset("live player"));
    EXPECT_EQ(feel_preset("pushing"), feel_preset("pushed"));
    EXPECT_DOUBLE_EQ(feel_preset("expressive").expression, 0.6);
    EXPECT_DOUBLE_EQ(feel_preset("live player").expression, 0.35);
    EXPECT_FLOAT_EQ(feel_preset("robotic").flatten, 1.0f);
    EXPECT_DOUBLE_EQ(feel_preset("pushed").push, -0.01);
    EXPECT_DOUBLE_EQ(humanise_articulation_amount("expressive"), 0.6);
    EXPECT_DOUBLE_EQ(humanise_articulation_amount("live player"), 0.35);
    EXPECT_DOUBLE_EQ(humanise_articulation_amount("tight"), 0.0);
}

TEST(FeelPresets, NothingChangesAtAmountZeroOrOff) {
    for (auto [word, amount] : {std::pair{"tight", 0.0}, {"off", 1.0}, {"unknown", 1.0}}) {
        daw::Track t = track_of({note(0.1, 1), note(1.05, 1)});
        // Built separately from the same values, because apply_feel edits its track in place. Both
        // notes start off the grid, so any pull would be noticed.
        const daw::Track before = track_of({note(0.1, 1), note(1.05, 1)});
        EXPECT_EQ(apply_feel(t, word, amount, 7, 0), FeelCounts{}) << word;
        EXPECT_EQ(t.clips[0].notes, before.clips[0].notes) << word;
    }
    daw::Track t = track_of({note(0.1, 1)});
    EXPECT_FALSE(humanise_track(t, "off", 1.0, 1, 0).applied);
}

TEST(FeelPresets, RoboticSnapsFlattensAndEndsBeforeTheGrid) {
    // The start 2.30 is 0.05 from the sixteenth at 2.25 but 0.033 from the triplet at 7/3. The
    // velocities average (0.3 + 0.9 + 0.6) / 3 = 0.6.
    daw::Track t = track_of({note(1.07, 0.9, 60, 0.3f), note(2.30, 0.5, 62, 0.9f), note(3.0, 1.2, 64, 0.6f)});
    const FeelCounts c = apply_feel(t, "robotic", 1.0, 5, 1);
    EXPECT_EQ(c.notes, 3u);
    EXPECT_EQ(c.pulled, 2u);  // 3.0 already lies on the grid
    const auto& n = t.clips[0].notes;
    EXPECT_NEAR(n[0].start, 1.0, 1e-9);
    EXPECT_NEAR(n[1].start, 7.0 / 3.0, 1e-9);  // the triplet point is clearly nearer
    EXPECT_NEAR(n[2].start, 3.0, 1e-9);
    // Velocities flattened to the mean (accents have strength 0).
    for (const daw::Note& x : n) EXPECT_NEAR(x.vel, 0.6f, 1e-6);
    // Each end 0.02 before a grid point.
    EXPECT_NEAR(n[0].start + n[0].len, 2.0 - 0.02, 1e-9);
    // The end near 3.0 + 1.2 = 4.2 goes to the sixteenth at 4.25, less the 0.02 gap.
    EXPECT_NEAR(n[2].start + n[2].len, 4.25 - 0.02, 1e-9);
}

// 0.125 lies exactly halfway between 0 and 0.25, so there is no nearer sixteenth. The tight preset
// leaves such a note where it is, while the full quantize of robotic settles the tie upwards.
TEST(FeelPresets, AnEighthFromTheGridIsPulledOnlyByAFullQuantize) {
    daw::Track tight = track_of({note(0.125, 0.5)});
    EXPECT_EQ(apply_feel(tight, "tight", 1.0, 3, 0).pulled, 0u);
    daw::Track robotic = track_of({note(0.125, 0.5)});
    EXPECT_EQ(apply_feel(robotic, "robotic", 1.0, 3, 0).pulled, 1u);
    EXPECT_NEAR(robotic.clips[0].notes[0].start, 0.25, 1e-9);
}

TEST(FeelPresets, DownbeatsKeepTheirPlaceUnderLaidBack) {
    // A lone note on beat 0 (grid index 0) is not delayed; one on beat 1 is
    // pushed back (push 0.012, swing 0 at an even index that is not 2 mod 4).
    daw::Track t = track_of({note(0.0, 0.5, 60), note(1.0, 0.5, 67)});
    apply_feel(t, "laid back", 1.0, 11, 0);
    EXPECT_NEAR(t.clips[0].notes[0].start, 0.0, 1e-12);
    EXPECT_GT(t.clips[0].notes[1].start, 1.0);
}

// The preset's push is -0.01, and a downbeat takes half of an early push: 4.0 - 0.005 = 3.995.
TEST(FeelPresets, PushedMovesADownbeatByHalfItsPush) {
    daw::Track t = track_of({note(4.0, 0.5)});  // grid index 16: a bar downbeat
    t.clips[0].start = 0;
    apply_feel(t, "pushed", 1.0, 9, 0);
    EXPECT_NEAR(t.clips[0].notes[0].start, 4.0 - 0.005, 1e-9);
}

// The chord is given as 67, 60, 64 and read back in key order, since the strum spreads the starts
// and the clip's notes end up sorted. Each higher key begins 0.012 beats after the one below.
TEST(FeelPresets, ExpressiveStrumsAChordLowestKeyFirst) {
    daw::Track t = track_of({note(8.0, 1, 67), note(8.0, 1, 60), note(8.0, 1, 64)});
    apply_feel(t, "expressive", 1.0, 21, 2);
    const auto& n = t.clips[0].notes;
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[0].key, 60);
    EXPECT_EQ(n[1].key, 64);
    EXPECT_EQ(n[2].key, 67);
    // Grid index 32 is a downbeat: w starts at min(push, 0) / 2 = 0.
    EXPECT_NEAR(n[0].start, 8.0, 1e-9);
    EXPECT_NEAR(n[1].start - n[0].start, 0.012, 1e-9);
    EXPECT_NEAR(n[2].start - n[0].start, 0.024, 1e-9);
}

// The latest start allowed is 64 - 1/64 = 63.984, so the note at 63.99 already lies beyond it
// before any delay is added and has to be moved back.
TEST(FeelPresets, NotesStayInsideTheirClip) {
    daw::Track t = track_of({note(0.0, 0.5, 60), note(63.99, 0.5, 62)});
    t.clips[0].len = 64;
    apply_feel(t, "laid back", 1.0, 4, 0);
    for (const daw::Note& n : t.clips[0].notes) {
        EXPECT_GE(n.start, 0.0);
        EXPECT_LE(n.start, 64.0 - 1.0 / 64.0);
    }
}

// Timing follows the song seed alone, so parts that play together shift together; the track number
// varies the velocities. Repeating a call with the same seed and track number must give identical
// notes.
TEST(FeelPresets, SameSongSeedSameTimingDifferentVelocities) {
    std::vector<daw::Note> notes;
    // Starts at 0.25, 0.75, 1.25 and so on have odd grid indices, so no note gets the special
    // treatment of a downbeat.
    for (int i = 0; i < 32; ++i) notes.push_back(note(i * 0.5 + 0.25, 0.25, static_cast<std::uint8_t>(60 + i % 5)));
    daw::Track a = track_of(notes), b = track_of(notes);
    apply_feel(a, "live player", 1.0, 99, 0);
    apply_feel(b, "live player", 1.0, 99, 1);
    bool vel_differs = false;
    for (std::size_t i = 0; i < a.clips[0].notes.size(); ++i) {
        EXPECT_DOUBLE_EQ(a.clips[0].notes[i].start, b.clips[0].notes[i].start);
        vel_differs |= a.clips[0].notes[i].vel != b.clips[0].notes[i].vel;
    }
    EXPECT_TRUE(vel_differs);
    daw::Track again = track_of(notes);
    apply_feel(again, "live player", 1.0, 99, 0);
    EXPECT_EQ(again.clips[0].notes, a.clips[0].notes);
}

}  // namespace
}  // namespace tovu::imp
