// Mandarin lyric text (Chinese characters, typed pinyin with tone marks,
// tone digits or neither, or a mix) read into IPA, one syllable per
// character joined by "-". Tones are not kept.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::lyrics {

// The reading of one CJK ideograph: pinyin in lower case, ü as "ü", the
// tone as a final digit 1-4 (none for the neutral tone); nothing for a
// character without a reading.
std::optional<std::string> hanzi_pinyin(char32_t c);

std::string pinyin_to_ipa(std::string_view syllable);
void flush_pinyin_text(std::string& pending, std::vector<std::string>& out);
std::string mandarin_to_ipa(std::string_view text);

}  // namespace tovu::lyrics
