/*
 * Checks the word lookups between story words, mood text, arc names and section kinds. Each test
 * feeds plain strings in and compares the returned word, so the cases pin down matching rules such
 * as trimming, letter case, whole words and precedence.
 */
#include "feel/arc_words.h"

#include <gtest/gtest.h>

namespace tovu::feel {
namespace {

// Surrounding spaces and capitals do not matter, but the whole word must match: "Heroes" is not
// "hero", so it comes back only lowercased.
TEST(ArcWords, StoryWordsToArcs) {
    EXPECT_EQ(arc_of_story_word("  Hero "), "triumph");
    EXPECT_EQ(arc_of_story_word("Heroes"), "heroes");
    EXPECT_EQ(arc_of_story_word(""), "");
    EXPECT_EQ(arc_of_story_word("journey"), "bittersweet");
}

TEST(ArcWords, MoodWordsToArcs) {
    struct Case {
        const char* text;
        const char* arc;  // nullptr: none
    };
    // "blue" must stand alone, so "bluegrass" gives none. Position in the text does not decide:
    // "storm" comes first in its line, yet "release" wins.
    const Case cases[] = {
        {"make it sadder", "melancholy"},
        {"a dream-like lullaby", "lullaby"},
        {"so blue", "melancholy"},
        {"bluegrass", nullptr},
        {"a hero's journey", "triumph"},
        {"slow build", "slow burn"},
        {"free jazz", "release"},
        {"techno", nullptr},
        {"the storm after the release", "release"},
        {"happy-sad", "bittersweet"},
        {"dark and intense", "storm"},
    };
    for (const Case& c : cases) {
        const auto got = arc_of_text(c.text);
        if (c.arc == nullptr)
            EXPECT_FALSE(got.has_value()) << c.text;
        else
            EXPECT_EQ(got.value_or("(none)"), c.arc) << c.text;
    }
}

TEST(ArcWords, ArcsToStoryWordsAndSectionKinds) {
    EXPECT_EQ(story_word_of_arc("Storm"), "");
    EXPECT_EQ(story_word_of_arc("release"), "rise");
    EXPECT_EQ(story_word_of_arc("bittersweet"), "journey");
    EXPECT_EQ(section_kind_of_word("Chorus"), "verse");
    EXPECT_EQ(section_kind_of_word("prechorus"), "verse");
    EXPECT_EQ(section_kind_of_word("pre"), "build");
    EXPECT_EQ(section_kind_of_word("bridge"), "bridge");
}

}  // namespace
}  // namespace tovu::feel
