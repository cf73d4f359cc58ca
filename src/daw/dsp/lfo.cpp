/*
 * Computes one LFO value from a phase without keeping state: the caller supplies the random
 * endpoints and the custom points. Fixed shapes return directly from the switch, and larger
 * numbers interpolate the point table.
 */
#include "daw/dsp/lfo.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tovu::daw {

float lfo_shape_value(int shape, float p, std::span<const float, 8> points, float s,
                      float previous, float next) {
    constexpr float pi = std::numbers::pi_v<float>;
    switch (shape) {
        case 0: return 0.5f - 0.5f * std::cos(2.0f * pi * p);
        case 1: return 1.0f - std::abs(2.0f * p - 1.0f);
        case 2: return p;
        case 3: return 1.0f - p;
        case 4: return p < 0.5f ? 1.0f : 0.0f;
        case 5: return p < 0.25f ? 1.0f : 0.0f;
        case 6: return next;
        case 7: return previous + (next - previous) * (0.5f - 0.5f * std::cos(pi * p));
        default: break;
    }
    if (shape < 0) return 0.0f;
    const float e = 8.0f * p;
    // A phase of exactly 1 (or a stray value) stays inside the table.
    const float fl = std::isfinite(e) ? std::floor(e) : 0.0f;
    // With p = 0.3, e is 2.4, so k is 2 and f is 0.4.
    const int k = static_cast<int>(std::clamp(fl, 0.0f, 7.0f));
    const float a = points[k];
    // The last segment wraps to the first point, closing the cycle.
    const float b = points[(k + 1) % 8];
    const float f = e - static_cast<float>(k);
    const float linear = a + f * (b - a);
    const float smooth = a + (0.5f - 0.5f * std::cos(pi * f)) * (b - a);
    // Both halves meet at the straight line when s is 0.5, so sweeping s makes no jump.
    if (s < 0.5f) return a + (linear - a) * 2.0f * s;
    return linear + (smooth - linear) * 2.0f * (s - 0.5f);
}

}  // namespace tovu::daw
