// Equality of two texts, inline: the texts programs compare most (keys,
// ids, names) are a few bytes long, and for them a call out to memcmp
// costs more than the compare. Every load stays inside both texts.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace tovu::runtime {

inline bool text_equal(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const char* x = a.data();
    const char* y = b.data();
    if (n >= 4 && n <= 16) {
        // Two loads from each end, overlapping when the text is shorter
        // than both together.
        if (n >= 8) {
            std::uint64_t x0, y0, x1, y1;
            std::memcpy(&x0, x, 8);
            std::memcpy(&y0, y, 8);
            std::memcpy(&x1, x + n - 8, 8);
            std::memcpy(&y1, y + n - 8, 8);
            return ((x0 ^ y0) | (x1 ^ y1)) == 0;
        }
        std::uint32_t x0, y0, x1, y1;
        std::memcpy(&x0, x, 4);
        std::memcpy(&y0, y, 4);
        std::memcpy(&x1, x + n - 4, 4);
        std::memcpy(&y1, y + n - 4, 4);
        return ((x0 ^ y0) | (x1 ^ y1)) == 0;
    }
    if (n < 4) {
        for (std::size_t i = 0; i < n; ++i)
            if (x[i] != y[i]) return false;
        return true;
    }
    return std::memcmp(x, y, n) == 0;
}

}  // namespace tovu::runtime
