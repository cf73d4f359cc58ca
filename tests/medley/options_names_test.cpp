/*
 * Checks the text helpers and key arithmetic that the medley options rely on. An option string is
 * parsed once into items and a story, and typed readers then look up a name and fall back to a
 * given default. The remaining tests cover how repeated names are counted, how keys are spelled
 * and how far apart two keys lie.
 */
#include <gtest/gtest.h>

#include "medley/key_moves.h"
#include "medley/medley_options.h"
#include "medley/name_lists.h"

using namespace tovu::medley;

TEST(MedleyOptions, StoryEndsTheListAndFirstItemWins) {
    // Everything after "story=" belongs to the story, including ';' and '=', so "b=c" is text and
    // not an option. Blanks around names and values are trimmed, and an item without '=' is
    // dropped.
    const auto o = parse_medley_options(" genre = trance ; genre=pop;align=;x;story=  a; b=c  ");
    EXPECT_EQ(o.story, "a; b=c");
    EXPECT_EQ(medley_option(o, "genre"), "trance");
    EXPECT_FALSE(medley_option(o, "b"));
    EXPECT_FALSE(medley_option(o, "x"));
    EXPECT_TRUE(medley_switch(o, "align", false));  // empty value turns a switch on
}

TEST(MedleyOptions, SwitchNumberAndWordValues) {
    struct Case {
        const char* text;
        bool want;
    };
    // The default is true, so a false result must come from the text. The off words match in lower
    // case as written: "Off" does not switch off, and neither does "none".
    for (const Case& c : {Case{"s=0", false}, {"s=no", false}, {"s=off", false}, {"s=false", false},
                          {"s=none", true}, {"s=Off", true}, {"s=1", true}})
        EXPECT_EQ(medley_switch(parse_medley_options(c.text), "s", true), c.want) << c.text;
    EXPECT_TRUE(medley_switch(parse_medley_options(""), "s", true));
    const auto o = parse_medley_options("n=0.25;bad=abc;chops= Breaks ");
    EXPECT_DOUBLE_EQ(medley_number(o, "n", 1.0), 0.25);
    EXPECT_DOUBLE_EQ(medley_number(o, "bad", 0.7), 0.7);
    // Words are trimmed and put in lower case, unlike the switch values above.
    EXPECT_EQ(medley_word(o, "chops"), "breaks");
}

TEST(MedleyNames, CountNamesKeepsFirstAppearance) {
    // Names are listed by first appearance, not by count, and a name seen once gets no "x1".
    EXPECT_EQ(count_names({"a", "b", "a", "a"}), "a x3, b");
    EXPECT_EQ(count_names({}), "");
    EXPECT_EQ(count_names({"Bass up 1 octave (own octave)"}), "Bass up 1 octave (own octave)");
}

// The same pitch class can be spelled differently by mode: 1 is Db in major but C# in minor.
TEST(MedleyNames, SpelledKeysUseFlatsWhereWritten) {
    struct Case {
        int tonic;
        bool minor;
        const char* want;
    };
    for (const Case& c : {Case{1, false, "Db major"}, {1, true, "C# minor"}, {0, true, "C minor"}, {6, false, "Gb major"},
                          {6, true, "F# minor"}, {10, true, "Bb minor"}, {8, true, "G# minor"}, {9, false, "A major"}})
        EXPECT_EQ(spelled_key_name(static_cast<std::uint8_t>(c.tonic), c.minor), c.want);
}

// The shift takes the shorter way round the octave: up a fifth becomes -5, not 7. The tritone
// could go either way and resolves to -6.
TEST(MedleyKeys, TranspositionAndDistance) {
    EXPECT_EQ(key_transposition(0, false, 7, false), -5);
    EXPECT_EQ(key_transposition(0, false, 5, false), 5);
    EXPECT_EQ(key_transposition(9, true, 0, false), 0);  // A minor read as C major
    EXPECT_EQ(key_transposition(0, false, 6, false), -6);
    // Distance counts steps on the circle of fifths between the relative majors, plus one when the
    // modes differ. C to G is one step though it is seven semitones, and C to F# is the farthest
    // at six.
    EXPECT_EQ(key_distance(0, false, 7, false), 1);
    EXPECT_EQ(key_distance(0, false, 9, true), 1);  // same relative major, other mode
    EXPECT_EQ(key_distance(0, false, 6, false), 6);
}
