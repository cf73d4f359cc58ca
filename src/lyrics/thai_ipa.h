// Thai lyric text read into IPA. Thai has no spaces between words, so the
// user marks syllables with spaces or hyphens; each piece is one syllable.
// Tones and tone marks are not kept.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovu::lyrics {

// The characters without the four tone marks, the thanthakhat and the
// nikhahit (U+0E48-0E4D).
std::vector<char32_t> drop_thai_tone_marks(const std::vector<char32_t>& chars);
std::string thai_syllable_to_ipa(const std::vector<char32_t>& syllable);
// The IPA of each piece of the text between white space and "-" (runs of
// separators give no empty piece); pieces that read as nothing are left
// out.
std::vector<std::string> thai_word_phonemes(std::string_view text);
std::string thai_to_ipa(std::string_view text);

}  // namespace tovu::lyrics
