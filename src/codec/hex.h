// Byte strings travel between built-ins and programs as hexadecimal text:
// lower case out, either case in, two digits per byte, nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "codec/result.h"
#include "codec/wipe.h"

namespace tovu::codec {

std::string hex_encode_lower(std::span<const std::uint8_t> bytes);
std::string hex_encode_lower(std::string_view bytes);

// Nothing for odd length or any character outside 0-9, a-f, A-F. The empty
// text is zero bytes.
std::optional<SecureBytes> hex_decode(std::string_view text);

// The forgiving reader of byte arguments that never fails: white space is
// trimmed at both ends, then the text is read two bytes at a time from the
// start. Two hexadecimal digits give a byte, "+d" gives the byte d, any
// other pair is skipped, and an odd last byte is ignored.
SecureBytes hex_decode_lenient(std::string_view text);

// hex_decode with the argument fault text for argument position n.
Result<SecureBytes> decode_hex_argument(std::string_view text, std::size_t n);

// Out of line so the template needs no string formatting here.
std::string argument_must_be_bytes_text(std::size_t n, std::size_t width, std::size_t got);

// Decodes exactly W bytes; the intermediate buffer is wiped either way.
template <std::size_t W>
Result<FixedBytes<W>> decode_hex_fixed(std::string_view text, std::size_t n) {
    auto bytes = decode_hex_argument(text, n);
    if (!bytes) return Error{bytes.error()};
    std::size_t got = bytes.value().size();
    if (got != W) return Error{argument_must_be_bytes_text(n, W, got)};
    FixedBytes<W> out;
    for (std::size_t i = 0; i < W; ++i) out.data[i] = bytes.value()[i];
    return out;
}

// An optional "+" and then one or more hex digits of either case with a
// value below 2^64 (leading zeros allowed); nothing otherwise. The caller
// trims surrounding white space first.
std::optional<std::uint64_t> parse_hex_u64(std::string_view text);

// 64-bit FNV-1a of the bytes.
std::uint64_t fnv1a64(std::span<const std::uint8_t> bytes);
std::uint64_t fnv1a64(std::string_view bytes);

// Integer check of a numeric argument: finite, not negative (-0 counts as
// 0), whole, below 2^53 whatever max says, and at most max.
Result<std::uint64_t> check_int_in_range(double v, std::uint64_t max, std::size_t n);

// Largest integer a Number holds exactly (2^53 - 1).
inline constexpr std::uint64_t kMaxExactInteger = 9007199254740991ull;

}  // namespace tovu::codec
