// Sung syllables of a lyric line or word: each with its written text and
// its pronunciation as IPA, from the script readers, typed IPA, the
// pronunciation lexicon, or a rule-based English respelling.
#pragma once

#include "lyrics/cmu_dict.h"
#include "lyrics/lyric_script.h"

#include <string>
#include <string_view>
#include <vector>

namespace tovu::lyrics {

// `LyricLanguage` codes are the values of LyricLang.
using LyricLanguage = LyricLang;

struct LyricSyllable {
    std::string text;      // as written; "~" or "ー" for a hold
    std::string phonemes;  // IPA; empty marks a hold
};

// English words are read from the process-wide lexicon, or from `lex`.
std::vector<LyricSyllable> respell_lyric_word(std::string_view text, LyricLanguage lang);
std::vector<LyricSyllable> respell_lyric_word(std::string_view text, LyricLanguage lang, const Lexicon& lex);
std::string respell_syllable(std::string_view syllable);
std::string simplify_consonants(std::string s);
std::vector<std::size_t> vowel_onsets(const std::vector<char32_t>& chars);

}  // namespace tovu::lyrics
