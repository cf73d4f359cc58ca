/*
 * Checks the path from chord text to harmony: chord lists are fitted to a key as numerals, genres
 * supply profiles, and each section then gets its own key and progression. Modes are 0 for major
 * and 1 for minor, and tonics and roots are pitch classes from 0 to 11. Choices that depend on the
 * seed are tried over many seeds, so that one lucky draw cannot pass the test.
 */
#include "song/song_harmony.h"

#include <gtest/gtest.h>

namespace {

using namespace tovu::song;

// Each case compares both the fitted numerals and the notes to the user, so a silent change to the
// chords fails as well.
TEST(SongHarmony, FitsChordListsToTheKey) {
    struct Case {
        const char* text;
        std::uint8_t mode, tonic;
        const char* prog;
        std::vector<std::string> notes;
    };
    // A first chord off the tonic is replaced, not preceded: "D7 G" stays two chords long and
    // becomes "Imaj7 V". The same D7 later in the list survives as II7. A borrowed Eb is kept as
    // bIII without a note, while F#m is swapped for IV with one. Slash basses are ignored, and a
    // ninth chord is cut.
    const Case cases[] = {
        {"C G Am F", 0, 0, "I V vi IV", {}},
        {"C, G - Am > F", 0, 0, "I V vi IV", {}},
        {"D7 G", 0, 0, "Imaj7 V", {"starts on Imaj7 so the loop has a home"}},
        {"C D7 G", 0, 0, "I II7 V", {}},
        {"C F#m", 0, 0, "I IV", {"#iv is not in C major: IV"}},
        {"Bb Eb", 0, 0, "I bIII", {"starts on I so the loop has a home"}},
        {"i VI III VII", 1, 9, "i VI III VII", {}},
        {"Am F C G/B", 1, 9, "i VI III VII", {}},
        {"C x G", 0, 0, "I V", {"dropped \"x\""}},
        {"nothing here", 0, 0, "", {"dropped \"nothing\"", "dropped \"here\""}},
        {"C C C C C C C C C", 0, 0, "I I I I I I I I", {"kept the first 8 chords"}},
        {"Cmaj7 Dm7 Bø Gsus", 0, 0, "Imaj7 ii7 viiø7 Vsus4", {}},
    };
    for (const Case& c : cases) {
        const FittedChords f = fit_chord_list(c.text, c.mode, c.tonic);
        EXPECT_EQ(f.progression, c.prog) << c.text;
        EXPECT_EQ(f.notes, c.notes) << c.text;
    }
}

TEST(SongHarmony, DiatonicChordsOfDegrees) {
    using Q = std::pair<std::uint8_t, tovu::music::ChordQuality>;
    // Degrees count from 0, so degree 6 of C major is B, pitch class 11. Asking for the seventh
    // changes only the quality, here from 2 to 9.
    EXPECT_EQ(diatonic_chord_quality(0, 0, 6, false), (Q{11, 2}));
    EXPECT_EQ(diatonic_chord_quality(0, 0, 6, true), (Q{11, 9}));
    EXPECT_EQ(diatonic_chord_quality(0, 0, 4, true), (Q{7, 6}));
    EXPECT_EQ(diatonic_chord_quality(0, 0, 0, true), (Q{0, 7}));
    // The fifth degree of A minor stays minor here; the raised third appears only in cadences
    // elsewhere.
    EXPECT_EQ(diatonic_chord_quality(1, 9, 4, false), (Q{4, 1}));
}

TEST(SongHarmony, ProfilesGroovesAndFamilies) {
    EXPECT_EQ(genre_harmony_profile("jazz").family, "circle");
    EXPECT_EQ(genre_harmony_profile("pop").family, "auto");
    EXPECT_DOUBLE_EQ(genre_harmony_profile("pop").contrast, 0.35);
    EXPECT_EQ(genre_harmony_profile("cinematic").mode_bias, -2);
    EXPECT_DOUBLE_EQ(genre_harmony_profile("witch house").sidechain, 0.6);
    EXPECT_EQ(genre_groove_pair("lofi"), (std::pair<double, double>{0.6, 0.35}));
    EXPECT_EQ(genre_groove_pair("pop"), (std::pair<double, double>{0.25, 0.25}));
    tovu::music::GeneratedSong s;
    s.genre = "jazz";
    s.harmony.family = "auto";
    for (std::uint64_t seed = 1; seed < 30; ++seed) {
        s.seed = seed;
        EXPECT_EQ(harmonic_family(s), "circle");
    }
    s.genre = "pop";
    // An unknown family name falls back to "loop", while a known one is used as given.
    s.harmony.family = "weird";
    EXPECT_EQ(harmonic_family(s), "loop");
    s.harmony.family = "modal";
    EXPECT_EQ(harmonic_family(s), "modal");
    EXPECT_EQ(section_letter("drop"), 'B');
    EXPECT_EQ(section_letter("pre-chorus"), 'D');
    EXPECT_EQ(section_letter("development"), 'C');
    EXPECT_EQ(section_letter("verse"), 'A');
}

TEST(SongHarmony, SectionKeysAndProgressions) {
    tovu::music::GeneratedSong s;
    s.genre = "pop";
    s.harmony = genre_harmony_profile("pop");
    s.mode = 0;
    s.tonic = 9;
    s.seed = 3;
    s.intro = "swell";
    s.sections = {{"intro", 0.3, 4}, {"verse", 0.5, 8}, {"chorus", 0.9, 8}, {"bridge", 0.5, 8}, {"chorus", 1, 8}};
    // Pop keeps its key except the bridge, which the mode bias moves a fifth.
    EXPECT_EQ(section_key(s, 1), (std::pair<std::uint8_t, std::uint8_t>{0, 9}));
    // A major moves up a fifth for the bridge: (9 + 7) % 12 is 4, which is E. The next chorus must
    // return to 9.
    EXPECT_EQ(section_key(s, 3), (std::pair<std::uint8_t, std::uint8_t>{0, 4}));
    EXPECT_EQ(section_key(s, 4), (std::pair<std::uint8_t, std::uint8_t>{0, 9}));
    s.progression = "I IV V I";
    EXPECT_EQ(section_progression(s, 1), "I IV V I");
    // An explicit chorus progression wins over the song's own, but only for the chorus.
    s.chorus_progression = "vi IV I V";
    EXPECT_EQ(section_progression(s, 2), "vi IV I V");
    // The chorus does not repeat the verse when the family picks it.
    s.chorus_progression.clear();
    s.progression = "I V vi IV";
    for (std::uint64_t seed = 1; seed < 40; ++seed) {
        s.seed = seed;
        EXPECT_NE(section_progression(s, 2), "I V vi IV") << seed;
    }
    const std::string line = describe_song_harmony(s);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(line.rfind("\tharmony: intro ", 0), 0u) << line;
    EXPECT_NE(line.find("bridge "), std::string::npos);
    EXPECT_NE(line.find(" in E major"), std::string::npos) << line;
}

}  // namespace

namespace {

TEST(SongHarmony, BestDegreeOfAProfile) {
    // The profile has one weight per pitch class, and the braces set the unset ones to zero.
    std::array<double, 12> p{};
    p[7] = 1;
    p[11] = 1;
    p[2] = 1;  // G B D
    EXPECT_EQ(tovu::song::best_degree_for_profile(p, 0, 0), 4u);
    std::array<double, 12> none{};
    EXPECT_EQ(tovu::song::best_degree_for_profile(none, 0, 0), 0u);  // the tonic's bonus
    std::array<double, 12> a_minor{};
    // A, C and E form the tonic triad of A minor, so the result is 0: degrees count from the
    // tonic, not from C.
    a_minor[9] = a_minor[0] = a_minor[4] = 1;
    EXPECT_EQ(tovu::song::best_degree_for_profile(a_minor, 1, 9), 0u);
}

}  // namespace
