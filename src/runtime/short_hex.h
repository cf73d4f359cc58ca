// Short hex texts (a byte or a word: `hex_u8(h, 0)`, `hex_text(u8_hex(n))`)
// read into bytes on the stack: the general way makes a wiped byte buffer
// for every call, which a loop reading a text a character at a time by its
// codes pays at each one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/hex_digit.h"

namespace tovu::runtime {

inline constexpr std::size_t kShortHexBytes = 8;

// The bytes of `h` when it is valid hex (an even count of hex digits, of
// either case) of at most kShortHexBytes bytes; false otherwise, when the
// general way answers (or fails) as it does.
inline bool short_hex_bytes(std::string_view h, std::uint8_t (&out)[kShortHexBytes], std::size_t& n) {
    if (h.size() % 2 != 0 || h.size() > 2 * kShortHexBytes) return false;
    n = h.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
        const int hi = text::hex_digit(h[2 * i]), lo = text::hex_digit(h[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return true;
}

}  // namespace tovu::runtime
