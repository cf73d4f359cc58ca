// Float-to-count conversion for line lengths and delays: truncates, NaN and
// negatives give 0, huge values saturate.
#pragma once

#include <cstddef>

namespace tovu::daw {

inline std::size_t saturating_count(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 4294967295.0f) return 4294967295u;
    return static_cast<std::size_t>(v);
}

}  // namespace tovu::daw

namespace tovu::daw {

// Samples of a recording buffer of `seconds`, bounded by what that time
// holds at 192 kHz (and at least 64), so no rate can ask for more.
inline std::size_t bounded_buffer_length(float seconds, float sample_rate) {
    const float rate = sample_rate < 192000.0f ? sample_rate : 192000.0f;
    const std::size_t n = saturating_count(seconds * rate);
    return n < 64 ? 64 : n;
}

}  // namespace tovu::daw
