/*
 * Checks the ranking of next chords, the test for chords that belong to a key, and roman numerals
 * in both directions: a chord written as a label, and text read back as a chord. Chords are built
 * as a root pitch class with a numeric quality, and a key is a mode flag (1 for minor) with a
 * tonic pitch class. Suggestions are compared by label, so their order is part of what is checked.
 */
#include <gtest/gtest.h>

#include "music/chord_suggest.h"
#include "music/roman.h"

namespace tovu::music {
namespace {

ChordSpan span_on(int root, ChordQuality q = 0) {
    ChordSpan c;
    c.root = static_cast<std::uint8_t>(root);
    c.quality = q;
    c.bass = c.root;
    c.length = 4;
    return c;
}

std::vector<std::string> labels_of(const std::vector<ChordSuggestion>& s) {
    std::vector<std::string> out;
    for (const auto& x : s) out.push_back(x.label);
    return out;
}

// G is both the previous chord and the history. The list runs from the heaviest weight to the
// lightest, and V, the chord just played, is not among the eight.
TEST(NextChords, AfterTheDominantInCMajor) {
    const ChordSpan g = span_on(7);
    const auto s = suggest_next_chords(0, 0, &g, {g});
    EXPECT_EQ(labels_of(s), (std::vector<std::string>{"I", "vi", "IV", "bVII", "iii", "iv", "bVI", "ii"}));
    const double weights[] = {1.0, 0.6, 0.5, 0.225, 0.2, 0.19, 0.15, 0.1};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(s[i].weight, weights[i], 1e-12);
}

TEST(NextChords, WithoutHistoryAndInMinor) {
    const auto s = suggest_next_chords(0, 0, nullptr, {});
    EXPECT_EQ(labels_of(s), (std::vector<std::string>{"I", "IV", "V", "ii", "iii", "vi", "vii\u00B0", "bVII"}));
    const auto m = suggest_next_chords(1, 9, nullptr, {});
    ASSERT_EQ(m.size(), 7u);
    // Root 4 is E, the fifth of A minor. Its chord is major because the key counts G sharp as its
    // own.
    for (const auto& x : m)
        if (x.root == 4) { EXPECT_EQ(x.quality, 0u); }
    // Four repeats of the tonic take 0.48; a fifth, older one does not count.
    const std::vector<ChordSpan> hist{span_on(0), span_on(0), span_on(0), span_on(0), span_on(0)};
    const ChordSpan prev = span_on(2, 1);
    for (const auto& x : suggest_next_chords(0, 0, &prev, hist))
        if (x.label == "I") { EXPECT_NEAR(x.weight, 0.2 - 0.48, 1e-12); }
}

TEST(NextChords, DiatonicTest) {
    // E major needs G sharp, which A minor accepts and C major does not.
    EXPECT_TRUE(chord_is_diatonic(span_on(4), 1, 9));
    EXPECT_FALSE(chord_is_diatonic(span_on(4), 0, 0));
    EXPECT_TRUE(chord_is_diatonic(span_on(9, 1), 0, 0));
}

// The numeral comes from the distance above the tonic, measured against the mode's own degrees:
// three semitones up is bIII in major but plain III in minor. For G sharp in A minor, (8 - 9) mod
// 12 = 11, one above the minor VII, hence #vii.
TEST(RomanLabels, Table) {
    struct Case {
        int root;
        ChordQuality q;
        bool minor;
        int tonic;
        const char* want;
    };
    const Case cases[] = {
        {9, 1, false, 0, "vi"},       {11, 2, false, 0, "vii\u00B0"}, {7, 6, false, 0, "V7"},
        {3, 0, false, 0, "bIII"},     {8, 0, false, 0, "bVI"},        {10, 6, false, 0, "bVII7"},
        {5, 1, false, 0, "iv"},       {6, 9, false, 0, "#iv\u00F87"}, {1, 10, false, 0, "bii\u00B07"},
        {0, 3, false, 0, "I+"},       {0, 5, false, 0, "Isus4"},      {0, 13, false, 0, "I5"},
        {0, 7, false, 0, "Imaj7"},    {0, 8, false, 0, "i7"},         {4, 0, true, 9, "V"},
        {4, 1, true, 9, "v"},         {8, 2, true, 9, "#vii\u00B0"},  {0, 0, true, 9, "III"},
        {5, 0, true, 9, "VI"},        {7, 0, true, 9, "VII"},         {2, 1, true, 9, "iv"},
        {11, 2, true, 9, "ii\u00B0"}, {9, 0, true, 9, "I"},           {0, 1, false, 0, "i"},
    };
    for (const Case& c : cases) EXPECT_EQ(roman_numeral_label(span_on(c.root, c.q), c.minor, c.tonic), c.want);
}

TEST(RomanSymbols, ParseTable) {
    struct Case {
        const char* token;
        int mode, tonic;
        int root;  // -1: not a chord
        ChordQuality q;
    };
    const Case cases[] = {
        {"V7", 0, 0, 7, 6},   {"ii7", 0, 0, 2, 8},    {"vii\u00B0", 0, 0, 11, 2}, {"bVII", 0, 0, 10, 0},
        {"#iv", 0, 0, 6, 1},  {"IVmaj7", 0, 0, 5, 7}, {"III", 1, 9, 0, 0},        {"VI", 1, 9, 5, 0},
        {"VII", 1, 9, 7, 0},  {"v", 1, 9, 4, 1},      {"bI", 0, 0, 11, 0},        {"iV", 0, 0, -1, 0},
        {"VIII", 0, 0, -1, 0}, {"C", 0, 0, -1, 0},    {"Vmaj", 0, 0, -1, 0},      {"V9", 0, 0, -1, 0},
        {"V,", 0, 0, 7, 0},   {",V.", 0, 0, 7, 0},    {"vi6", 0, 0, 9, 11},       {"\u266DIII", 0, 0, 3, 0},
        {"ii\u00F8", 0, 0, 2, 9}, {"Isus", 0, 0, 0, 5}, {"", 0, 0, -1, 0},
    };
    for (const Case& c : cases) {
        const auto got = parse_roman_symbol(c.token, static_cast<std::uint8_t>(c.mode), static_cast<std::uint8_t>(c.tonic));
        if (c.root < 0) {
            EXPECT_FALSE(got) << c.token;
            continue;
        }
        // The checks below dereference the result, so a failed parse has to stop the test here.
        ASSERT_TRUE(got) << c.token;
        EXPECT_EQ(got->root, c.root) << c.token;
        EXPECT_EQ(got->quality, c.q) << c.token;
    }
    EXPECT_EQ(parse_roman_chords("I - V - vi - IV", 0, 0).size(), 4u);
    EXPECT_EQ(parse_roman_chords("I, V, vi, IV", 0, 0).size(), 4u);
    EXPECT_EQ(parse_roman_chords("I\u2013V|vi>IV", 0, 0).size(), 4u);
    // The arrow character does not separate chords as the en dash and > do.
    EXPECT_TRUE(parse_roman_chords("I\u2192V", 0, 0).empty());
}

}  // namespace
}  // namespace tovu::music
