/*
 * Draws a named shape as a list of automation points, one cycle per period, until the span ends or
 * the point limit is reached. The switch proposes points for each cycle, and the `put` lambda
 * decides which of them are kept, so the shapes need no range checks of their own.
 */
#include "assist/automation_shape.h"

#include <cmath>
#include <numbers>

namespace tovu::assist {

namespace {

constexpr std::size_t kMaxShapePoints = 6000;

enum class Shape { Up, Down, Tri, Sine, Pulse, Steps, Random };

Shape shape_of(std::string_view name) {
    if (name == "up") return Shape::Up;
    if (name == "down") return Shape::Down;
    if (name == "tri") return Shape::Tri;
    if (name == "sine") return Shape::Sine;
    if (name == "pulse") return Shape::Pulse;
    if (name == "steps") return Shape::Steps;
    return Shape::Random;
}

}  // namespace

std::vector<AutoPoint> automation_shape(std::string_view name, double start, double end, double period,
                                        float low, float high, std::uint32_t seed) {
    std::vector<AutoPoint> out;
    // The finite checks also turn away NaN, and a positive period is needed for the cycles to
    // advance.
    if (!std::isfinite(start) || !std::isfinite(end) || !std::isfinite(period) || !(period > 0) || !(end > start))
        return out;
    const Shape shape = shape_of(name);
    const double lo = low;
    const double hi = high;
    const double range = hi - lo;
    // Unsigned arithmetic wraps, so any seed is valid, and the same seed gives the same random
    // levels.
    std::uint32_t state = 12345u + seed * 0x9E3779B1u;
    auto next_level = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return lo + range * static_cast<double>(state & 0xFFFFu) / 65535.0;
    };
    auto put = [&](double beat, double value) {
        if (out.size() >= kMaxShapePoints) return;
        if (beat < start - 1e-9 || beat > end + 1e-9) return;
        // A cycle's last point can fall on the next cycle's first, as in tri and sine; the earlier
        // one is kept, so no beat appears twice.
        if (!out.empty() && std::fabs(beat - out.back().beat) < 1e-6) return;
        out.push_back({beat, static_cast<float>(value)});
    };
    const double P = period;
    for (std::uint64_t k = 0; out.size() < kMaxShapePoints; ++k) {
        // Computed from k rather than by adding P each time, so rounding errors do not pile up
        // over many cycles.
        const double c = start + static_cast<double>(k) * P;
        if (!(c < end)) break;
        switch (shape) {
            case Shape::Up:
                put(c, lo);
                // The peak sits 0.01 beat before the next cycle, leaving room for a jump back to
                // lo: with P = 4 the points are at 0, 3.99, 4 and so on.
                put(c + P - 0.01, hi);
                break;
            case Shape::Down:
                put(c, hi);
                put(c + P - 0.01, lo);
                break;
            case Shape::Tri:
                put(c, lo);
                put(c + P / 2, hi);
                put(c + P, lo);
                break;
            case Shape::Sine:
                for (int j = 0; j <= 8; ++j)
                    put(c + j * P / 8, lo + range * (1 - std::cos(2 * std::numbers::pi * j / 8)) / 2);
                break;
            case Shape::Pulse:
                put(c, hi);
                put(c + P / 2 - 0.01, hi);
                put(c + P / 2, lo);
                put(c + P - 0.01, lo);
                break;
            case Shape::Steps:
                for (int j = 0; j < 8; ++j) {
                    // Dividing by 7 lets the eighth step reach hi: from 0 to 0.7 the levels are 0,
                    // 0.1 and so on up to 0.7. Each is held by two points.
                    const double v = lo + range * j / 7.0;
                    put(c + j * P / 8, v);
                    put(c + (j + 1) * P / 8 - 0.01, v);
                }
                break;
            case Shape::Random:
                for (int q = 0; q < 4; ++q) {
                    // One level is drawn per quarter cycle, even when `put` then drops its points.
                    const double v = next_level();
                    put(c + q * P / 4, v);
                    put(c + (q + 1) * P / 4 - 0.01, v);
                }
                break;
        }
        if (c + P > end) break;  // a cut cycle is the last one
    }
    return out;
}

}  // namespace tovu::assist
