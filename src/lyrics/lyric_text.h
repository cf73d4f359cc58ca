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

std::string hyphenate_lyric_word(std::string_view word);
std::vector<std::string> syllabify_english_word(std::string_view word);
std::string lyric_letters_key(std::string_view word);

}  // namespace tovu::lyrics
