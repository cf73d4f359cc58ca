// The UTF-8 helpers shared by every area: decoding, encoding, validation
// and lossy repair of byte strings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovu::text {

// Decodes the scalar at byte offset i and advances i past it. Input is
// assumed valid UTF-8 (source text is validated when read); a stray byte is
// returned as U+FFFD and skipped.
char32_t utf8_decode(std::string_view s, std::size_t& i);

// Byte length of the sequence starting with lead byte b (1 for stray bytes).
std::size_t utf8_seq_len(unsigned char b);

void utf8_append(std::string& out, char32_t c);

// True when the whole text is well-formed UTF-8.
bool utf8_valid(std::string_view s);

// Byte length of the well-formed sequence starting at offset i (1 to 4), or
// 0 when the bytes there are not one (stray continuation byte, truncated
// sequence, overlong form, surrogate or value above U+10FFFF).
std::size_t utf8_valid_len(std::string_view s, std::size_t i);

// The bytes as UTF-8 text, each ill-formed run (the longest start of a
// sequence that cannot be completed, or a single stray byte) replaced by one
// U+FFFD.
std::string utf8_lossy(std::string_view s);

}  // namespace tovu::text
