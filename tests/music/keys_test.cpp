/*
 * Tests the basic music helpers: reading and writing key names, scale membership, chord symbols
 * and tones, clash checks, and unrolling looped clips into notes. Pitches come in as pitch classes
 * or full key numbers and are reduced modulo 12 where only the class counts. Several checks sit
 * right at a tolerance or cut-off, so small changes to those limits show up here.
 */
#include <gtest/gtest.h>

#include "music/keys.h"

namespace tovu::music {
namespace {

TEST(KeyNames, ParseTable) {
    struct Case {
        const char* text;
        int mode;  // -1: no key
        int tonic;
    };
    // An accidental must touch its letter: "Csharp" is C sharp, but "C sharp" is plain C, and "E
    // flat minor" ends up as E major. Only one sign is read, so "C##" equals C sharp, and "Cb" and
    // "B#" wrap around to 11 and 0. The last row has a no-break space and an ideographic space,
    // which are trimmed like ordinary ones.
    const Case cases[] = {
        {"C", 0, 0},          {"  Am ", 1, 9},        {"F#m", 1, 6},        {"Bb", 0, 10},
        {"b", 0, 11},         {"bb", 0, 10},          {"bbm", 1, 10},       {"Eflat minor", 1, 3},
        {"Csharp", 0, 1},     {"E flat minor", 0, 4}, {"C sharp", 0, 0},    {"C##", 0, 1},
        {"Cb", 0, 11},        {"B#", 0, 0},           {"E blues", 0, 4},    {"Eblues", 0, 4},
        {"D dorian", 1, 2},   {"A aeolian", 1, 9},    {"E phrygian", 1, 4}, {"C locrian", 0, 0},
        {"G mixolydian", 0, 7}, {"Cm7", 0, 0},        {"H", -1, 0},         {"X major", -1, 0},
        {"", -1, 0},          {"   ", -1, 0},         {"\u00A0d minore\u3000", 1, 2},
    };
    for (const Case& c : cases) {
        const auto k = parse_key_name(c.text);
        if (c.mode < 0) {
            EXPECT_FALSE(k) << c.text;
            // There is no value to read when no key was found, so the checks below must be
            // skipped.
            continue;
        }
        ASSERT_TRUE(k) << c.text;
        EXPECT_EQ(k->mode, c.mode) << c.text;
        EXPECT_EQ(k->tonic, c.tonic) << c.text;
    }
}

TEST(KeyNames, FormatSpellsByKey) {
    // The spelling depends on the mode as well as the tonic: tonic 6 is Gb in major but F# in
    // minor.
    EXPECT_EQ(format_key_name({1, 3}), "Eb minor");
    EXPECT_EQ(format_key_name({0, 6}), "Gb major");
    EXPECT_EQ(format_key_name({1, 6}), "F# minor");
    EXPECT_EQ(format_key_name({0, 0}), "C major");
    // Results wrap in both directions: 2 - 5 = -3 becomes 9, and 11 + 13 = 24 becomes 0.
    EXPECT_EQ(transpose_key({1, 2}, -5).tonic, 9);
    EXPECT_EQ(transpose_key({0, 11}, 13).tonic, 0);
}

TEST(KeyScales, MembershipAndDegrees) {
    const MusicKey a_minor{1, 9};
    // Keys 66 and 68 are F# and G#, the raised sixth and seventh of A minor. The melodic test
    // accepts them; the plain one does not.
    EXPECT_TRUE(pitch_class_in_key_melodic(a_minor, 66));
    EXPECT_TRUE(pitch_class_in_key_melodic(a_minor, 68));
    EXPECT_FALSE(pitch_class_in_key(a_minor, 66));
    EXPECT_FALSE(pitch_class_in_key(a_minor, 68));
    EXPECT_EQ(scale_degrees_packed({1, 9}), (std::array<std::uint8_t, 7>{9, 11, 0, 2, 4, 5, 7}));
    // Degrees count from 0, so G in C major is 4.
    EXPECT_EQ(scale_degree_of(0, 0, 67), 4);
    EXPECT_FALSE(scale_degree_of(0, 0, 61));
}

ChordSpan chord_of(int root, ChordQuality q, int bass) {
    ChordSpan c;
    c.root = static_cast<std::uint8_t>(root);
    c.quality = q;
    c.bass = static_cast<std::uint8_t>(bass);
    c.length = 4;
    return c;
}

TEST(ChordOps, SymbolsAndTones) {
    EXPECT_EQ(chord_symbol(chord_of(4, 0, 64), false, 0), "E");
    // Bass 52 is E, a tone of the C chord, and is written after the slash. Bass 2 is D, which is
    // not in the chord, and no slash appears.
    EXPECT_EQ(chord_symbol(chord_of(0, 0, 52), false, 0), "C/E");
    EXPECT_EQ(chord_symbol(chord_of(0, 0, 2), false, 0), "C");
    EXPECT_EQ(chord_symbol(chord_of(10, 7, 10), false, 5), "Bbmaj7");
    EXPECT_EQ(chord_symbol(chord_of(10, 7, 10), true, 4), "A#maj7");
    EXPECT_EQ(chord_symbol(chord_of(6, 9, 6), false, 0), "F#m7b5");
    EXPECT_EQ(chord_pitch_classes(chord_of(9, 0, 9)), (std::vector<std::uint8_t>{9, 1, 4}));
    EXPECT_TRUE(is_chord_tone(chord_of(9, 0, 9), 61));
    std::vector<ChordSpan> list{chord_of(0, 0, 0)};
    list[0].start = 4;
    // Chord borders have a small tolerance: a time just short of 4 already belongs to the chord
    // starting there, and a time just short of 8 is already past its end.
    EXPECT_NE(chord_at_time(list, 4 - 0.0000005), nullptr);
    EXPECT_EQ(chord_at_time(list, 8 - 0.0000005), nullptr);
}

TEST(ChordOps, ClashesWithNotes) {
    // The second note has key 61 but starts at beat 20, so it must not affect the checks near beat
    // 0.
    const std::vector<TheoryNote> ctx{{0, 2, 1, 60}, {20, 2, 1, 61}};
    EXPECT_TRUE(clashes_with_notes(ctx, 0.5, 1, 61));
    EXPECT_TRUE(clashes_with_notes(ctx, 0.5, 1, 73));   // 13 semitones
    EXPECT_TRUE(clashes_with_notes(ctx, 0.5, 1, 71));   // 11
    EXPECT_FALSE(clashes_with_notes(ctx, 0.5, 1, 85));  // 25
    EXPECT_FALSE(clashes_with_notes(ctx, 0.5, 0.4, 61));
    EXPECT_FALSE(clashes_with_notes(ctx, 1.8, 1, 61));  // overlap 0.2
}

TEST(ClipNotes, LoopUnrollAndLengths) {
    const std::vector<ClipNoteView> one{{0.5, 4, 0.8, 60}};
    // The clip runs from 10 to 10 + 8 = 18, and the note repeats every 2 beats. Copies may overlap
    // the next pass, but the last two are cut at the clip end: 18 - 14.5 = 3.5 and 18 - 16.5 =
    // 1.5.
    auto looped = loop_theory_notes(one, 10, 8, 2);
    ASSERT_EQ(looped.size(), 4u);
    const double starts[] = {10.5, 12.5, 14.5, 16.5}, lens[] = {4, 4, 3.5, 1.5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(looped[i].start, starts[i]);
        EXPECT_DOUBLE_EQ(looped[i].length, lens[i]);
    }
    EXPECT_EQ(loop_theory_notes(one, 0, 8, 0.2).size(), 1u);  // too short: no loop
    EXPECT_EQ(loop_theory_notes(one, 0, 8, 8).size(), 1u);    // as long as the clip
    // The first note is raised to the shortest length, 0.03; the second starts at 9, past the
    // clip's 8 beats, and is dropped.
    const std::vector<ClipNoteView> tiny{{1, 0.01, 0.5, 60}, {9, 1, 0.5, 62}};
    auto plain = loop_theory_notes(tiny, 0, 8, 0);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_DOUBLE_EQ(plain[0].length, 0.03);
}

TEST(ClipNotes, HugeLoopStopsAtTheLengthCap) {
    const std::vector<ClipNoteView> one{{0, 0.25, 0.8, 60}};
    const auto out = loop_theory_notes(one, 0, 1e9, 0.25);
    // Each pass adds one note, so the count equals the number of 0.25-beat passes under the cap
    // rather than four billion.
    EXPECT_EQ(out.size(), static_cast<std::size_t>(kMaxTheoryBeats / 0.25));
}

}  // namespace
}  // namespace tovu::music
