// What an effect lets in and out: a value that is not finite becomes
// silence, others are held to -8..8 so that one wild sample cannot blow up
// the filters behind it.
#pragma once

#include <cmath>

namespace tovu::daw {

inline float safe_sample(float x) {
    if (!std::isfinite(x)) return 0.0f;
    return x < -8.0f ? -8.0f : (x > 8.0f ? 8.0f : x);
}

}  // namespace tovu::daw
