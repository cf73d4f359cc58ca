// The list rules under the script readers and the pronunciation lexicon:
// hyphen parts, kana folding, Thai tone marks and words, phoneme letters,
// stress digits, vowel positions and syllables between boundaries.
#include "lyrics/cmu_dict.h"
#include "lyrics/kana_ipa.h"
#include "lyrics/lyric_chars.h"
#include "lyrics/lyric_ipa.h"
#include "lyrics/thai_ipa.h"

#include <gtest/gtest.h>

namespace tovu::lyrics {
namespace {

TEST(ListRules, HyphenPartsAndKanaFolding) {
    EXPECT_EQ(split_at_hyphens(" la - la --x- "), (std::vector<std::string>{"la", "la", "x"}));
    EXPECT_TRUE(split_at_hyphens(" - ").empty());
    EXPECT_EQ(fold_katakana("\u30A2\u30F7\u30FC\u30A1\u30F6a"),
              (std::vector<char32_t>{0x3042, 0x30F7, 0x30FC, 0x3041, 0x3096, 'a'}));
}

TEST(ListRules, ThaiToneMarksAndWords) {
    EXPECT_EQ(drop_thai_tone_marks(collect_chars("\u0E44\u0E21\u0E48\u0E4C\u0E4D\u0E47")),
              (std::vector<char32_t>{0x0E44, 0x0E21, 0x0E47}));
    // A tone mark changes nothing of what is read.
    EXPECT_EQ(thai_word_phonemes("\u0E44\u0E21\u0E48"), thai_word_phonemes("\u0E44\u0E21"));
    const std::vector<std::string> words = thai_word_phonemes(" \u0E44\u0E17\u0E22 -- \u0E14\u0E35-\u0E21\u0E32\u0E01 ");
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0], "t\u02B0aj");
    EXPECT_TRUE(thai_word_phonemes(" - ").empty());
}

TEST(ListRules, PhonemeLettersAndWords) {
    EXPECT_EQ(phoneme_letters("a1\u02D0-b:c."), (std::vector<char32_t>{'a', 0x02D0, 'b', ':', 'c'}));
    EXPECT_EQ(phonetic_spelling_to_ipa("t1h"), phonetic_spelling_to_ipa("th"));
    EXPECT_EQ(words_to_phonemes({"la", "", "1", "ni3"}, LyricLang::Auto).size(), 2u);
    EXPECT_EQ(words_to_phonemes({"\u0283i"}, LyricLang::Ipa), (std::vector<std::string>{"\u0283i"}));
}

TEST(ListRules, StressVowelsAndSyllables) {
    EXPECT_EQ(stress_digits({"AH1", "", "ER0", "B"}), (std::vector<std::uint8_t>{1, 0}));
    const std::vector<std::string> ph{"B", "AH1", "K", "ER0"};
    EXPECT_EQ(vowel_positions(ph, 0, 4), (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(vowel_positions(ph, 2, 4), (std::vector<std::size_t>{3}));
    EXPECT_EQ(vowel_positions(ph, 0, 99), (std::vector<std::size_t>{1, 3}));
    const std::vector<std::string> hellos{"HH", "AH0", "L", "OW1", "Z"};
    EXPECT_EQ(syllable_ipa_texts(hellos, {0, 2, 2, 5}), (std::vector<std::string>{"h\u0259", "lo\u028Az"}));
    EXPECT_TRUE(syllable_ipa_texts(hellos, {3}).empty());
    EXPECT_TRUE(syllable_ipa_texts({"XX"}, {0, 1}).empty());  // an unknown phoneme reads as nothing
}

}  // namespace
}  // namespace tovu::lyrics
