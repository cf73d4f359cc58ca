// Equality of two texts, inline: the texts programs compare most (keys,
// ids, names) are a few bytes long, and for them a call out to memcmp
// costs more than the compare. Every load stays inside both texts.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace tovu::runtime {

// Texts of `n` bytes, at least sizeof(Word), compared by one word from
// each end (the two overlap when the text is shorter than both).
template <class Word>
inline bool ends_equal(const char* x, const char* y, std::size_t n) noexcept {
    Word x0, y0, x1, y1;
    std::memcpy(&x0, x, sizeof(Word));
    std::memcpy(&y0, y, sizeof(Word));
    std::memcpy(&x1, x + n - sizeof(Word), sizeof(Word));
    std::memcpy(&y1, y + n - sizeof(Word), sizeof(Word));
    return ((x0 ^ y0) | (x1 ^ y1)) == 0;
}

inline bool text_equal(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const char* x = a.data();
    const char* y = b.data();
    if (n >= 8 && n <= 16) return ends_equal<std::uint64_t>(x, y, n);
    if (n >= 4 && n < 8) return ends_equal<std::uint32_t>(x, y, n);
    if (n < 4) {
        for (std::size_t i = 0; i < n; ++i)
            if (x[i] != y[i]) return false;
        return true;
    }
    return std::memcmp(x, y, n) == 0;
}

}  // namespace tovu::runtime
