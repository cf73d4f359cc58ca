// Names compared a word at a time: a field's or a variant's name held by a
// std::string against a name known when a body is compiled, or against
// another std::string.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tovu::runtime {

// A std::string's buffer holds sixteen bytes at least (its own room, or a
// heap block past that size), so its first two words are read within it;
// the bytes past its end are masked off.
inline constexpr std::size_t kNameWordBytes = 16;

[[gnu::always_inline]] inline std::uint64_t name_word_mask(std::size_t bytes) {
    return bytes >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * bytes)) - 1;
}

[[gnu::always_inline]] inline std::uint64_t name_word_at(const char* p, std::size_t at) {
    std::uint64_t w;
    std::memcpy(&w, p + at, sizeof w);
    return w;
}

// A name's first eight bytes as a word (in memory order, zeros past its
// end) and the mask of those it has, made once for the name it stands for.
// One word settles most names; a longer one's rest is compared byte by
// byte (a second word was measured: its test of the size cost the short
// names more than it saved the long ones).
struct NameWords {
    std::uint64_t word = 0;
    std::uint64_t mask = 0;

    void set(std::string_view name) {
        const std::size_t n = name.size() < sizeof word ? name.size() : sizeof word;
        word = 0;
        std::memcpy(&word, name.data(), n);
        mask = name_word_mask(n);
    }

    // Whether `s` is `name` (the name these words were made from).
    [[gnu::always_inline]] bool same(const std::string& s, std::string_view name) const {
        const std::size_t n = name.size();
        if (s.size() != n) return false;
        const char* p = s.data();
        if ((name_word_at(p, 0) & mask) != word) return false;
        // A loop, not memcmp: the callers stay leaves that save no registers.
        for (std::size_t i = sizeof word; i < n; ++i)
            if (p[i] != name[i]) return false;
        return true;
    }
};

// Two std::strings compared: by their words up to sixteen bytes, the rest
// byte by byte.
[[gnu::always_inline]] inline bool same_string(const std::string& a, const std::string& b) {
    const std::size_t n = a.size();
    if (b.size() != n) return false;
    const char* x = a.data();
    const char* y = b.data();
    if (((name_word_at(x, 0) ^ name_word_at(y, 0)) & name_word_mask(n)) != 0) return false;
    if (n <= 8) return true;
    if (((name_word_at(x, 8) ^ name_word_at(y, 8)) & name_word_mask(n - 8)) != 0) return false;
    for (std::size_t i = kNameWordBytes; i < n; ++i)
        if (x[i] != y[i]) return false;
    return true;
}

}  // namespace tovu::runtime
