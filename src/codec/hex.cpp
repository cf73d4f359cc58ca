/*
 * Moves between bytes and hexadecimal text, and checks numeric arguments. Two decoders exist side
 * by side: the strict one gives up at the first bad digit, and the argument decoder wraps it to
 * add a fault text with the position, while the lenient one skips what it cannot read and always
 * returns something. The remaining functions parse a hex integer, hash bytes and turn a double
 * into a checked integer; none of them keeps state between calls.
 */
#include "codec/hex.h"

#include <cmath>

#include "codec/messages.h"

namespace tovu::codec {
namespace {

constexpr char kDigits[] = "0123456789abcdef";

int nibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string hex_encode_lower(std::span<const std::uint8_t> bytes) {
    std::string out(bytes.size() * 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return out;
}

std::string hex_encode_lower(std::string_view bytes) {
    return hex_encode_lower(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

SecureBytes hex_decode_lenient(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    SecureBytes out;
    out.reserve(text.size() / 2);
    // Pairs keep their alignment even when one is skipped: "1 2x+f" is read as "1 ", "2x" and "+f"
    // and gives the single byte 0F.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi >= 0 && lo >= 0) out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
        else if (text[i] == '+' && lo >= 0) out.push_back(static_cast<std::uint8_t>(lo));
    }
    return out;
}

std::optional<SecureBytes> hex_decode(std::string_view text) {
    // Checked first, since the loop reads two characters for each output byte.
    if (text.size() % 2 != 0) return std::nullopt;
    SecureBytes out(text.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        int hi = nibble(text[2 * i]);
        int lo = nibble(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = static_cast<std::uint8_t>((hi << 4) | lo);
    }
    return out;
}

Result<SecureBytes> decode_hex_argument(std::string_view text, std::size_t n) {
    auto bytes = hex_decode(text);
    if (!bytes) return Error{argument_not_valid_hex(n)};
    return std::move(*bytes);
}

std::optional<std::uint64_t> parse_hex_u64(std::string_view text) {
    // Only one sign is removed: "++1" fails at the second "+", and "+" alone is caught by the
    // empty test.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : text) {
        int d = nibble(c);
        // Above 2^60 - 1 the next shift would push bits out. Sixteen "f" digits pass, a
        // seventeenth is refused, and leading zeros never trigger the test.
        if (d < 0 || v > (~0ull >> 4)) return std::nullopt;
        v = (v << 4) | static_cast<std::uint64_t>(d);
    }
    return v;
}

std::uint64_t fnv1a64(std::span<const std::uint8_t> bytes) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (std::uint8_t b : bytes) {
        // The XOR comes before the multiplication, as FNV-1a demands; swapping them gives
        // different hashes. The product wraps modulo 2^64, and empty input returns the starting
        // value.
        h ^= b;
        h *= 0x100000001B3ull;
    }
    return h;
}

std::uint64_t fnv1a64(std::string_view bytes) {
    return fnv1a64(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string argument_must_be_bytes_text(std::size_t n, std::size_t width, std::size_t got) {
    return argument_must_be_bytes(n, width, got);
}

Result<std::uint64_t> check_int_in_range(double v, std::uint64_t max, std::size_t n) {
    // The order matters: the cast on the last line is undefined for NaN, infinities, negative or
    // huge values, so it runs only after the earlier tests. 1.5 fails the trunc comparison.
    bool ok = std::isfinite(v) && v >= 0.0 && std::trunc(v) == v && v < 9007199254740992.0 &&
              static_cast<std::uint64_t>(v) <= max;
    if (!ok) return Error{argument_must_be_int_in_range(n, max)};
    return static_cast<std::uint64_t>(v);
}

}  // namespace tovu::codec
