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
