/*
 * Checks the path from notes to harmony: notes are added to a twelve-class PitchProfile, the
 * profile is matched to a key, and read_chord_spans cuts time into equal spans and names the chord
 * in each. The last test checks NoteSpanIndex, which picks out the notes near a time window,
 * against adding the whole note list. Malformed times such as NaN and infinity are part of the
 * input, because the code under test has to give a defined answer for them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "music/chord_read.h"
#include "music/key_detect.h"

namespace tovu::music {
namespace {

// Classes not listed stay at zero, and listing one twice does not raise it above 1. The values
// index the profile directly, so they must lie in 0 to 11.
PitchProfile profile_of(std::initializer_list<int> pcs) {
    PitchProfile p{};
    for (int pc : pcs) p[pc] = 1.0;
    return p;
}

TEST(KeyDetect, ReferenceTriads) {
    const KeyEstimate major = detect_key_from_profile(profile_of({0, 4, 7}));
    EXPECT_EQ(major.key, (MusicKey{0, 0}));
    // The expected figures are rounded to four decimals, and the tolerance is half a unit in the
    // last place.
    EXPECT_NEAR(major.score, 0.8338, 5e-5);
    EXPECT_NEAR(major.margin, 0.0735, 5e-5);
    const KeyEstimate minor = detect_key_from_profile(profile_of({0, 3, 7}));
    EXPECT_EQ(minor.key, (MusicKey{1, 0}));
    EXPECT_NEAR(minor.score, 0.8886, 5e-5);
    EXPECT_NEAR(minor.margin, 0.3671, 5e-5);
    // The natural-minor scale fits its relative major better.
    EXPECT_EQ(detect_key_from_profile(profile_of({0, 2, 3, 5, 7, 8, 10})).key, (MusicKey{0, 3}));
}

TEST(KeyDetect, SilentAndFlatProfilesGiveCMajorAtZero) {
    // Both profiles are equal in all twelve classes, so nothing favours any key. Comparing with
    // 0.0 exactly also rejects a NaN.
    for (const PitchProfile& p : {PitchProfile{}, PitchProfile{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}) {
        const KeyEstimate e = detect_key_from_profile(p);
        EXPECT_EQ(e.key, (MusicKey{0, 0}));
        EXPECT_EQ(e.score, 0.0);
        EXPECT_EQ(e.margin, 0.0);
    }
}

TEST(KeyDetect, SpanWeighting) {
    PitchProfile p{};
    // A note adds (weight + 0.4) times its length, capped at 4 beats, so even weight 0 leaves a
    // trace. Its class is the key modulo 12: 60 goes to 0 and 51 to 3.
    add_notes_to_profile(p, {{0, 10, 0.6, 60}, {-2, 2, 1.0, 62}, {0, 1, 0.0, 51}, {0, 1, 0.0, 52}}, 0, 100);
    EXPECT_DOUBLE_EQ(p[0], 4.0);        // (0.6 + 0.4) x min(10, 4)
    EXPECT_DOUBLE_EQ(p[2], 0.0);        // only touches the span
    EXPECT_DOUBLE_EQ(p[3], 0.4 * 1.8);  // key 51 counts 1.8 times
    EXPECT_DOUBLE_EQ(p[4], 0.4);        // key 52 does not
    PitchProfile open{};
    add_notes_to_profile(open, {{-2, 2, 1.0, 62}}, std::nan(""), 100);
    // A NaN start leaves the span open on the left, so the note from -2 to 0 now counts: (1.0 +
    // 0.4) x 2 = 2.8.
    EXPECT_DOUBLE_EQ(open[2], 2.8);
}

TEST(ChordRead, SpecCases) {
    auto one = [](std::vector<TheoryNote> notes, double total = 4, double span = 4) {
        return read_chord_spans(notes, total, span, 0);
    };
    auto c = one({{0, 4, 1, 60}, {0, 4, 1, 64}, {0, 4, 1, 67}});
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].root, 0);
    EXPECT_EQ(c[0].quality, 0u);
    EXPECT_EQ(c[0].bass, 60);
    // Equal chords in neighbouring spans become one chord of 8 beats.
    auto merged = one({{0, 4, 1, 60}, {0, 4, 1, 64}, {0, 4, 1, 67}, {4, 4, 1, 60}, {4, 4, 1, 64}, {4, 4, 1, 67}}, 8);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_DOUBLE_EQ(merged[0].length, 8);
    // Keys 57, 60, 64, 67 are A, C, E, G, read as A with code 8, "m7". The root is a pitch class
    // (57 modulo 12 = 9), while the bass keeps the full key number.
    auto am7 = one({{0, 4, 1, 57}, {0, 4, 1, 60}, {0, 4, 1, 64}, {0, 4, 1, 67}});
    ASSERT_EQ(am7.size(), 1u);
    EXPECT_EQ(am7[0].root, 9);
    EXPECT_EQ(am7[0].quality, 8u);
    EXPECT_EQ(am7[0].bass, 57);
    // Key 70 would make this a seventh chord, but it sounds for only one of the four beats and is
    // left out.
    auto seventh_ignored = one({{0, 4, 1, 48}, {0, 4, 1, 60}, {0, 4, 1, 64}, {0, 4, 1, 67}, {0, 1, 1, 70}});
    ASSERT_EQ(seventh_ignored.size(), 1u);
    EXPECT_EQ(seventh_ignored[0].quality, 0u);
    // The lowest note is E, yet the root stays C; only the bass field shows the inversion.
    auto inversion = one({{0, 4, 1, 64}, {0, 4, 1, 67}, {0, 4, 1, 72}});
    ASSERT_EQ(inversion.size(), 1u);
    EXPECT_EQ(inversion[0].root, 0);
    EXPECT_EQ(inversion[0].bass, 64);
    auto single = one({{0, 4, 1, 60}});
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].quality, 0u);
    auto power = one({{0, 4, 1, 60}, {0, 4, 1, 67}});
    ASSERT_EQ(power.size(), 1u);
    EXPECT_EQ(power[0].quality, 13u);
    EXPECT_TRUE(one({}, 4).empty());
    EXPECT_TRUE(one({{0, 4, 1, 60}}, std::nan("")).empty());
    EXPECT_TRUE(one({{0, 4, 1, 60}}, 1.0 / 0.0).empty());
    // A long total is cut to the library's cap: at most 4,096 spans.
    std::vector<TheoryNote> spread;
    // Notes sit in every second span and alternate between keys 60 and 62, so neighbouring chords
    // never match and cannot merge. A total of 20000 beats would be 5000 spans; the cap of 4096
    // spans of 4 beats ends at beat 16384.
    for (int i = 0; i < 5000; i += 2) spread.push_back({i * 4.0, 4, 1, static_cast<std::uint8_t>(60 + (i % 4))});
    EXPECT_LE(read_chord_spans(spread, 20000, 4, 0).size(), 4096u);
    EXPECT_EQ(read_chord_spans(spread, 20000, 4, 0).back().start < 16384, true);
}

TEST(ChordRead, GapSplitsEqualChords) {
    const std::vector<TheoryNote> notes{{0, 4, 1, 60}, {0, 4, 1, 64}, {0, 4, 1, 67},
                                        {8, 4, 1, 60}, {8, 4, 1, 64}, {8, 4, 1, 67}};
    // Beats 4 to 8 are silent, and that gap keeps the two C chords apart. The last argument comes
    // back as the tag of the chords.
    const auto c = read_chord_spans(notes, 12, 4, 1);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[1].start, 8);
    EXPECT_EQ(c[1].tag, 1);
}

// Stabs on beat 1 and the "and" of 2 of each bar over a sixteenth bass line
// on the roots, the progression played twice, read in two-beat spans: the
// bar's second half, where only the bass sounds, goes on with the stab's
// chord, so each bar is one chord and the repeat reads as the first time.
TEST(ChordRead, BassUnderStabsKeepsTheBarsChord) {
    const std::vector<std::vector<int>> stabs{{62, 65, 69, 72}, {59, 62, 65}, {60, 64, 67, 71}, {57, 61, 64, 67}};
    const int roots[] = {38, 43, 36, 45};
    std::vector<TheoryNote> notes;
    for (int rep = 0; rep < 2; ++rep)
        for (int i = 0; i < 4; ++i) {
            const double bar = 4.0 * (rep * 4 + i);
            // The second stab ends at 1.5 + 0.5 = 2.0, exactly on the border of the two-beat span,
            // so none of it reaches the second half of the bar.
            for (double at : {0.0, 1.5})
                for (int k : stabs[i]) notes.push_back({bar + at, 0.5, 0.7, static_cast<std::uint8_t>(k)});
            for (double at : {0.0, 1.5, 2.5, 3.5}) notes.push_back({bar + at, 0.25, 0.8, static_cast<std::uint8_t>(roots[i])});
        }
    // 32 beats in two-beat spans are 16 spans, which must join in pairs to give 8 chords.
    const auto c = read_chord_spans(notes, 32, 2, 0);
    ASSERT_EQ(c.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_DOUBLE_EQ(c[i].start, 4.0 * double(i));
        EXPECT_DOUBLE_EQ(c[i].length, 4.0);
        EXPECT_EQ(c[i].root, c[i % 4].root) << i;
        EXPECT_EQ(c[i].quality, c[i % 4].quality) << i;
    }
    EXPECT_EQ(c[1].root, 7);  // the B-D-F stab over G
    EXPECT_EQ(c[1].quality, chord_quality_code("7"));
    // A triad of its own after the chord is a change, even when its notes
    // are all in the chord before (Cmaj7, then E minor).
    const std::vector<TheoryNote> change{{0, 2, 1, 60}, {0, 2, 1, 64}, {0, 2, 1, 67}, {0, 2, 1, 71},
                                         {2, 2, 1, 64}, {2, 2, 1, 67}, {2, 2, 1, 71}};
    const auto two = read_chord_spans(change, 4, 2, 0);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].root, 4);
}

// Symbols must match in full and in case: "M7" and "maj7x" have no code, and "m7b5" is not cut
// short to "m7".
TEST(ChordRead, QualityCodes) {
    EXPECT_EQ(chord_quality_code("m7"), 8u);
    EXPECT_EQ(chord_quality_code("m7b5"), 9u);
    EXPECT_EQ(chord_quality_code(""), 0u);
    EXPECT_FALSE(chord_quality_code("M7"));
    EXPECT_FALSE(chord_quality_code("min"));
    EXPECT_FALSE(chord_quality_code("maj7x"));
}

}  // namespace
}  // namespace tovu::music

namespace tovu::music {
namespace {

TEST(NoteSpanIndex, SameProfilesAsTheWholeList) {
    std::vector<TheoryNote> notes;
    // A fixed seed gives the same notes on each run. The unsigned multiply wraps by definition,
    // and the top 31 bits divided by 2^31 give a value from 0 up to, but not including, 1.
    std::uint64_t s = 12345;
    auto next = [&] {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(s >> 33) / static_cast<double>(1ULL << 31);
    };
    for (int i = 0; i < 400; ++i)
        notes.push_back({next() * 64 - 2, next() * 9, next(), static_cast<std::uint8_t>(30 + next() * 60)});
    // A NaN start and an infinite length cannot be ordered or bounded like other notes, so the
    // index has to treat them just as the full scan does.
    notes.push_back({std::nan(""), 2, 1, 60});
    notes.push_back({3, 1.0 / 0.0, 1, 62});
    const NoteSpanIndex index(notes);
    std::vector<std::size_t> here;
    for (double a = -4; a < 70; a += 1.5) {
        PitchProfile whole{}, indexed{};
        add_notes_to_profile(whole, notes, a, a + 3);
        index.notes_in(a, a + 3, here);
        add_indexed_notes_to_profile(indexed, notes, here, a, a + 3);
        // The sums are compared exactly. Adding the same notes in another order could round
        // differently, so the order in which notes_in returns positions matters.
        EXPECT_EQ(whole, indexed) << a;
    }
}

}  // namespace
}  // namespace tovu::music
