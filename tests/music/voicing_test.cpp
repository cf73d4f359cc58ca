/*
 * Checks how chords become keys: voicing near the previous chord, moving notes between keys,
 * fitting a chart to a melody, and leading triads from one chord to the next. Degrees are counted
 * from zero, and pitch classes run from 0 for C.
 */
#include <gtest/gtest.h>

#include "music/voicing.h"

namespace tovu::music {
namespace {

using Keys = std::vector<std::uint8_t>;

TEST(Voicing, RootPositionAndNearPrevious) {
    EXPECT_EQ(voice_chord_near_previous(0, 0, {}, 48, 72), (Keys{48, 52, 55}));
    // With no previous chord, the root is the lowest one at or above the range's start. From 50
    // that is 60; above, 48 is itself in range. Tones over the upper end are left out, as the next
    // check shows.
    EXPECT_EQ(voice_chord_near_previous(0, 0, {}, 50, 72), (Keys{60, 64, 67}));
    EXPECT_EQ(voice_chord_near_previous(0, 0, {}, 48, 53), (Keys{48, 52}));
    // The inversion C F A moves the voices by 0, 1 and 2 semitones, while root position on 53
    // would move each by 5.
    EXPECT_EQ(voice_chord_near_previous(5, 0, {48, 52, 55}, 36, 84), (Keys{48, 53, 57}));
    // C at 48 and at 60 both cost 6.9 against a lone 54: the lower one wins.
    EXPECT_EQ(voice_chord_near_previous(0, 0, {54}, 36, 84), (Keys{48, 52, 55}));
    EXPECT_TRUE(voice_chord_near_previous(5, 0, {48}, 50, 40).empty());
    EXPECT_EQ(voice_chord_near_previous(0, 0, {60}, 61, 63), (Keys{}));  // no C, E or G in 61..63? E=64 out
}

TEST(Voicing, KeyMoves) {
    auto keys_after = [](std::vector<int> keys, bool m1, int t1, bool m2, int t2) {
        std::vector<TheoryNote> n;
        for (int k : keys) n.push_back({0, 1, 1, static_cast<std::uint8_t>(k)});
        std::vector<int> out;
        for (const auto& x : move_notes_to_key(n, m1, static_cast<std::uint8_t>(t1), m2, static_cast<std::uint8_t>(t2)))
            out.push_back(x.key);
        return out;
    };
    // Notes keep their scale degree: E, the third of C major, becomes C, the third of A minor.
    EXPECT_EQ(keys_after({60, 64}, false, 0, true, 9), (std::vector<int>{57, 60}));
    // The third, sixth and seventh drop a semitone, but 61 is outside C major and stays put.
    EXPECT_EQ(keys_after({64, 69, 71, 61}, false, 0, true, 0), (std::vector<int>{63, 68, 70, 61}));
    EXPECT_EQ(keys_after({60, 62}, false, 0, false, 6), (std::vector<int>{66, 68}));
    // The shift takes the shorter way round: a tonic 7 higher is reached by going down 5, while 6
    // goes up.
    EXPECT_EQ(keys_after({60, 62}, false, 0, false, 7), (std::vector<int>{55, 57}));
    // 125 + 6 = 131 is held at 127, the highest MIDI key.
    EXPECT_EQ(keys_after({125}, false, 0, false, 6), (std::vector<int>{127}));
}

TEST(ChordFit, ChartsAndLabels) {
    const auto empty = fit_diatonic_chords({}, 0, 0, 16, 4);
    ASSERT_EQ(empty.size(), 4u);
    for (const auto& c : empty) EXPECT_EQ(c.label, "I");
    // A chart of length zero still holds one chord.
    EXPECT_EQ(fit_diatonic_chords({}, 1, 9, 0, 4).size(), 1u);
    // One chord per span however long the chart: 5,000 bars give 5,000.
    EXPECT_EQ(fit_diatonic_chords({}, 0, 0, 20000, 4).size(), 5000u);
    EXPECT_EQ(fit_diatonic_chords({{0, 4, 1, 60}}, 0, 0, 4, 4)[0].label, "I");
    // Minor has an extra entry 7, the major V with the raised seventh, beside the minor v at 4.
    EXPECT_STREQ(diatonic_degree_label(1, 7), "V");
    EXPECT_STREQ(diatonic_degree_label(1, 4), "v");
    EXPECT_STREQ(diatonic_degree_label(0, 6), "vii\u00B0");
    EXPECT_EQ(diatonic_triad(1, 9, 7), (std::array<std::uint8_t, 3>{4, 8, 11}));
    EXPECT_EQ(diatonic_triad(0, 0, 5), (std::array<std::uint8_t, 3>{9, 0, 4}));
    // A melody on G-B-D over two bars then C: V resolving to I.
    const auto chart = fit_diatonic_chords({{0, 2, 1, 67}, {2, 2, 1, 71}, {4, 4, 1, 60}}, 0, 0, 8, 4);
    ASSERT_EQ(chart.size(), 2u);
    EXPECT_EQ(chart[0].label, "V");
    EXPECT_EQ(chart[1].label, "I");
}

TEST(ChordFit, VoiceLeading) {
    FittedChord c;
    c.start = 0;
    c.length = 4;
    c.root = 0;
    c.tones = {0, 4, 7};
    FittedChord f = c;
    f.start = 4;
    f.root = 5;
    f.tones = {5, 9, 0};
    // The first list holds three notes per chord, low to high, and the second holds the bass. G C
    // E moves to A C F, a motion of 2, 0 and 1 semitones.
    const auto [chords, bass] = voice_lead_triads({c, f}, 0.5f);
    ASSERT_EQ(chords.size(), 6u);
    EXPECT_EQ(chords[0].key, 55);
    EXPECT_EQ(chords[1].key, 60);
    EXPECT_EQ(chords[2].key, 64);
    EXPECT_EQ(chords[3].key, 57);
    EXPECT_EQ(chords[4].key, 60);
    EXPECT_EQ(chords[5].key, 65);
    ASSERT_EQ(bass.size(), 2u);
    EXPECT_EQ(bass[1].key, 41);
    EXPECT_FLOAT_EQ(static_cast<float>(bass[0].weight), 0.7f);
    EXPECT_FLOAT_EQ(static_cast<float>(voice_lead_triads({c}, 0.9f).second[0].weight), 0.9f);
    EXPECT_TRUE(voice_lead_triads({}, 0.5f).first.empty());
}

TEST(ChordFit, TriadOnPitch) {
    EXPECT_EQ(diatonic_triad_on_pitch(0, 0, 2), (std::array<std::uint8_t, 3>{2, 5, 9}));
    EXPECT_EQ(diatonic_triad_on_pitch(1, 9, 7), (std::array<std::uint8_t, 3>{7, 11, 2}));
    // C sharp is outside C major, so it gets a plain major triad.
    EXPECT_EQ(diatonic_triad_on_pitch(0, 0, 1), (std::array<std::uint8_t, 3>{1, 5, 8}));
}

}  // namespace
}  // namespace tovu::music
