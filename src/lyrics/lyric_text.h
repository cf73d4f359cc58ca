// Lyric text as users type it (labels, chord lines, repeat marks, asides),
// its cleaning into sung lines, and the syllabification round trip with a
// language model, whose reply is checked word by word against the words as
// typed and backed by a rule-based English syllabifier.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovu::lyrics {

// The sung lines of a lyric text: labels, chord lines, repeat and section
// asides, digits and punctuation removed; never empty lines.
std::vector<std::string> lyric_text_lines(std::string_view text);

bool is_chord_symbol(std::string_view word);

// The fixed system prompt of the syllabification model.
const std::string& syllabify_prompt();
std::string syllabify_user_prompt(std::string_view text);
std::string accept_syllabified_reply(std::string_view text, std::string_view reply);
std::string prepare_lyric_text(std::string_view text);

// The words of one sung line, each hyphenated by the built-in splitter.
std::vector<std::string> lyric_line_pieces(std::string_view line);
// Per line, its pieces joined by single spaces (every line gives one text).
std::vector<std::string> line_syllables_spaced(const std::vector<std::string>& lines);

// For positions [from, to) of a lower-case word: whether the letter there
// is a vowel to the English syllable splitter (a e i o u; "y" after a
// consonant or closing a vowel pair; "w" closing a, e or o).
std::vector<bool> english_vowel_flags(const std::vector<char32_t>& word, std::size_t from, std::size_t to);
// The text with every character but letters, white space, "'", "-", "_",
// "~" and U+2019 replaced by a space, so its length in characters stays.
std::string lyric_char_filter(std::string_view text);
// The lines of the text trimmed of white space, blank ones left out.
std::vector<std::string> nonblank_trimmed_lines(std::string_view text);

std::string hyphenate_lyric_word(std::string_view word);
std::vector<std::string> syllabify_english_word(std::string_view word);
std::string lyric_letters_key(std::string_view word);

}  // namespace tovu::lyrics
