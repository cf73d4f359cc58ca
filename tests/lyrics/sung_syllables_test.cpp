/*
 * Checks how lyrics are cut into sung syllables and what phonemes each one gets, across several
 * scripts. The readings are tested first by rule alone and then with a small lexicon, which takes
 * over the sound of words it knows. The last test covers the letter rules one at a time:
 * respelling, consonant clean-up and the places where a word may be cut.
 */
#include "lyrics/sung_syllables.h"

#include <gtest/gtest.h>

namespace tovu::lyrics {
namespace {

// "text/phonemes" pairs joined by spaces; a hold shows as "~/".
std::string sung_pairs(std::string_view text, LyricLanguage lang) {
    std::string out;
    for (const LyricSyllable& s : respell_lyric_word(text, lang)) {
        out += (out.empty() ? "" : " ") + s.text + "/" + s.phonemes;
    }
    return out;
}

TEST(SungSyllables, Readings) {
    struct Case { const char* in; LyricLanguage lang; const char* out; };
    // A dash standing alone is a hold, just like the tilde. Small kana join the kana before them,
    // while the long mark is a syllable of its own with no phonemes. The script can outweigh the
    // language asked for: Chinese characters are still read one by one under Latin.
    const Case cases[] = {
        {"la ~ la", LyricLanguage::Auto, "la/la ~/ la/la"},
        {"la \xE2\x80\x94 la", LyricLanguage::Auto, "la/la ~/ la/la"},
        {"きょう", LyricLanguage::Auto, "きょ/kjo う/ɯ"},
        {"がっこう", LyricLanguage::Auto, "が/ga こ/ko う/ɯ"},
        {"らーめん", LyricLanguage::Auto, "ら/ɾa ー/ め/me ん/ɴ"},
        {"ˈhɛlo", LyricLanguage::Auto, "ˈhɛlo/ˈhɛlo"},
        {"hel-lo", LyricLanguage::Ipa, "hel/hel lo/lo"},
        {"sky-line", LyricLanguage::Auto, "sky/ski line/lain"},
        {"ka shi kyou", LyricLanguage::Latin, "ka/ka shi/ʃi kyou/kjau"},
        {"사랑", LyricLanguage::Auto, "사/sa 랑/ɾaŋ"},
        {"你好", LyricLanguage::Latin, "你/ni 好/xau"},
        {"ไทย", LyricLanguage::Auto, "ไทย/tʰaj"},
        {"love", LyricLanguage::Auto, "love/lav"},
        {"make night", LyricLanguage::Auto, "make/meik night/nait"},
        {"", LyricLanguage::Auto, ""},
        {"?! ...", LyricLanguage::Auto, ""},
        {"日本", LyricLanguage::Japanese, "日/ɻɨ 本/pən"},
    };
    for (const Case& c : cases) EXPECT_EQ(sung_pairs(c.in, c.lang), c.out) << c.in;
}

// A word the user split with hyphens keeps the lexicon's sound of the whole
// word, shared out over the written pieces, as the word unsplit has it.
TEST(SungSyllables, HyphenatedWordsReadAsTheWholeWord) {
    // Each vowel carries a stress digit, so both words have two vowels and can fill two written
    // pieces.
    const Lexicon lex = parse_lexicon("RHYTHM  R IH1 DH AH0 M\nFUNKY  F AH1 NG K IY0\n");
    auto pairs = [&](std::string_view text, LyricLanguage lang) {
        std::string out;
        for (const LyricSyllable& s : respell_lyric_word(text, lang, lex)) out += (out.empty() ? "" : " ") + s.text + "/" + s.phonemes;
        return out;
    };
    EXPECT_EQ(pairs("rhy-thm fun-ky", LyricLanguage::Auto), "rhy/ɹɪ thm/ðəm fun/fʌŋ ky/kiː");
    // Unsplit, the word has the same two sounds as above; only the cut between the letters moves,
    // from rhy-thm to r-hythm.
    EXPECT_EQ(pairs("rhythm funky", LyricLanguage::Auto), "r/ɹɪ hythm/ðəm fun/fʌŋ ky/kiː");
    // More pieces than the word has vowels: the letters are read as written.
    EXPECT_EQ(pairs("fun-k-y", LyricLanguage::Auto), sung_pairs("fun-k-y", LyricLanguage::Auto));
    // Under Latin the lexicon makes no difference, so the result equals the reading without one.
    EXPECT_EQ(pairs("rhy-thm", LyricLanguage::Latin), sung_pairs("rhy-thm", LyricLanguage::Latin));
}

TEST(SungSyllables, Respelling) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"make", "meik"}, {"white", "wait"}, {"phone", "foun"}, {"night", "nait"}, {"knight", "nait"},
        {"boat", "bout"}, {"na", "na"},      {"ba", "ba"},      {"The", "da"},     {"nation", "nashon"},
        {"eight", "eit"}, {"queue", "queue"}, {"back", "bak"},   {"wrong", "rong"}, {"rye", "rye"},
    };
    for (const Case& c : cases) EXPECT_EQ(respell_syllable(c.in), c.out) << c.in;
    EXPECT_EQ(simplify_consonants("k"), "k");
    // Only the consonants change here; the silent e is left, unlike in respell_syllable, where
    // white becomes wait.
    EXPECT_EQ(simplify_consonants("whale"), "wale");
    // The 3 is the d before the second vowel, not the vowel itself at 4. In the next check a vowel
    // at index 0 adds no entry.
    EXPECT_EQ(vowel_onsets({'w', 'o', 'n', 'd', 'e', 'r'}), (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(vowel_onsets({'a', 'b', 'a'}), (std::vector<std::size_t>{1}));
}

}  // namespace
}  // namespace tovu::lyrics
