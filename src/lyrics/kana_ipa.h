// Japanese kana (hiragana, and katakana folded onto it) read into IPA
// syllables, one per kana letter, joined by "-".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovu::lyrics {

// Katakana U+30A1-30F6 replaced by the hiragana 0x60 below; everything else
// kept.
std::vector<char32_t> fold_katakana(std::string_view text);

std::string kana_to_ipa(std::string_view text);

}  // namespace tovu::lyrics
