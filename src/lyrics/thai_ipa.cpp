/*
 * Reads Thai syllables into IPA by rule, without tones. The text is cut at white space and
 * hyphens, and each piece loses its tone marks, then a vowel written in front, then its initial
 * consonant or cluster. What remains is scanned into vowel signs and one final, and the two vowel
 * tables choose the sound from them. The order counts, because the scan measures positions from
 * the end of the initial.
 */
#include "lyrics/thai_ipa.h"

#include "lyrics/lyric_chars.h"

namespace tovu::lyrics {

namespace {

// Returns nullptr for a character that cannot open a syllable; the caller then leaves it for the
// vowel scan.
const char* thai_initial(char32_t c) {
    switch (c) {
        case U'ก': return "k";
        case U'ข': case U'ฃ': case U'ค': case U'ฅ': case U'ฆ': return "kʰ";
        case U'ง': return "ŋ";
        case U'จ': return "tɕ";
        case U'ฉ': case U'ช': case U'ฌ': return "tɕʰ";
        case U'ซ': case U'ศ': case U'ษ': case U'ส': return "s";
        case U'ญ': case U'ย': return "j";
        case U'ฎ': case U'ด': return "d";
        case U'ฏ': case U'ต': return "t";
        case U'ฐ': case U'ฑ': case U'ฒ': case U'ถ': case U'ท': case U'ธ': return "tʰ";
        case U'ณ': case U'น': return "n";
        case U'บ': return "b";
        case U'ป': return "p";
        case U'ผ': case U'พ': case U'ภ': return "pʰ";
        case U'ฝ': case U'ฟ': return "f";
        case U'ม': return "m";
        case U'ร': return "r";
        case U'ล': case U'ฬ': return "l";
        case U'ว': return "w";
        case U'ห': case U'ฮ': return "h";
        case U'อ': return "ʔ";
        default: return nullptr;
    }
}

// Many letters share one ending here: stops close as unreleased k, t or p, and ร and ล end as n. ว
// is absent because the caller decides whether it is a final or part of a vowel.
const char* thai_final(char32_t c) {
    switch (c) {
        case U'ก': case U'ข': case U'ค': case U'ฆ': return "k̚";
        case U'ง': return "ŋ";
        case U'จ': case U'ฉ': case U'ช': case U'ซ': case U'ฎ': case U'ฏ': case U'ฐ': case U'ฑ': case U'ฒ':
        case U'ด': case U'ต': case U'ถ': case U'ท': case U'ธ': case U'ศ': case U'ษ': case U'ส':
            return "t̚";
        case U'ญ': case U'ณ': case U'น': case U'ร': case U'ล': case U'ฬ': return "n";
        case U'บ': case U'ป': case U'ผ': case U'ฝ': case U'พ': case U'ฟ': case U'ภ': return "p̚";
        case U'ม': return "m";
        case U'ย': return "j";
        default: return nullptr;
    }
}

// Includes the sign U+0E47, which drop_thai_tone_marks keeps because its range starts one code
// later.
bool is_vowel_mark(char32_t c) { return (c >= 0x0E30 && c <= 0x0E39) || c == 0x0E47; }
bool is_leading_vowel(char32_t c) { return c >= 0x0E40 && c <= 0x0E44; }

// Vowel for a syllable without a leading vowel sign. With no sign at all the final decides: คน has
// one and reads "kʰon", while a lone consonant gets "a".
std::string plain_vowel(const std::vector<char32_t>& m, bool has_final) {
    if (m.empty()) return has_final ? "o" : "a";
    if (m.size() == 2 && m[0] == U'ั' && m[1] == U'ว') return "uːa";
    if (m.size() == 1) {
        switch (m[0]) {
            case U'ะ': case U'ั': case U'็': return "a";
            case U'า': return "aː";
            case U'ิ': return "i";
            case U'ี': return "iː";
            case U'ึ': return "ɯ";
            case U'ื': return "ɯː";
            case U'ุ': return "u";
            case U'ู': return "uː";
            case U'ำ': return "am";
            case U'อ': return "ɔː";
            default: break;
        }
    }
    return "a";
}

std::string led_vowel(char32_t lead, const std::vector<char32_t>& m) {
    if (lead == U'ใ' || lead == U'ไ') return "aj";
    // Folds the signs into one key: 0 for none, the sign itself for one, and 1 for several, which
    // matches no case below.
    const char32_t k = m.empty() ? 0 : (m.size() == 1 ? m[0] : 1);
    if (lead == U'แ') return (k == U'ะ' || k == U'็') ? "ɛ" : "ɛː";
    if (lead == U'โ') return k == U'ะ' ? "o" : "oː";
    switch (k) {  // เ
        case 0: return "eː";
        case U'อ': case U'ิ': return "ɤː";
        case U'า': return "aw";
        case U'ะ': case U'็': return "e";
        default: return "a";
    }
}

}  // namespace

std::vector<char32_t> drop_thai_tone_marks(const std::vector<char32_t>& chars) {
    std::vector<char32_t> out;
    for (char32_t c : chars)
        if (c < 0x0E48 || c > 0x0E4D) out.push_back(c);
    return out;
}

std::string thai_syllable_to_ipa(const std::vector<char32_t>& syllable) {
    // Tone marks, the thanthakhat and the nikhahit do not change the
    // sounds read here; dropped first, they cannot shift the positions the
    // vowel scan counts.
    std::vector<char32_t> cs = drop_thai_tone_marks(syllable);
    char32_t lead = 0;
    // These vowels are written before the consonant but sound after it, so the sign is set aside
    // and the initial is then found at index 0.
    if (!cs.empty() && is_leading_vowel(cs[0])) {
        lead = cs[0];
        cs.erase(cs.begin());
    }
    // Nothing but tone marks or a lone leading vowel has no sound; thai_word_phonemes drops the
    // empty result.
    if (cs.empty()) return {};
    std::string initial;
    std::size_t pos = 0;
    if (const char* ini = thai_initial(cs[0])) {
        initial = ini;
        pos = 1;
        if (cs.size() >= 2) {
            const char32_t c0 = cs[0], c1 = cs[1];
            const bool low = (c1 >= 0x0E01 && c1 <= 0x0E23) || c1 == U'ล' || c1 == U'ว' || c1 == U'ศ' ||
                             c1 == U'ษ' || c1 == U'ส' || c1 == U'ห' || c1 == U'ฬ' || c1 == U'ฮ';
            // A second ร, ล or ว joins these heads as a cluster, except in a bare pair without a
            // leading vowel, where it is the final. ไกล reads "klaj", but กล reads "kon".
            const bool cluster_head = c0 == U'ก' || c0 == U'ข' || c0 == U'ค' || c0 == U'ต' || c0 == U'ป' || c0 == U'พ';
            // ห before such a consonant is silent and the second letter gives the initial: หมา
            // reads "maː".
            if (c0 == U'ห' && low && thai_initial(c1)) {
                initial = thai_initial(c1);
                pos = 2;
            } else if (cluster_head && (c1 == U'ร' || c1 == U'ล' || c1 == U'ว') && !(cs.size() == 2 && !lead)) {
                initial += c1 == U'ร' ? "r" : c1 == U'ล' ? "l" : "w";
                pos = 2;
            }
        }
    }
    std::vector<char32_t> marks;
    std::string fin;
    for (std::size_t i = pos; i < cs.size(); ++i) {
        const char32_t c = cs[i];
        // Counted from the end of the initial: อ, and ย under a leading vowel, are vowel signs
        // only at position 0. ว is one only after ั, as in ตัว, "tuːa"; elsewhere it is the final
        // "w".
        const std::size_t p = i - pos;
        bool has_sara_a = false;
        for (char32_t m : marks) has_sara_a = has_sara_a || m == U'ั';
        if (is_vowel_mark(c)) marks.push_back(c);
        else if (c == U'อ' && p == 0) marks.push_back(c);
        else if (c == U'ย' && p == 0 && lead) marks.push_back(c);
        else if (c == U'ว') {
            if (has_sara_a) marks.push_back(c);
            else fin = "w";
        } else if (const char* f = thai_final(c)) fin = f;
    }
    // The scan must be finished first, since plain_vowel needs to know whether a final was found.
    // If several were found, the last one stands.
    const std::string vowel = lead ? led_vowel(lead, marks) : plain_vowel(marks, !fin.empty());
    // These two vowels already carry their closing glide, so no further final is added.
    if (vowel == "aj" || vowel == "aw") fin.clear();
    return initial + vowel + fin;
}

std::vector<std::string> thai_word_phonemes(std::string_view text) {
    std::vector<std::string> out;
    std::vector<char32_t> piece;
    auto flush = [&] {
        if (piece.empty()) return;
        std::string s = thai_syllable_to_ipa(piece);
        piece.clear();
        if (!s.empty()) out.push_back(std::move(s));
    };
    for (char32_t c : collect_chars(text)) {
        if (is_space(c) || c == '-') flush();
        else piece.push_back(c);
    }
    // The last piece has no separator after it and would be lost without this call.
    flush();
    return out;
}

std::string thai_to_ipa(std::string_view text) {
    std::string out;
    for (const std::string& s : thai_word_phonemes(text)) {
        if (!out.empty()) out += '-';
        out += s;
    }
    return out;
}

}  // namespace tovu::lyrics
