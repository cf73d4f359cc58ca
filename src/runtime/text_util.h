// Small text helpers of the built-ins: fixed-point numbers, character counts
// and padding by characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tovu::runtime {

// Fixed-point text with exactly `decimals` digits after the point (no point
// for 0), rounded from the exact binary value, ties to even. Non-finite
// values give "NaN", "inf" and "-inf".
std::string format_fixed(double x, unsigned decimals);
// The same text appended to `out`.
void format_fixed_into(double x, unsigned decimals, std::string& out);

// Number of Unicode scalar values in a UTF-8 text.
std::size_t utf8_count(std::string_view s);

// Character position of the first occurrence, or -1.
std::int64_t text_find(std::string_view s, std::string_view needle);
// The byte offset where `needle` first starts in `s`, or npos.
std::size_t text_find_byte(std::string_view s, std::string_view needle);

// Byte offset of character position `pos` (the text's size when past the end).
std::size_t utf8_offset(std::string_view s, std::size_t pos);

// Pads with spaces to `width` characters; longer texts are kept whole.
std::string pad_right(std::string_view s, std::size_t width);
std::string pad_left(std::string_view s, std::size_t width);

}  // namespace tovu::runtime
