// The medley's chop layer: the scratch phrase, slices cut at onsets, the
// chop riff of a section and the shuffled break.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "daw/chops/medley_chops.h"

namespace tovu::daw::chops {
namespace {

// The checks below index the final roll by position, so the order by start has to hold before they
// mean anything.
TEST(MedleyBreakBeat, FastBreakEndsOnARisingRoll) {
    const std::vector<Note> beat = build_break_beat(8, 1.0, 120, 7);
    ASSERT_FALSE(beat.empty());
    EXPECT_TRUE(std::is_sorted(beat.begin(), beat.end(), [](const Note& a, const Note& b) { return a.start < b.start; }));
    // Bar 0 plays its cells in order: kick, hat and a crash on the one, the snare of cell 1 on beat 1.
    std::vector<int> at_zero;
    // The order check above leaves notes with equal starts in no fixed order among themselves, so
    // their keys are gathered and sorted before the comparison.
    for (const Note& n : beat)
        if (n.start == 0) at_zero.push_back(n.key);
    std::sort(at_zero.begin(), at_zero.end());
    EXPECT_EQ(at_zero, (std::vector<int>{36, 42, 49}));
    EXPECT_TRUE(std::any_of(beat.begin(), beat.end(), [](const Note& n) { return n.start == 1 && n.key == 38; }));
    std::vector<const Note*> last;
    for (const Note& n : beat) {
        EXPECT_LT(n.start, 8);
        // The 1e-9 slack keeps a roll note whose start comes out a hair under 7. Other notes in
        // the last beat would land here too, so the exact size of 8 also shows that no kick or hat
        // sounds over the roll.
        if (n.start >= 7 - 1e-9) last.push_back(&n);
    }
    ASSERT_EQ(last.size(), 8u);
    for (std::size_t j = 0; j < 8; ++j) {
        EXPECT_EQ(last[j]->key, 38);
        EXPECT_NEAR(last[j]->start, 7 + 0.125 * j, 1e-12);
        // Velocity climbs by 0.075 a note, from 0.35 at j = 0 to 0.875 at j = 7.
        EXPECT_NEAR(last[j]->vel, 0.35 + 0.075 * j, 1e-6);
    }
    EXPECT_EQ(build_break_beat(8, 1.0, 120, 7), beat);  // seeded
}

TEST(MedleyBreakBeat, SlowBreakHalvesTheCells) {
    const std::vector<Note> beat = build_break_beat(8, 0.8, 90, 3);
    std::size_t roll = 0;
    for (const Note& n : beat) {
        // 0.0625 is a power of two, so grid starts are exact in a double. The check is one-sided:
        // a start a hair under a grid line leaves a remainder of almost 0.0625 and fails.
        EXPECT_NEAR(std::fmod(n.start, 0.0625), 0.0, 1e-9) << n.start;
        if (n.start >= 7 - 1e-9) {
            ++roll;
            EXPECT_EQ(n.key, 38);
        }
    }
    // Sixteen notes in one beat lie 0.0625 apart, twice as dense as the eight of the fast break.
    // In the same proportion a snare now falls on 0.5 where the fast break has one on 1.
    EXPECT_EQ(roll, 16u);
    EXPECT_TRUE(std::any_of(beat.begin(), beat.end(), [](const Note& n) { return n.start == 0.5 && n.key == 38; }));
    // Too low a first or second argument gives an empty beat, not a shortened one.
    EXPECT_TRUE(build_break_beat(1.9, 1, 120, 1).empty());
    EXPECT_TRUE(build_break_beat(8, 0.39, 120, 1).empty());
}

// Makes slices of 8000 frames starting at 0, 10000, 20000 and 30000, so 2000 frames lie between
// neighbours. Voiced ones get the pitches 60, 62, 64 and 66, unvoiced ones 0.
std::vector<ChopSlice> four_slices(bool voiced) {
    std::vector<ChopSlice> s;
    for (std::uint32_t i = 0; i < 4; ++i)
        s.push_back({voiced ? 1u : 0u, voiced ? 60.0f + 2 * i : 0.0f, i * 10000, i * 10000 + 8000, 0.4f});
    return s;
}

Note held(double start, double len, std::uint8_t key) {
    Note n;
    n.start = start;
    n.len = len;
    n.key = key;
    return n;
}

TEST(MedleyChopPart, QuietSectionsPlayEvenBarsOnly) {
    const std::vector<ChopSlice> slices = four_slices(true);
    // Keys 45 and 57 are both pitch class 9 (45 = 3 * 12 + 9), the same as key_root below, and
    // they hold for the whole length.
    const std::vector<Note> chords = {held(0, 32, 45), held(0, 32, 57)};
    MedleyChopRequest req;
    req.slices = slices;
    req.harmony = chords;
    req.length = 32;
    req.level = 0.2;
    req.seed = 11;
    req.key_root = 9;
    req.key_mode = 1;
    const MedleyChopPart part = build_medley_chop_part(req);
    ASSERT_FALSE(part.notes.empty());
    EXPECT_TRUE(part.doubles.empty());
    for (const Note& n : part.notes) {
        // Bars are four beats long: a note at 9.5 lies in bar 2 and passes, one at 5 lies in bar 1
        // and fails.
        EXPECT_EQ(static_cast<int>(std::floor(n.start / 4)) % 2, 0) << n.start;
        EXPECT_LE(n.len, 2.0);
        EXPECT_GT(n.len, 0.11);  // no rolls
        EXPECT_EQ(n.lyric.front(), '@');
    }
    // A second build from the same request must repeat the notes, so no state may carry over
    // between builds.
    EXPECT_EQ(build_medley_chop_part(req).notes, part.notes);
    req.length = 0.5;
    EXPECT_TRUE(build_medley_chop_part(req).notes.empty());
    // The length goes back to 32 so that the missing slices alone can empty the part.
    req.length = 32;
    req.slices = {};
    EXPECT_TRUE(build_medley_chop_part(req).notes.empty());
}

TEST(MedleyChopPart, UnvoicedChopsPlayAsCut) {
    const std::vector<ChopSlice> slices = four_slices(false);
    const std::vector<Note> chords = {held(0, 16, 48)};  // C: C E G
    const std::vector<Note> drums = {held(1, 0.2, 38), held(3, 0.2, 38), held(0, 0.2, 36)};
    MedleyChopRequest req;
    req.slices = slices;
    req.harmony = chords;
    req.drums = drums;
    req.length = 16;
    req.level = 0.9;
    req.chop_mode = 2;
    req.seed = 5;
    const MedleyChopPart part = build_medley_chop_part(req);
    ASSERT_FALSE(part.notes.empty());
    std::size_t snare_hits = 0, rolls = 0;
    for (const Note& n : part.notes) {
        // This stands before the continue below, so roll notes are held to it too; they skip just
        // the key check.
        EXPECT_TRUE(n.lyric.ends_with(":0")) << n.lyric;  // played as cut, never retuned
        // Length tells the kinds apart: 0.2 marks a hit on a snare, 0.11 a roll note. The drums
        // hold two snares and a kick, so a count of two shows that the kick adds none.
        if (n.len == 0.2) ++snare_hits;
        if (n.len == 0.11) {
            ++rolls;
            continue;
        }
        EXPECT_EQ(n.key, 60);  // an unvoiced chop sounds as it was cut
    }
    EXPECT_EQ(snare_hits, 2u);
    EXPECT_EQ(rolls, 4u * 8);  // every bar of a break part ends on an eight-note roll
}

// Tone bursts of 0.2 s every half second, louder and louder.
std::vector<float> bursts(int n) {
    // Two floats per frame and n + 1 half-second blocks at 44100 Hz: six bursts need 7 * 22050 =
    // 154350 frames, the last block staying silent.
    std::vector<float> s(2 * 22050 * (n + 1), 0.0f);
    for (int k = 0; k < n; ++k)
        for (std::size_t i = 0; i < 8820; ++i) {
            const double t = static_cast<double>(i) / 44100;
            // The first 5 ms ramp up linearly, and the amplitude grows from 0.2 in burst 0 to 0.7
            // in burst 5. 330 Hz over 0.2 s is 66 whole cycles, so a burst also ends near zero
            // instead of on a jump.
            const auto v = static_cast<float>((0.2 + 0.1 * k) * std::min(1.0, t / 0.005) *
                                              std::sin(2 * std::numbers::pi * 330 * t));
            s[2 * (k * 22050 + i)] = s[2 * (k * 22050 + i) + 1] = v;
        }
    return s;
}

TEST(MedleyChopCut, SlicesAtOnsetsSortedByStart) {
    const std::vector<float> audio = bursts(6);
    MedleyChopOptions best;
    best.count = 3;
    best.length = 0.2;
    best.variation = 0;
    best.random_pick = false;
    const std::vector<ChopSlice> strongest = cut_medley_chops(audio, 44100, best, 1);
    ASSERT_EQ(strongest.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Bursts 3, 4 and 5 start at frames 66150, 88200 and 110250. They are picked by strength
        // but must come back in time order. The slack of 600 frames is just under 14 ms.
        EXPECT_NEAR(strongest[i].start_frame, (3 + i) * 22050.0, 600) << i;  // the loudest three
        EXPECT_GT(strongest[i].end_frame, strongest[i].start_frame + 4 * 220);
        EXPECT_TRUE(strongest[i].voiced);
        // As a MIDI note, 69 + 12 * log2(330 / 440) is about 64.02.
        EXPECT_NEAR(strongest[i].pitch, 64.0, 0.5);  // 330 Hz
    }
    MedleyChopOptions random = best;
    random.random_pick = true;
    random.count = 20;
    const std::vector<ChopSlice> all = cut_medley_chops(audio, 44100, random, 9);
    // The count is an upper limit: 20 are asked for, but the audio has six bursts to cut at.
    EXPECT_EQ(all.size(), 6u);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                               [](const ChopSlice& a, const ChopSlice& b) { return a.start_frame < b.start_frame; }));
    EXPECT_TRUE(cut_medley_chops(std::vector<float>(44100, 0.0f), 44100, random, 9).empty());
}

TEST(MedleyScratch, SeedChoosesOneOfThreePhrases) {
    const std::vector<float> one = sing_scratch_phrase(22050, 1);
    const auto hold = static_cast<std::size_t>(std::floor(0.42 * 22050));
    const auto tail = static_cast<std::size_t>(std::floor(0.22 * 22050));
    // Both durations round up to whole blocks of 256: 9261 gives 37 and 4851 gives 19, so the size
    // is 8 * 512 * 56 = 229376 floats.
    EXPECT_EQ(one.size(), 8 * 512 * ((hold + 255) / 256 + (tail + 255) / 256));
    float peak = 0;
    for (float x : one) peak = std::max(peak, std::abs(x));
    EXPECT_NEAR(peak, 0.8f, 1e-5f);
    EXPECT_EQ(sing_scratch_phrase(22050, 4), one);  // 4 mod 3 is phrase 1 too
    EXPECT_NE(sing_scratch_phrase(22050, 0), one);
}

}  // namespace
}  // namespace tovu::daw::chops
