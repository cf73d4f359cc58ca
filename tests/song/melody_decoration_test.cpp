#include "song/melody_decoration.h"

#include <gtest/gtest.h>

#include "song/motif_variations.h"

namespace {

using namespace tovu::song;
using tovu::music::TheoryNote;

std::vector<TheoryNote> tune() {
    // C major: a line with steps, thirds, repeats and long notes.
    return {{0, 1, 0.8, 60}, {1, 2, 0.8, 64}, {3, 1, 0.7, 64}, {4, 1.5, 0.8, 67},
            {5.5, 0.5, 0.6, 65}, {6, 2, 0.9, 62}, {8, 4, 0.8, 60}};
}

TEST(MelodyDecoration, SameSeedSameNotesAndNothingPastTheEnd) {
    for (double amount : {0.0, 0.4, 1.0})
        for (std::uint64_t seed : {1u, 2u, 99u}) {
            const auto a = decorate_melody(tune(), 0, 0, {}, amount, seed);
            EXPECT_EQ(a, decorate_melody(tune(), 0, 0, {}, amount, seed));
            ASSERT_FALSE(a.empty());
            for (const TheoryNote& n : a) {
                EXPECT_LT(n.start, 12 - 1e-6);
                EXPECT_LE(n.start + n.length, 12 + 1e-9);
                EXPECT_GT(n.length, 0.01);
                EXPECT_LE(n.key, 100);
                EXPECT_TRUE(key_fits(0, 0, n.key)) << int(n.key);
            }
        }
    EXPECT_TRUE(decorate_melody({}, 0, 0, {}, 1, 1).empty());
}

TEST(MelodyDecoration, RaisedSixthAndSeventhFitMinorOthersSnapDown) {
    // A minor, no chords, notes off the beat: F# and G# stay, C# moves to C.
    std::vector<TheoryNote> v = {{0.5, 0.25, 0.8, 66}, {1.5, 0.25, 0.8, 68}, {2.5, 0.25, 0.8, 61}};
    fit_notes_to_harmony(v, 1, 9, {});
    EXPECT_EQ(v[0].key, 66);
    EXPECT_EQ(v[1].key, 68);
    EXPECT_EQ(v[2].key, 60);
}

TEST(MelodyDecoration, ChordalPartsByOnsetCount) {
    const std::vector<TheoryNote> triads = {{0, 2, 0.7, 60}, {0, 2, 0.7, 64}, {0, 2, 0.7, 67},
                                            {2, 2, 0.7, 62}, {2, 2, 0.7, 65}, {2, 2, 0.7, 69}};
    EXPECT_TRUE(is_chordal_part(triads));
    const std::vector<TheoryNote> line = {{0, 1, 0.7, 60}, {1, 1, 0.7, 64}, {1, 1, 0.7, 67}, {2, 1, 0.7, 65}};
    EXPECT_FALSE(is_chordal_part(line));
    // A broken chord at full amount: half-beat notes plus the held bass.
    const auto out = decorate_melody(triads, 0, 0, {}, 1.0, 7);
    EXPECT_EQ(out, decorate_melody(triads, 0, 0, {}, 1.0, 7));
    for (const TheoryNote& n : out) EXPECT_LT(n.start, 4);
}

TEST(MelodyDecoration, KeysOfPitchClassAndVoicing) {
    struct Case {
        int pc, low, high;
        std::vector<int> want;
    };
    const Case cases[] = {
        {0, 55, 80, {60, 72}},  // both ends inclusive below
        {7, 55, 67, {55, 67}},  // and above
        {1, 62, 72, {}},        // no C sharp in D..C
        {11, 0, 12, {11}},
    };
    for (const Case& c : cases) EXPECT_EQ(keys_of_pitch_class(c.pc, c.low, c.high), c.want) << c.pc;
    // Without previous pitches each class lands nearest the middle of 60..67,
    // the lower candidate on ties; with no candidate in range, the lowest key.
    EXPECT_EQ(voice_pitch_classes({0, 4, 7}, 60, 67, {}), (std::vector<int>{60, 64, 67}));
    EXPECT_EQ(voice_pitch_classes({1}, 120, 120, {}), (std::vector<int>{120}));
}

TEST(MotifVariations, NamesOrderAndShapes) {
    const std::vector<TheoryNote> motif = {{1, 1, 0.8, 64}, {0, 1, 0.8, 60}, {2, 1, 0.8, 67}, {3, 1, 0.8, 65}};
    const auto v = develop_motif(motif, 0, 0, 9, 0.5, 3);
    ASSERT_EQ(v.size(), 9u);
    const char* names[] = {"theme", "decorated", "sequence", "inversion", "augmentation",
                           "diminution", "finale", "finale", "finale"};
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(v[i].name, names[i]);
    // The theme is the sorted motif.
    ASSERT_EQ(v[0].notes.size(), 4u);
    EXPECT_EQ(v[0].notes[0].key, 60);
    EXPECT_EQ(v[0].notes[1].key, 64);
    // A step up the scale.
    EXPECT_EQ(v[2].notes[0].key, 62);
    EXPECT_EQ(v[2].notes[1].key, 65);
    // One bar: augmentation keeps the first half doubled, diminution plays twice.
    ASSERT_EQ(v[4].notes.size(), 2u);
    EXPECT_EQ(v[4].notes[1].start, 2);
    EXPECT_EQ(v[4].notes[1].length, 2);
    ASSERT_EQ(v[5].notes.size(), 8u);
    EXPECT_EQ(v[5].notes[4].start, 2);
    EXPECT_EQ(v[5].notes[4].length, 0.5);
    // Mirrored about the first key: E above C becomes A below it.
    EXPECT_EQ(v[3].notes[0].key, 60);
    EXPECT_TRUE(develop_motif({}, 0, 0, 3, 0.5, 1).empty());
    EXPECT_TRUE(develop_motif(motif, 0, 0, 0, 0.5, 1).empty());
    EXPECT_EQ(develop_motif(motif, 0, 0, 7, 0.5, 3)[6].notes, v[6].notes);
}

TEST(MotifVariations, LateDiminutionNotesAreDropped) {
    // Ends at 4.5: two bars, L = 8; the copy starts at 4.
    const std::vector<TheoryNote> motif = {{0, 1, 0.8, 60}, {4, 0.5, 0.8, 62}};
    const auto v = develop_motif(motif, 0, 0, 6, 0.5, 1);
    for (const auto& var : v)
        for (const TheoryNote& n : var.notes) EXPECT_LT(n.start, 8);
    EXPECT_EQ(v[5].notes.size(), 4u);
}

TEST(MotifVariations, ChordalInversionLiftsLowNotesOnly) {
    std::vector<TheoryNote> triads;
    for (int b = 0; b < 4; ++b)
        for (int k : {60, 64, 67}) triads.push_back({static_cast<double>(b), 1, 0.7, static_cast<std::uint8_t>(k)});
    const auto v = develop_motif(triads, 0, 0, 4, 0.5, 1);
    ASSERT_EQ(v[3].notes.size(), 12u);
    for (const TheoryNote& n : v[3].notes) EXPECT_TRUE(n.key == 72 || n.key == 76 || n.key == 67) << int(n.key);
}

}  // namespace
