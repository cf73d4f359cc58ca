/*
 * Decides which reader a piece of text needs and holds the reader for Latin spelling.
 * detect_lyric_script looks for a character that settles the script, then for IPA letters, then
 * for a tone digit, and falls back to Latin. latin_to_ipa works from left to right and tries
 * longer letter groups before single letters.
 */
#include "lyrics/lyric_script.h"

#include "lyrics/lyric_chars.h"
#include "text/text_case.h"

namespace tovu::lyrics {

std::string_view lyric_script_name(LyricLang lang) {
    switch (lang) {
        case LyricLang::Auto: return "";
        case LyricLang::Latin: return "latin";
        case LyricLang::Chinese: return "chinese";
        case LyricLang::Korean: return "korean";
        case LyricLang::Japanese: return "japanese";
        case LyricLang::Thai: return "thai";
        case LyricLang::Ipa: break;
    }
    return "ipa";
}

// Case and outer white space don't matter. A name that isn't listed gives Auto, which leaves the
// choice to detect_lyric_script.
LyricLang lyric_language_code(std::string_view name) {
    const std::string n = text::utf8_to_lower(text::utf8_trim(name));
    if (n == "zh" || n == "chinese" || n == "pinyin" || n == "mandarin") return LyricLang::Chinese;
    if (n == "ko" || n == "korean" || n == "hangul") return LyricLang::Korean;
    if (n == "ja" || n == "japanese" || n == "kana") return LyricLang::Japanese;
    if (n == "th" || n == "thai") return LyricLang::Thai;
    if (n == "ipa") return LyricLang::Ipa;
    if (n == "latin" || n == "romaji" || n == "solfege" || n == "phonetic") return LyricLang::Latin;
    return LyricLang::Auto;
}

// The first character of a listed script settles it, so "かな漢字" is Japanese while "漢字かな" is
// Chinese.
LyricLang detect_lyric_script(std::string_view text) {
    bool ipa = false;
    for (char32_t c : collect_chars(text)) {
        if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xAC00 && c <= 0xD7A3))
            return LyricLang::Korean;
        // Wider than is_kana, as the half-width forms at U+FF66-FF9F count too; the IPA range
        // below is likewise wider than is_ipa_letter.
        if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9F))
            return LyricLang::Japanese;
        if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF)) return LyricLang::Chinese;
        if (c >= 0x0E00 && c <= 0x0E7F) return LyricLang::Thai;
        // Only noted, not returned, because a later character of another script still takes
        // precedence.
        if ((c >= 0x0250 && c <= 0x02FF) || (c >= 0x1D00 && c <= 0x1DBF) || c == 0x035C || c == 0x0361) ipa = true;
    }
    if (ipa) return LyricLang::Ipa;
    const std::vector<char32_t> t = collect_chars(text::utf8_trim(text));
    // Letters followed by one digit from 1 to 5 are read as pinyin with a tone: "ma3" is Chinese,
    // "ma6" and a lone "3" are Latin.
    if (t.size() >= 2 && t.back() >= '1' && t.back() <= '5') {
        bool ok = true;
        for (std::size_t i = 0; i + 1 < t.size(); ++i) {
            const char32_t c = t[i];
            ok = ok && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == U'ü');
        }
        if (ok) return LyricLang::Chinese;
    }
    return LyricLang::Latin;
}

namespace {
bool is_plain_vowel(char32_t c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }
}  // namespace

std::string latin_to_ipa(std::string_view word) {
    const std::vector<char32_t> cs = collect_chars(text::utf8_to_lower(word));
    // Past the end this gives a space, which matches no spelling rule, so the look-ahead needs no
    // bounds checks.
    auto at = [&](std::size_t i) -> char32_t { return i < cs.size() ? cs[i] : U' '; };
    std::string out;
    for (std::size_t i = 0; i < cs.size();) {
        const char32_t c = cs[i], n1 = at(i + 1), n2 = at(i + 2);
        // Of a doubled consonant only the last is read, so "hello" gives "helo"; doubled plain
        // vowels are both kept.
        if (n1 == c && !is_plain_vowel(c)) { ++i; continue; }
        // Must precede the pairs, where "ts" would match first and leave the "h" behind.
        if (c == 't' && n1 == 's' && n2 == 'h') { out += "tʃ"; i += 3; continue; }
        struct Pair { char32_t a, b; const char* ipa; };
        static constexpr Pair kPairs[] = {{'c', 'h', "tʃ"}, {'s', 'h', "ʃ"},  {'t', 'h', "θ"},  {'z', 'h', "ʒ"},
                                          {'d', 'j', "dʒ"}, {'d', 'z', "dz"}, {'k', 'h', "kʰ"}, {'n', 'g', "ŋ"},
                                          {'t', 's', "ts"}, {'q', 'u', "kw"}};
        // Needs a vowel after it: "nya" gives "ɲa", but "any" gives "ani".
        if (c == 'n' && n1 == 'y' && is_plain_vowel(n2)) { out += "ɲ"; i += 2; continue; }
        bool matched = false;
        for (const Pair& p : kPairs) {
            if (c == p.a && n1 == p.b) { out += p.ipa; i += 2; matched = true; break; }
        }
        if (matched) continue;
        // Moves on before the switch, so a character without a rule is dropped and the loop still
        // advances.
        ++i;
        switch (c) {
            case ':': case 0x02D0: out += "ː"; break;
            case 'a': case 'e': case 'i': case 'o': case 'u': case 'g': case 'w':
            case 'b': case 'd': case 'f': case 'h': case 'k': case 'l': case 'm': case 'n':
            case 'p': case 's': case 't': case 'v': case 'z':
                out += static_cast<char>(c);
                break;
            // Soft before e, i and y: "ce" gives "se", "ca" gives "ka".
            case 'c': out += (n1 == 'e' || n1 == 'i' || n1 == 'y') ? "s" : "k"; break;
            case 'j': out += "dʒ"; break;
            case 'q': out += "k"; break;
            case 'r': out += "ɾ"; break;
            case 'x': out += "ks"; break;
            // A glide before a vowel, a vowel elsewhere: "ya" gives "ja", "my" gives "mi".
            case 'y': out += is_plain_vowel(n1) ? "j" : "i"; break;
            case U'ß': out += "s"; break;
            case U'ä': out += "æ"; break;
            case U'è': case U'é': out += "ɛ"; break;
            case U'ö': out += "ø"; break;
            case U'ü': out += "y"; break;
            default: break;
        }
    }
    return out;
}

}  // namespace tovu::lyrics
