// The language or script of lyric text, its detection, and the reading of a
// word in a Latin alphabet (loosely Romance and German spelling) into IPA.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovu::lyrics {

enum class LyricLang : std::uint8_t { Auto = 0, Ipa = 1, Latin = 2, Chinese = 3, Korean = 4, Japanese = 5, Thai = 6 };

// "ipa", "latin", "chinese", "korean", "japanese", "thai"; "" for Auto.
std::string_view lyric_script_name(LyricLang lang);

// A language or script name (trimmed, lowercased) as a language code; Auto
// for a name it does not know.
LyricLang lyric_language_code(std::string_view name);

// Never Auto: the first Hangul, kana, CJK or Thai character decides; then
// any IPA character gives Ipa; then a tone-numbered pinyin syllable gives
// Chinese; everything else is Latin.
LyricLang detect_lyric_script(std::string_view text);

std::string latin_to_ipa(std::string_view word);

}  // namespace tovu::lyrics
