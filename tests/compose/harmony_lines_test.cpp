/*
 * Checks the path from a request in words to written harmony notes. The words become a list of
 * voices, which can be described in a fixed summary, and harmonize_part applies those voices to
 * the melody's top notes, using the chords and the key. scale_step, the move along a scale, is
 * tested separately.
 */
#include "compose/harmony_lines.h"

#include <gtest/gtest.h>

namespace tovu::compose {
namespace {

TEST(HarmonyRequest, WordsToVoices) {
    struct Case {
        const char* words;
        const char* summary;
    } cases[] = {
        {"", "1 voice: third below"},
        {"a third above, soft and held", "1 voice: third above, held, level 60%"},
        {"choir", "3 voices: chord tone 1 below, chord tone 2 below, chord root bass"},
        {"choir with bass", "3 voices: chord tone 1 below, chord tone 2 below, chord root bass"},
        {"bass", "1 voice: chord root bass"},
        {"two voices above", "2 voices: third above, fifth above"},
        {"four", "4 voices: third below, fifth below, third above, octave above"},
        {"jazz choir triad", "4 voices: chord tone 1 below, chord tone 2 below, chord root bass, chord tone 3 below"},
        {"LOUD counter melody, legato", "1 voice: counter line, held, level 95%"},
        {"a higher sixth", "1 voice: sixth above"},
    };
    // Words without a meaning here, such as "jazz", are passed over, and an empty request still
    // yields a voice. "choir" already includes a bass, so "choir with bass" doesn't add another.
    for (const Case& c : cases) EXPECT_EQ(describe_harmony_request(parse_harmony_request(c.words)), c.summary) << c.words;
}

TEST(HarmonyLines, ScaleStep) {
    // The key is mode first (0 major, 1 minor), then tonic, so {1, 9} is A minor.
    const music::MusicKey c_major{0, 0}, a_minor{1, 9};
    struct Case {
        music::MusicKey key;
        int pitch, steps, result;
    } cases[] = {
        {c_major, 60, 2, 64}, {c_major, 64, -2, 60}, {c_major, 61, 0, 60}, {c_major, 59, 7, 71},
        {c_major, 60, -7, 48}, {a_minor, 68, 0, 69}, {a_minor, 68, 2, 72}, {c_major, 2, -3, -3},
    };
    // Steps count scale notes, not semitones, and a pitch outside the scale is moved onto it
    // first: 68 in A minor becomes 69, and two steps up give 72. Results may fall below 0, as in 2
    // down three steps to -3.
    for (const Case& c : cases) EXPECT_EQ(scale_step(c.key, c.pitch, c.steps), c.result) << c.pitch << " " << c.steps;
}

TEST(HarmonyLines, WritesTopNotesAgainstChords) {
    const std::vector<music::TheoryNote> melody = {{0, 1, 1, 72}, {0.01, 1, 1, 67}, {1, 0.5, 0.5, 76}, {2, 1, 1, 79}};
    const std::vector<music::ChordSpan> chords = {{0, 4, 0, 0, 0, 0}};
    const auto below = harmonize_part(melody, chords, {}, {0, 0}, parse_harmony_request("a third below"));
    ASSERT_EQ(below.size(), 3u) << "the lower of two notes 0.01 apart is not harmonised";
    // A third below 72 in the scale would be 69; against this chord the voice takes 67.
    EXPECT_EQ(below[0].key, 67);
    EXPECT_EQ(below[1].key, 72);
    EXPECT_EQ(below[2].key, 76);
    // The factor is a float, so the expected value must use 0.8f; the double 0.8 would miss by
    // more than the comparison allows.
    EXPECT_DOUBLE_EQ(below[1].weight, 0.5 * 0.8f);
    const auto bass = harmonize_part(melody, chords, {}, {0, 0}, parse_harmony_request("bass, held"));
    ASSERT_EQ(bass.size(), 3u);
    EXPECT_EQ(bass[0].key, 60);
    EXPECT_EQ(bass[2].key, 60 + 0 * 12) << "the highest C at most an octave under G 79 is 60";
    EXPECT_DOUBLE_EQ(bass[0].length, 1) << "a held note never shortens";
    // The next note starts at 2, so holding from 1 leaves a gap of 0.02.
    EXPECT_DOUBLE_EQ(bass[1].length, 0.98) << "held up to the next later note";
    EXPECT_DOUBLE_EQ(below[1].length, 0.5);
    EXPECT_TRUE(harmonize_part({}, chords, {}, {0, 0}, parse_harmony_request("")).empty());
    // An octave under key 5 is below 0, so there is no root to play and the note is left out.
    EXPECT_TRUE(harmonize_part({{0, 1, 1, 5}}, chords, {}, {0, 0}, parse_harmony_request("bass")).empty());
}

}  // namespace
}  // namespace tovu::compose
