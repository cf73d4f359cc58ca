/*
 * Splits lyric text into words and turns each word into syllables that pair the written text with
 * its IPA. The requested language, typed IPA or the script of the word's first letter picks one
 * reader for the whole word. Korean, kana, Chinese and Thai go to their own readers; the rest goes
 * to the lexicon, unless the language is Latin, and failing that to English spelling rules. All
 * readers append to one list in sung order, where empty phonemes mean a hold, so the script and
 * rule readers leave out a syllable they cannot read.
 */
#include "lyrics/sung_syllables.h"

#include "lyrics/lyric_chars.h"
#include "lyrics/lyric_ipa.h"
#include "lyrics/lyric_text.h"
#include "text/text_case.h"

#include <array>
#include <cstdlib>

namespace tovu::lyrics {

namespace {

bool is_hold_token(const std::string& w) {
    return w == "-" || w == "_" || w == "~" || w == "--" || w == "\xE2\x80\x93" || w == "\xE2\x80\x94";
}

bool is_small_kana(char32_t c) {
    switch (c) {
        case U'ゃ': case U'ゅ': case U'ょ': case U'ャ': case U'ュ': case U'ョ': case U'ぁ': case U'ぃ':
        case U'ぅ': case U'ぇ': case U'ぉ': case U'ァ': case U'ィ': case U'ゥ': case U'ェ': case U'ォ':
            return true;
        default:
            return false;
    }
}

bool is_vowel6(char32_t c) {
    const char32_t l = (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return l == 'a' || l == 'e' || l == 'i' || l == 'o' || l == 'u' || l == 'y';
}

// The search resumes after the inserted text, so a replacement is not itself replaced again.
// `from` must not be empty, since an empty match would keep the loop going for ever.
void sung_syllables_replace_all(std::string& s, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = s.find(from, at)) != std::string::npos) {
        s.replace(at, from.size(), to);
        at += to.size();
    }
}

// Drops a syllable with no reading: stored with empty phonemes it would be taken for a hold.
void push_if(std::vector<LyricSyllable>& out, std::string text, std::string ipa) {
    if (!ipa.empty()) out.push_back({std::move(text), std::move(ipa)});
}

// Tries the whole word in the lexicon, then its hyphenated pieces in the lexicon, then spelling
// rules piece by piece. The first that succeeds fills `out`; the language Latin skips both lexicon
// steps.
void latin_reading(const std::string& word, LyricLanguage lang, const Lexicon& lex, std::vector<LyricSyllable>& out) {
    const std::vector<char32_t> cs = collect_chars(word);
    std::string dict_word;
    for (char32_t c : cs) {
        if (is_lyric_letter(c) || c == '\'' || c == 0x2019) dict_word += char_to_utf8(c);
    }
    if (lang != LyricLang::Latin && word.find('-') == std::string::npos) {
        if (auto found = cmu_syllables(dict_word, lex)) {
            std::vector<char32_t> w;
            // Apostrophes count for the lookup but not as letters to share out: "don't" is looked
            // up whole and split as "dont".
            for (char32_t c : collect_chars(dict_word)) if (c != '\'' && c != 0x2019) w.push_back(c);
            const std::size_t n = w.size(), m = found->size();
            const std::string W = chars_to_utf8(w);
            std::vector<std::string> written = syllabify_english_word(W);
            // The lexicon decides how many syllables are sung. When the spelling rules give
            // another count, the letters are cut again into exactly m pieces, each cut near an
            // even share and, where possible, where a new vowel group begins.
            if (written.size() != m) {
                written.clear();
                if (m >= 2 && m <= n) {
                    const std::vector<std::size_t> onsets = vowel_onsets(w);
                    std::vector<std::size_t> cuts;
                    for (std::size_t k = 1; k < m; ++k) {
                        // The even share for cut k. For "banana" with n = 6 and m = 3 the targets
                        // are 2 and 4, both of which are among the onsets 1, 2 and 4, giving
                        // ba-na-na. On a tie the earlier onset stays.
                        const std::size_t t = n * k / m;
                        const std::size_t lo = cuts.empty() ? 1 : cuts.back() + 1;
                        std::size_t best = 0;
                        bool have = false;
                        for (std::size_t c : onsets) {
                            if (c < lo || c >= n) continue;
                            const auto dist = [&](std::size_t x) { return x > t ? x - t : t - x; };
                            if (!have || dist(c) < dist(best)) { best = c; have = true; }
                        }
                        std::size_t cut = have ? best : std::min(std::max(t, lo), n - 1);
                        // Keeps each piece at least one letter long: `lo` lies past the previous
                        // cut, and the upper limit k + n - m leaves m - k letters for the m - k
                        // pieces still to come.
                        cut = std::min(std::max(cut, lo), k + n - m);
                        cuts.push_back(cut);
                    }
                    std::size_t from = 0;
                    for (std::size_t c : cuts) { written.push_back(chars_to_utf8(w, from, c)); from = c; }
                    written.push_back(chars_to_utf8(w, from, n));
                } else {
                    // With one syllable, or more syllables than letters, the first entry takes the
                    // whole word and the others get empty text but keep their phonemes.
                    written.push_back(W);
                    for (std::size_t k = 1; k < m; ++k) written.emplace_back();
                }
            }
            for (std::size_t k = 0; k < written.size() && k < m; ++k) out.push_back({written[k], (*found)[k]});
            return;
        }
    }
    std::string resp;
    for (char32_t c : cs) {
        if (is_lyric_letter(c) || c == '-') resp += char_to_utf8(c);
    }
    std::vector<std::string> syls;
    if (resp.find('-') != std::string::npos) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t d = resp.find('-', start);
            syls.push_back(resp.substr(start, d == std::string::npos ? std::string::npos : d - start));
            if (d == std::string::npos) break;
            start = d + 1;
        }
        // Hyphens split the word, not its sound: the word they spell is
        // read from the lexicon and its sound shared out over the pieces.
        std::erase_if(syls, [](const std::string& p) { return p.empty(); });
        // A single piece, as from "love-", goes on to the spelling rules. The result is indexed by
        // piece, so it must hold one entry for each.
        if (lang != LyricLang::Latin && syls.size() > 1) {
            if (auto found = cmu_syllables_of_pieces(syls, lex)) {
                for (std::size_t k = 0; k < syls.size(); ++k) out.push_back({syls[k], (*found)[k]});
                return;
            }
        }
    } else {
        syls = syllabify_english_word(resp);
    }
    for (const std::string& s : syls) {
        std::string sung;
        // Short pieces in Latin keep their plain spelling, so "the" is not respelled to "da" as
        // the English whole-word table would do.
        if (lang == LyricLang::Latin && collect_chars(s).size() <= 3) sung = text::utf8_to_lower(s);
        else sung = respell_syllable(s);
        push_if(out, s, phonetic_spelling_to_ipa(sung));
    }
}

}  // namespace

std::vector<LyricSyllable> respell_lyric_word(std::string_view text, LyricLanguage lang) {
    return respell_lyric_word(text, lang, cmu_dictionary());
}

// Each word is read on its own by one reader. A word that mixes scripts follows its first letter,
// and the Korean and Chinese branches then pass over characters of other scripts.
std::vector<LyricSyllable> respell_lyric_word(std::string_view text, LyricLanguage lang, const Lexicon& lex) {
    std::vector<LyricSyllable> out;
    for (const std::string& word : split_words(text)) {
        if (is_hold_token(word)) {
            out.push_back({"~", ""});
            continue;
        }
        const std::vector<char32_t> cs = collect_chars(word);
        char32_t first = 0;
        for (char32_t c : cs) if (is_lyric_letter(c)) { first = c; break; }
        bool any_ipa = false;
        for (char32_t c : cs) any_ipa = any_ipa || is_ipa_letter(c);
        enum class Reading { Ipa, Korean, Japanese, Chinese, Thai, Latin } reading = Reading::Latin;
        if (lang == LyricLang::Ipa) reading = Reading::Ipa;
        else if (lang == LyricLang::Auto && any_ipa) reading = Reading::Ipa;
        else if (first != 0) {
            if (is_hangul(first)) reading = Reading::Korean;
            else if (is_kana(first)) reading = Reading::Japanese;
            else if (is_cjk(first)) reading = Reading::Chinese;
            else if (is_thai(first)) reading = Reading::Thai;
        }
        switch (reading) {
            case Reading::Ipa:
                for (const std::string& piece : [&] {
                         std::vector<std::string> p;
                         std::size_t s = 0;
                         for (;;) {
                             const std::size_t d = word.find('-', s);
                             p.push_back(word.substr(s, d == std::string::npos ? std::string::npos : d - s));
                             if (d == std::string::npos) break;
                             s = d + 1;
                         }
                         return p;
                     }()) {
                    // Typed IPA serves as both text and sound. Empty pieces, from a hyphen at
                    // either end or a doubled one, are skipped so they do not turn into holds.
                    if (!piece.empty()) out.push_back({piece, piece});
                }
                break;
            case Reading::Korean:
                for (char32_t c : cs) {
                    if (is_hangul(c)) push_if(out, char_to_utf8(c), hangul_syllable_ipa(char_to_utf8(c)));
                }
                break;
            case Reading::Japanese:
                for (std::size_t i = 0; i < cs.size();) {
                    const char32_t c = cs[i];
                    // The small tsu gives no syllable of its own and is not joined to a neighbour,
                    // since is_small_kana leaves it out.
                    if (c == U'っ' || c == U'ッ') { ++i; continue; }
                    // The long-vowel mark becomes a hold, so the vowel before it is carried on.
                    if (c == U'ー') { out.push_back({"ー", ""}); ++i; continue; }
                    // Small kana join the character before them: "きゃく" gives "きゃ" (i = 0, j = 2)
                    // and then "く". Since j starts at i + 1, a small kana with nothing before it
                    // still forms a mora and the loop moves on.
                    std::size_t j = i + 1;
                    while (j < cs.size() && is_small_kana(cs[j])) ++j;
                    const std::string mora = chars_to_utf8(cs, i, j);
                    push_if(out, mora, kana_mora_ipa(mora));
                    i = j;
                }
                break;
            case Reading::Chinese:
                for (char32_t c : cs) {
                    if (is_cjk(c)) push_if(out, char_to_utf8(c), hanzi_ipa(char_to_utf8(c)));
                }
                break;
            case Reading::Thai:
                push_if(out, word, thai_word_ipa(word));
                break;
            case Reading::Latin:
                latin_reading(word, lang, lex, out);
                break;
        }
    }
    return out;
}

// Rewrites one English syllable into a plainer spelling for phonetic_spelling_to_ipa. The
// whole-syllable table wins, then the long vowel before a final e, then the letter-group
// replacements; the last two finish in simplify_consonants.
std::string respell_syllable(std::string_view syllable) {
    const std::string s = text::utf8_to_lower(syllable);
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kWhole = {{
        {"love", "lav"}, {"give", "giv"}, {"have", "hav"}, {"live", "liv"}, {"come", "kam"},
        {"some", "sam"}, {"done", "dan"}, {"one", "wan"},  {"gone", "gon"}, {"none", "nan"},
        {"move", "muv"}, {"dove", "dav"}, {"bove", "bav"}, {"the", "da"}}};
    for (const auto& [from, to] : kWhole) if (s == from) return std::string(to);
    const std::vector<char32_t> c = collect_chars(s);
    const std::size_t n = c.size();
    auto v6 = [](char32_t x) { return x == 'a' || x == 'e' || x == 'i' || x == 'o' || x == 'u' || x == 'y'; };
    // A final e after a consonant lengthens a single vowel just one consonant back and is itself
    // dropped: "name" has v = 1 = n - 3 and becomes "neim". "dance" has two consonants between and
    // "peace" a vowel pair, so both go on to the replacements below. The y is excluded because
    // kLong has no entry for it and the vowel would vanish.
    if (n > 2 && c[n - 1] == 'e' && !v6(c[n - 2])) {
        std::size_t v = n - 2;
        bool found = false;
        for (std::size_t k = n - 1; k-- > 0;) {
            if (v6(c[k])) { v = k; found = true; break; }
        }
        if (found && !(v > 0 && v6(c[v - 1])) && v == n - 3 && c[v] != 'y') {
            static constexpr std::array<std::pair<char32_t, std::string_view>, 5> kLong = {
                {{'a', "ei"}, {'e', "i"}, {'i', "ai"}, {'o', "ou"}, {'u', "ju"}}};
            std::string out = chars_to_utf8(c, 0, v);
            for (const auto& [from, to] : kLong) if (c[v] == from) out += to;
            out += chars_to_utf8(c, v + 1, n - 1);
            return simplify_consonants(out);
        }
    }
    std::string r = s;
    // The order matters, as each pair runs over the result of those before it. "ou" comes before
    // "oa", so "boat" ends as "bout" and not "baut"; "eigh" comes before "igh", which would
    // otherwise leave "eai".
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kRepl = {{
        {"ee", "i"}, {"ea", "i"}, {"oo", "u"}, {"ou", "au"}, {"ai", "ei"}, {"ay", "ei"}, {"oa", "ou"},
        {"oy", "oi"}, {"ie", "i"}, {"tion", "shon"}, {"sion", "shon"}, {"eigh", "ei"}, {"igh", "ai"}}};
    for (const auto& [from, to] : kRepl) sung_syllables_replace_all(r, from, to);
    return simplify_consonants(r);
}

// Expects lower case. It must run after the "igh" replacement, because it deletes "gh": "night" is
// already "nait" by then. The checks at the start of the word follow the replacements, so "knock"
// becomes "knok" and then "nok".
std::string simplify_consonants(std::string s) {
    sung_syllables_replace_all(s, "ph", "f");
    sung_syllables_replace_all(s, "ck", "k");
    sung_syllables_replace_all(s, "gh", "");
    if (s.size() > 1 && (s.rfind("kn", 0) == 0 || s.rfind("wr", 0) == 0)) s.erase(0, 1);
    if (s.rfind("wh", 0) == 0) s.replace(0, 2, "w");
    return s;
}

// Places where a syllable may begin: the letter before each vowel that follows a non-vowel, so the
// consonant goes with its vowel. "banana" gives 1, 2 and 4. Index 0 is not returned, since a cut
// there would leave an empty first piece.
std::vector<std::size_t> vowel_onsets(const std::vector<char32_t>& chars) {
    std::vector<std::size_t> out;
    for (std::size_t i = 1; i < chars.size(); ++i) {
        if (is_vowel6(chars[i]) && !is_vowel6(chars[i - 1])) out.push_back(i > 1 ? i - 1 : 1);
    }
    return out;
}

}  // namespace tovu::lyrics
