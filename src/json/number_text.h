// Number texts of the JSON documents: the shortest digits that read back as
// the same value of the field's own width, laid out in plain decimal form
// near one and in scientific form far from it; and a strict decimal reader.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovu::json {

// "120.0", "0.00001", "1e+16", "-2.5e-7"; `null` for NaN and infinities.
// A double is plain when its leading digit's power of ten g is in -5..15.
std::string format_double(double v);
// The same for a 32-bit float, plain when g is in -6..12.
std::string format_float(float v);
void append_double(std::string& out, double v);
void append_float(std::string& out, float v);

// Shortest digits in plain positional form with at least one fractional
// digit ("100000000000000000000.0", "0.0000001"), as error messages show a
// found number.
std::string plain_decimal(double v);

// Converts the text of a well-formed JSON number (already checked) to the
// nearest double; values too small become a signed zero, values too large
// answer nothing.
std::optional<double> decimal_to_double(std::string_view number);

// A strict decimal reader for texts that must hold only a number: an
// optional sign, digits with an optional fraction (".5" and "5." included)
// and an optional exponent. No whitespace, "nan", "inf" or hexadecimal;
// nothing when the text is not such a number or the value is not finite.
std::optional<double> parse_decimal(std::string_view text);

}  // namespace tovu::json
