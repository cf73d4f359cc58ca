// Korean Hangul read into IPA, one syllable per syllable block joined by
// "-", with voicing after an open syllable and a final carried over to a
// following vowel-initial syllable.
#pragma once

#include <string>
#include <string_view>

namespace tovu::lyrics {

std::string hangul_to_ipa(std::string_view text);

}  // namespace tovu::lyrics
