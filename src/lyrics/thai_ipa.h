// Thai lyric text read into IPA. Thai has no spaces between words, so the
// user marks syllables with spaces or hyphens; each piece is one syllable.
// Tones and tone marks are not kept.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovu::lyrics {

std::string thai_syllable_to_ipa(const std::vector<char32_t>& syllable);
std::string thai_to_ipa(std::string_view text);

}  // namespace tovu::lyrics
