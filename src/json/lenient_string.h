// The forgiving string reader for JSON-like text that a language model
// writes: escapes are decoded as in JSON ("vii\u00b0" is "vii°"), but a
// broken escape or a missing closing quote never fails. The strict reader
// is Reader::read_string.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovu::json {

// Reads the string whose opening quote is at `pos` and leaves `pos` just
// past the closing quote, or at the end of the text when there is none
// (`closed`, when given, says which). An unknown escape keeps its letter;
// a \u without four hex digits keeps the "u"; a lone surrogate becomes
// U+FFFD. UTF-32 input is written out as UTF-8.
std::string read_lenient_string(std::string_view text, std::size_t& pos, bool* closed = nullptr);
std::string read_lenient_string(std::u32string_view text, std::size_t& pos, bool* closed = nullptr);

}  // namespace tovu::json
