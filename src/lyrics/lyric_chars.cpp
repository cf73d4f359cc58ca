/*
 * Turns UTF-8 text into code points and back, and sorts code points into letters, spaces and
 * scripts by fixed ranges. Reading goes through text::utf8_decode, which moves the index past the
 * character it read, so the loops over text have no step of their own. The word helpers build on
 * collect_chars and the range tests.
 */
#include "lyrics/lyric_chars.h"

#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::lyrics {

std::vector<char32_t> collect_chars(std::string_view text) {
    std::vector<char32_t> out;
    // A character takes at least one byte, so the byte count is enough room.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) out.push_back(text::utf8_decode(text, i));
    return out;
}

std::string chars_to_utf8(const std::vector<char32_t>& cs, std::size_t from, std::size_t to) {
    std::string out;
    // The default `to` is the largest size_t and is cut to the end here; a `from` at or past `to`
    // gives "".
    if (to > cs.size()) to = cs.size();
    for (std::size_t i = from; i < to; ++i) text::utf8_append(out, cs[i]);
    return out;
}

std::string char_to_utf8(char32_t c) {
    std::string out;
    text::utf8_append(out, c);
    return out;
}

bool is_lyric_letter(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    // U+00AA is the first alphabetic character after the ASCII letters, so the property lookup can
    // be skipped below it.
    return c >= 0xAA && text::is_unicode_alphabetic(c);
}

bool is_space(char32_t c) { return text::is_unicode_space(c); }

bool is_hangul(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xAC00 && c <= 0xD7A3);
}
bool is_kana(char32_t c) { return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF); }
bool is_thai(char32_t c) { return c >= 0x0E00 && c <= 0x0E7F; }
bool is_cjk(char32_t c) { return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF); }
bool is_ipa_letter(char32_t c) { return (c >= 0x0250 && c <= 0x02AF) || (c >= 0x1D00 && c <= 0x1DBF); }

// The first letter decides and what precedes it is skipped; a word with no letter at all, such as
// "123", counts as Latin.
bool is_latin_word(std::string_view word) {
    for (char32_t c : collect_chars(word)) {
        if (!is_lyric_letter(c)) continue;
        return !(is_hangul(c) || is_kana(c) || is_thai(c) || is_cjk(c) || is_ipa_letter(c));
    }
    return true;
}

std::vector<char32_t> phoneme_letters(std::string_view text) {
    std::vector<char32_t> out;
    for (char32_t c : collect_chars(text))
        if (is_lyric_letter(c) || c == ':' || c == 0x02D0) out.push_back(c);
    return out;
}

std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> out;
    std::string cur;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        const char32_t c = text::utf8_decode(text, i);
        if (is_space(c)) {
            if (!cur.empty()) out.push_back(std::move(cur));
            cur.clear();
        } else {
            // Copies the source bytes of the character instead of encoding it again, so a stray
            // byte stays as it was.
            cur.append(text.substr(at, i - at));
        }
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

}  // namespace tovu::lyrics
