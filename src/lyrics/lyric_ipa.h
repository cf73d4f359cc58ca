// Lyric lines into IPA syllables, word by word: hyphenation typed by the
// user is kept, English words are looked up in the pronunciation lexicon,
// every other word goes through the converter of its script. Also the
// single-unit readers the sung-syllable splitter uses.
#pragma once

#include "lyrics/cmu_dict.h"
#include "lyrics/lyric_script.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::lyrics {

struct LyricToken {
    bool tied = false;               // continues the previous word
    std::vector<std::string> parts;  // syllables the user hyphenated
};

// Splits at every "-", trims each piece of white space and leaves out the
// pieces that are then empty.
std::vector<std::string> split_at_hyphens(std::string_view text);

std::vector<LyricToken> tokenize_lyric(std::string_view text);
std::string phonetize_word(std::string_view word, LyricLang lang);
// Each word read by the reader of its language (detected per word for
// Auto); the words that read as nothing are left out.
std::vector<std::string> words_to_phonemes(const std::vector<std::string>& words, LyricLang lang);
std::string lyric_token_to_ipa(const LyricToken& token, LyricLang lang, const Lexicon& lex);
std::vector<std::string> lyric_to_ipa_syllables(std::string_view text, LyricLang lang, const Lexicon& lex);
std::vector<std::string> lyric_to_ipa_syllables(std::string_view text, LyricLang lang);

// Readers of one unit each, empty when the unit cannot be read.
std::string hangul_syllable_ipa(std::string_view syllable);
std::string kana_mora_ipa(std::string_view mora);
std::string hanzi_ipa(std::string_view character);
std::string thai_word_ipa(std::string_view word);
std::string phonetic_spelling_to_ipa(std::string_view spelling);
std::optional<std::vector<std::string>> cmudict_syllables_ipa(std::string_view word);

}  // namespace tovu::lyrics
