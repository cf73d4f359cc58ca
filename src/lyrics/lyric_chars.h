// Character classes shared by the lyric readers: which script a character
// belongs to, what counts as a letter, and the text as a list of characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovu::lyrics {

// The Unicode scalar values of a UTF-8 text, in order (stray bytes read as
// U+FFFD).
std::vector<char32_t> collect_chars(std::string_view text);
std::string chars_to_utf8(const std::vector<char32_t>& cs, std::size_t from = 0,
                          std::size_t to = static_cast<std::size_t>(-1));
std::string char_to_utf8(char32_t c);

// An ASCII letter, or a character at or above U+00AA with the Unicode
// Alphabetic property.
bool is_lyric_letter(char32_t c);
bool is_space(char32_t c);

bool is_hangul(char32_t c);     // U+1100-11FF, U+3130-318F, U+AC00-D7A3
bool is_kana(char32_t c);       // U+3040-30FF, U+31F0-31FF
bool is_thai(char32_t c);       // U+0E00-0E7F
bool is_cjk(char32_t c);        // U+3400-4DBF, U+4E00-9FFF
bool is_ipa_letter(char32_t c); // U+0250-02AF, U+1D00-1DBF

// A word whose first letter lies in none of the script ranges above.
bool is_latin_word(std::string_view word);

// The letters of a phonetic spelling with its length marks (":" and
// U+02D0); digits, punctuation and white space are dropped.
std::vector<char32_t> phoneme_letters(std::string_view text);

// Splits at Unicode white space; empty pieces are left out.
std::vector<std::string> split_words(std::string_view text);

}  // namespace tovu::lyrics
