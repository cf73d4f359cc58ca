// Float samples to integer codes: clamped to -1..1, scaled by the full-scale
// value (32,767 or 8,388,607) and cut toward zero; NaN gives 0. No dither.
#pragma once

#include <cmath>
#include <cstdint>

namespace tovu::daw {

inline std::int32_t sample_to_int(float s, int bits) {
    if (std::isnan(s)) return 0;
    const float c = s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s);
    if (bits == 24) return static_cast<std::int32_t>(static_cast<double>(c) * 8388607.0);
    double v = static_cast<double>(c) * 32767.0;
    if (v < -32768.0) v = -32768.0;
    return static_cast<std::int32_t>(v);
}

}  // namespace tovu::daw
