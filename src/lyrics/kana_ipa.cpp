/*
 * Reads kana by table into a list of syllables and joins them at the end. Marks that change the
 * sound before them are appended to the last syllable in the list, while a small ya, yu or yo is
 * taken together with the kana in front of it.
 */
#include "lyrics/kana_ipa.h"

#include "lyrics/lyric_chars.h"

namespace tovu::lyrics {

namespace {

// Hiragana U+3041..U+3096 in code order.
constexpr const char* kKana[] = {
    "a",   "a",   "i",   "i",   "ɯ",   "ɯ",   "e",   "e",   "o",   "o",    // ぁあぃいぅうぇえぉお
    "ka",  "ga",  "ki",  "gi",  "kɯ",  "gɯ",  "ke",  "ge",  "ko",  "go",   // かがきぎくぐけげこご
    "sa",  "dza", "ɕi",  "dʑi", "sɯ",  "dzɯ", "se",  "dze", "so",  "dzo",  // さざしじすずせぜそぞ
    "ta",  "da",  "tɕi", "dʑi", nullptr, "tsɯ", "dzɯ", "te", "de",  "to", "do",  // たただちぢっつづてでとど
    "na",  "ni",  "nɯ",  "ne",  "no",                                      // なにぬねの
    "ha",  "ba",  "pa",  "çi",  "bi",  "pi",  "ɸɯ",  "bɯ",  "pɯ",  "he", "be", "pe",
    "ho",  "bo",  "po",                                                    // はばぱ...ほぼぽ
    "ma",  "mi",  "mɯ",  "me",  "mo",                                      // まみむめも
    nullptr, "ja", nullptr, "jɯ", nullptr, "jo",                           // ゃやゅゆょよ
    "ɾa",  "ɾi",  "ɾɯ",  "ɾe",  "ɾo",                                      // らりるれろ
    nullptr, "wa", nullptr, nullptr, "o", "ɴ", "bɯ", nullptr, nullptr};    // ゎわゐゑをんゔゕゖ

// kana_reading indexes the table by code point, so a missing or extra entry would shift every
// later reading.
static_assert(sizeof(kKana) / sizeof(kKana[0]) == 0x3096 - 0x3041 + 1);

// Null also comes back for some kana inside the range, such as a small ya standing alone;
// kana_to_ipa skips these.
const char* kana_reading(char32_t c) {
    if (c < 0x3041 || c > 0x3096) return nullptr;
    return kKana[c - 0x3041];
}

bool ends_with(const std::string& s, std::string_view t) {
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

std::vector<char32_t> fold_katakana(std::string_view text) {
    std::vector<char32_t> cs = collect_chars(text);
    for (char32_t& c : cs) {
        // The long vowel mark U+30FC lies outside this range and stays as it is, which kana_to_ipa
        // relies on.
        if (c >= 0x30A1 && c <= 0x30F6) c -= 0x60;
    }
    return cs;
}

std::string kana_to_ipa(std::string_view text) {
    const std::vector<char32_t> cs = fold_katakana(text);
    std::vector<std::string> syl;
    for (std::size_t i = 0; i < cs.size();) {
        const char32_t c = cs[i];
        // With no syllable before it, a lengthening mark has nothing to act on and is dropped; the
        // same goes for the small tsu below.
        if (c == 0x30FC || c == 0x301C) {
            if (!syl.empty()) syl.back() += "ː";
            ++i;
            continue;
        }
        if (c == 0x3063) {
            if (!syl.empty()) syl.back() += "ʔ";
            ++i;
            continue;
        }
        const char* t = kana_reading(c);
        if (!t) { ++i; continue; }
        const char32_t next = i + 1 < cs.size() ? cs[i + 1] : 0;
        const char* vowel = next == 0x3083 ? "a" : next == 0x3085 ? "ɯ" : next == 0x3087 ? "o" : nullptr;
        if (vowel) {
            std::string stem = t;
            // Strips the kana's own vowel to make room for the glide. The letter ɯ takes two bytes
            // in UTF-8, so pop_back would cut it in half.
            for (;;) {
                if (ends_with(stem, "e") || ends_with(stem, "i")) stem.pop_back();
                else if (ends_with(stem, "ɯ")) stem.resize(stem.size() - std::string_view("ɯ").size());
                else break;
            }
            // These three stems already contain the palatal sound, so no j is added: ɕi with small
            // ya gives ɕa, whereas ki with small ya gives kja.
            if (stem == "tɕ" || stem == "dʑ" || stem == "ɕ") syl.push_back(stem + vowel);
            else syl.push_back(stem + "j" + vowel);
            i += 2;
            continue;
        }
        syl.push_back(t);
        ++i;
    }
    std::string out;
    for (std::size_t k = 0; k < syl.size(); ++k) {
        if (k) out += '-';
        out += syl[k];
    }
    return out;
}

}  // namespace tovu::lyrics
