/*
 * Checks option-text parsing and the emotion and section-name helpers against fixed inputs and
 * expected results. The tests share no state, so their order does not matter. The tables pin edge
 * rules such as letter case, trimming, duplicates and fallbacks, so a change to one of those rules
 * in the helpers shows up as a failing row.
 */
#include <gtest/gtest.h>

#include "assist/emotion_words.h"
#include "assist/option_text.h"

using namespace tovu::assist;

// The text splits at semicolons and each piece at its first equals sign, so "a=b=c" yields "b=c".
// Keys are case-sensitive, the first duplicate wins, and a key with nothing after its equals sign
// is present but empty, which differs from absent.
TEST(OptionText, Values) {
    struct Case {
        const char* text;
        const char* key;
        const char* want;  // nullptr: absent
    } cases[] = {{"seed=42; clean = on", "seed", "42"}, {"seed=42; clean = on", "clean", "on"},
                 {"a=b=c", "a", "b=c"},                 {"mix=0.5;mix=1", "mix", "0.5"},
                 {"Master=yes", "master", nullptr},     {"master=", "master", ""},
                 {"", "x", nullptr},                    {"no equals; here", "no equals", nullptr},
                 {";;master=1;;", "master", "1"},       {" \u00a0seed\u2003= 7 ", "seed", "7"}};
    for (const auto& c : cases) {
        auto v = option_value(c.text, c.key);
        if (c.want == nullptr) EXPECT_FALSE(v) << c.text;
        else EXPECT_EQ(v.value_or("<none>"), c.want) << c.text;
    }
    EXPECT_TRUE(option_flag("seed=42; clean = on", "clean"));
    EXPECT_FALSE(option_flag("master=Yes", "master"));
    EXPECT_FALSE(option_flag("master=", "master"));
    for (const char* yes : {"x=1", "x=on", "x=yes", "x=true"}) EXPECT_TRUE(option_flag(yes, "x")) << yes;
    EXPECT_FALSE(option_flag("x=2", "x"));
}

TEST(Emotion, MoodOfText) {
    auto m = mood_of_text("love love love");
    // Repeats add up less than linearly: one "love" scores 0.3, three score 0.4 and not 0.9. The
    // two energies equal 0.05 times the square root of three and of two, the number of matching
    // words.
    EXPECT_FLOAT_EQ(m.valence, 0.4f);
    EXPECT_NEAR(m.energy, 0.0866f, 1e-4);
    m = mood_of_text("I cry, I cry");
    EXPECT_FLOAT_EQ(m.valence, -0.4f);
    EXPECT_NEAR(m.energy, 0.0707f, 1e-4);
    EXPECT_EQ(mood_of_text("").valence, 0.0f);
    EXPECT_EQ(mood_of_text("nothing matches here").energy, 0.0f);
    EXPECT_FLOAT_EQ(mood_of_text("LOVE").valence, 0.3f);
    // Prefix matches for long words only; one entry per word.
    EXPECT_FLOAT_EQ(mood_of_text("nights").valence, -0.05f);
    EXPECT_EQ(mood_of_text("nite").valence, 0.0f);
    EXPECT_FLOAT_EQ(mood_of_text("firefly").energy, 0.3f);
    EXPECT_EQ(mood_of_text("dancing").valence, 0.0f);
    EXPECT_EQ(mood_of_text("suns").valence, 0.0f);
    EXPECT_FLOAT_EQ(mood_of_text("sunny").valence, 0.2f);
    // Apostrophes and digits separate words.
    EXPECT_FLOAT_EQ(mood_of_text("don't2love").valence, 0.3f);
}

TEST(Emotion, WordsAndSections) {
    auto love = emotion_word_index("Love!");
    ASSERT_TRUE(love);
    EXPECT_FLOAT_EQ(love->valence, 0.6f);
    EXPECT_FALSE(emotion_word_index("(heart-broken)"));
    EXPECT_FALSE(emotion_word_index("123"));
    EXPECT_FALSE(emotion_word_index(""));
    // Matching is exact and case-sensitive: "pre-chorus" is known, while "build-up" and "Chorus"
    // fall back to verse.
    struct Case {
        const char* word;
        const char* name;
    } cases[] = {{"intro", "intro"},   {"buildup", "pre"},   {"pre-chorus", "pre"}, {"drop2", "chorus"},
                 {"climax", "chorus"}, {"breakdown", "bridge"}, {"end", "outro"},  {"Chorus", "verse"},
                 {"build-up", "verse"}, {"drop 2", "verse"},  {"refrain", "verse"}, {"", "verse"}};
    for (const auto& c : cases) EXPECT_EQ(canonical_section_name(c.word), c.name) << c.word;
    EXPECT_TRUE(is_bridge_section("interlude"));
    EXPECT_EQ(mood_note_count({-0.3f, 0.8f}, 8), 6u);
    // The count stays at least 1 even when the limit passed in is zero.
    EXPECT_EQ(mood_note_count({0.4f, 0.4f}, 0), 1u);
    EXPECT_EQ(mood_note_count({-1, -1}, 10), 10u);
    auto lv = mood_levels({0, 2});
    EXPECT_DOUBLE_EQ(lv.low, 0.5);
    EXPECT_DOUBLE_EQ(lv.high, 0.92);
}
