// Small writers shared by the printed score: numbers with a fixed number of
// decimals, colours as "#rrggbb", colour mixes, escaped text elements.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tovu::daw::notation {

// One decimal, rounded on the exact binary value with ties to even; a
// negative zero stays "-0.0".
std::string f1(double v);
// Two decimals, rounded the same way.
std::string f2(double v);
// The shortest text that reads back to the same double ("1", "2.6").
std::string shortest(double v);
// "#" and six lower-case hexadecimal digits of the low 24 bits.
std::string hex_colour(std::uint32_t rgb);
// from + t × (to − from) per channel in single precision, rounded with
// halves away from zero and clamped to 0..255.
std::uint32_t mix_colour(std::uint32_t from, std::uint32_t to, float t);

// <text x y font-size fill text-anchor font-family {extra}>{escaped}</text>
// and a line feed.
void svg_text(std::string& out, double x, double y, double size, std::string_view fill, std::string_view anchor,
              std::string_view family, std::string_view text, std::string_view extra);

// Unicode scalar values of a UTF-8 text (a malformed byte counts as one).
std::size_t char_count(std::string_view text);

}  // namespace tovu::daw::notation
