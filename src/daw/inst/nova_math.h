// Small numeric and text helpers shared by the Zori's files.
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>

namespace tovu::daw::nova_detail {

// One xorshift32 step (left 13, right 17, left 5); returns the new state.
inline std::uint32_t xorshift(std::uint32_t& x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}
// A state read as a number in 0..1.
inline float unit(std::uint32_t x) { return static_cast<float>(x) * 2.3283064e-10f; }
inline float frac(float x) { return x - std::floor(x); }

// Equal when A-Z and a-z are taken as the same; every other byte exact.
inline bool ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace tovu::daw::nova_detail
