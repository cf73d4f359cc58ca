// Fault texts shared by the argument decoders of the byte, key and number
// built-ins. Argument positions count from 1, list items from 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tovu::codec {

std::string missing_argument(std::size_t n);
std::string argument_must_be_string(std::size_t n);
// decode_hex_argument returns this for an odd length as well as for a bad digit.
std::string argument_not_valid_hex(std::size_t n);
std::string argument_must_be_number(std::size_t n);
std::string argument_must_be_int_in_range(std::size_t n, std::uint64_t max);
// width and got count decoded bytes, not hex digits: 62 digits where 32 bytes are wanted report
// "got 31".
std::string argument_must_be_bytes(std::size_t n, std::size_t width, std::size_t got);
std::string argument_must_be_list(std::size_t n);
std::string list_item_must_be_hex_string(std::size_t k);
std::string list_item_not_valid_hex(std::size_t k);
std::string argument_not_u256_decimal(std::size_t n);
std::string argument_must_be_decimal_string(std::size_t n);

// Encoder failures reach programs as "<name>: <message>".
std::string named_error_text(std::string_view builtin, std::string_view message);

// These constants name no built-in; named_error_text can put the name in front.
inline constexpr const char* kUnknownBuiltin = "unknown builtin";
inline constexpr const char* kReadPastEnd = "read past end of data";
inline constexpr const char* kU64NotExact = "u64 value \u2265 2^53 is not exactly representable";
// Returned when the data ends before a byte with a clear top bit, and for a start position at or
// past the end.
inline constexpr const char* kVarintTruncated = "varint truncated";
inline constexpr const char* kVarintNonMinimal = "non-minimal varint";
// Covers both a ninth byte and a value that reaches the limit within eight.
inline constexpr const char* kVarintTooLarge = "varint exceeds 2^53";
inline constexpr const char* kInvalidUtf8 = "invalid UTF-8";
// One text for a bad character, an impossible length and non-zero left-over bits.
inline constexpr const char* kInvalidBase32 = "invalid base32";
inline constexpr const char* kInvalidBase64url = "invalid base64url";
inline constexpr const char* kInvalidBase64 = "invalid base64";
inline constexpr const char* kOverflow = "overflow (result \u2265 2^256)";
inline constexpr const char* kUnderflow = "underflow (b > a)";
inline constexpr const char* kDivisionByZero = "division by zero";

}  // namespace tovu::codec
