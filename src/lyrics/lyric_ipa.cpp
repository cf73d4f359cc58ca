/*
 * Turns lyric text into one IPA string per word. tokenize_lyric cuts the text into tokens of
 * hyphenated parts, and lyric_token_to_ipa reads each token, either whole through the lexicon or
 * part by part through the converter for its script. In the result "-" joins syllables and a
 * leading "~" marks a token tied to the one before. lyric_to_ipa_syllables chains the two steps.
 */
#include "lyrics/lyric_ipa.h"

#include "lyrics/hangul_ipa.h"
#include "lyrics/kana_ipa.h"
#include "lyrics/lyric_chars.h"
#include "lyrics/mandarin_ipa.h"
#include "lyrics/thai_ipa.h"
#include "text/text_case.h"

namespace tovu::lyrics {

std::vector<std::string> split_at_hyphens(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dash = text.find('-', start);
        const std::string_view piece = text.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start);
        const std::string_view trimmed = text::utf8_trim(piece);
        if (!trimmed.empty()) out.emplace_back(trimmed);
        if (dash == std::string_view::npos) break;
        start = dash + 1;
    }
    return out;
}

std::vector<LyricToken> tokenize_lyric(std::string_view text) {
    const std::vector<char32_t> cs = collect_chars(text);
    std::vector<LyricToken> out;
    // Set when a tie mark has been read and the next token has to carry it; each token pushed uses
    // it up.
    bool pending = false;
    for (std::size_t i = 0; i < cs.size();) {
        const char32_t c = cs[i];
        if (is_space(c) || c == ']') { ++i; continue; }
        if (c == '-' || c == '_' || c == '~') {
            // Before the first token there is nothing to tie to, so the mark is dropped.
            if (!out.empty()) pending = true;
            ++i;
            continue;
        }
        // Bracketed text is one token, spaces included: "[a b-c]" has the parts "a b" and "c".
        // Without a closing bracket it runs to the end of the text. "[]" still gives a token, with
        // no parts, which is later read as "~".
        if (c == '[') {
            std::size_t j = i + 1;
            while (j < cs.size() && cs[j] != ']') ++j;
            out.push_back({pending, split_at_hyphens(chars_to_utf8(cs, i + 1, j))});
            pending = false;
            i = j < cs.size() ? j + 1 : j;
            continue;
        }
        std::size_t j = i;
        while (j < cs.size() && !is_space(cs[j]) && cs[j] != '[' && cs[j] != ']') ++j;
        std::size_t a = i, b = j;
        while (a < b && cs[a] == '-') ++a;
        while (b > a && cs[b - 1] == '-') --b;
        if (b > a) {
            out.push_back({pending, split_at_hyphens(chars_to_utf8(cs, a, b))});
            pending = false;
        }
        // A hyphen at the end of a word ties the next token, as in "hel- lo". This has to follow
        // the reset above, which would clear it. The word has at least one character here, so j -
        // 1 is valid.
        if (cs[j - 1] == '-') pending = true;
        i = j;
    }
    return out;
}

std::string phonetize_word(std::string_view word, LyricLang lang) {
    if (lang == LyricLang::Auto) lang = detect_lyric_script(word);
    switch (lang) {
        case LyricLang::Latin: return latin_to_ipa(word);
        case LyricLang::Chinese: return mandarin_to_ipa(word);
        case LyricLang::Korean: return hangul_to_ipa(word);
        case LyricLang::Japanese: return kana_to_ipa(word);
        case LyricLang::Thai: return thai_to_ipa(word);
        // IPA is taken as already phonetic and only trimmed.
        default: return std::string(text::utf8_trim(word));
    }
}

std::vector<std::string> words_to_phonemes(const std::vector<std::string>& words, LyricLang lang) {
    std::vector<std::string> out;
    for (const std::string& w : words) {
        std::string s = phonetize_word(w, lang);
        if (!s.empty()) out.push_back(std::move(s));
    }
    return out;
}

std::string lyric_token_to_ipa(const LyricToken& token, LyricLang lang, const Lexicon& lex) {
    std::vector<std::string> syl;
    bool found = false;
    // The lexicon is asked only when the language is Auto and every part looks Latin. With a
    // language named by the caller, or when the lexicon has no answer, each part goes through
    // words_to_phonemes.
    if (!token.parts.empty() && lang == LyricLang::Auto) {
        bool latin = true;
        for (const std::string& part : token.parts) latin = latin && detect_lyric_script(part) == LyricLang::Latin;
        if (latin) {
            auto d = token.parts.size() == 1 ? cmu_syllables(token.parts[0], lex) : cmu_syllables_of_pieces(token.parts, lex);
            if (d) {
                syl = std::move(*d);
                found = true;
            }
        }
    }
    if (!found) syl = words_to_phonemes(token.parts, lang);
    // A token that reads as nothing becomes "~" instead of "", so the result of
    // lyric_to_ipa_syllables keeps one non-empty entry per token.
    std::string out = (token.tied || syl.empty()) ? "~" : "";
    for (std::size_t i = 0; i < syl.size(); ++i) {
        if (i) out += '-';
        out += syl[i];
    }
    return out;
}

std::vector<std::string> lyric_to_ipa_syllables(std::string_view text, LyricLang lang, const Lexicon& lex) {
    std::vector<std::string> out;
    for (const LyricToken& t : tokenize_lyric(text)) out.push_back(lyric_token_to_ipa(t, lang, lex));
    return out;
}

std::vector<std::string> lyric_to_ipa_syllables(std::string_view text, LyricLang lang) {
    return lyric_to_ipa_syllables(text, lang, cmu_dictionary());
}

std::string hangul_syllable_ipa(std::string_view syllable) { return hangul_to_ipa(syllable); }
std::string kana_mora_ipa(std::string_view mora) { return kana_to_ipa(mora); }
std::string hanzi_ipa(std::string_view character) { return mandarin_to_ipa(character); }
std::string thai_word_ipa(std::string_view word) { return thai_to_ipa(word); }
std::string phonetic_spelling_to_ipa(std::string_view spelling) {
    // Filtering comes first, so digits and punctuation can't separate letters that the Latin rules
    // read as a pair: "La:1" becomes "la:" and then "laː".
    return latin_to_ipa(text::utf8_to_lower(chars_to_utf8(phoneme_letters(spelling))));
}
std::optional<std::vector<std::string>> cmudict_syllables_ipa(std::string_view word) { return cmu_syllables(word); }

}  // namespace tovu::lyrics
