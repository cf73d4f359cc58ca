/*
 * Draws one cycle after another into a point list, then filters that list by range and by spacing.
 * The random levels come from a local generator state that runs on across cycles, so equal
 * arguments give equal points.
 */
#include "music/automation_shape.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tovu::music {
namespace {

// (1 - cos(2 pi k / 8)) / 2 for k = 0..8.
constexpr std::array<float, 9> kShapeSineWeights = {0.0f,       0.14644662f, 0.5f, 0.8535534f, 1.0f,
                                               0.8535534f, 0.5f,        0.14644662f, 0.0f};

std::uint32_t automation_shape_xorshift32(std::uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

}  // namespace

std::vector<AutoPoint> automation_shape(std::string_view name, double start, double end, double period,
                                        float lo, float hi, std::uint32_t seed) {
    std::vector<AutoPoint> pts;
    const float diff = hi - lo;
    std::uint32_t s = 12345u + seed * 0x9E3779B1u;
    auto add = [&](double beat, float value) { pts.push_back(AutoPoint{beat, value}); };

    double m = start;
    // The cap is tested between cycles, so a cycle is finished once begun: sine stops after 667
    // cycles with 6003 points. It also ends the loop when the period is 0.
    while (m < end - 1e-9 && pts.size() < kShapePointCap) {
        const double len = std::isnan(end) ? period : std::min(m + period, end) - m;
        if (name == "up") {
            add(m, lo);
            // Stopping 0.01 beat early leaves room for the jump back to lo at the next cycle's
            // start.
            add(m + len - 0.01, hi);
        } else if (name == "down") {
            add(m, hi);
            add(m + len - 0.01, lo);
        } else if (name == "tri") {
            add(m, lo);
            add(m + len / 2.0, hi);
            add(m + len, lo);
        } else if (name == "sine") {
            for (int k = 0; k <= 8; ++k) add(m + k * len / 8.0, lo + kShapeSineWeights[k] * diff);
        } else if (name == "pulse") {
            add(m, hi);
            add(m + len / 2.0 - 0.01, hi);
            add(m + len / 2.0, lo);
            add(m + len - 0.01, lo);
        } else if (name == "steps") {
            for (int k = 0; k < 8; ++k) {
                // Dividing by 7 makes the eighth step land on hi.
                const float v = lo + static_cast<float>(k) * diff / 7.0f;
                add(m + k * len / 8.0, v);
                add(m + (k + 1) * len / 8.0 - 0.01, v);
            }
        } else {
            for (int q = 0; q < 4; ++q) {
                const float r = static_cast<float>(automation_shape_xorshift32(s) & 0xFFFFu) / 65535.0f;
                const float v = lo + r * diff;
                add(m + q * len / 4.0, v);
                add(m + (q + 1) * len / 4.0 - 0.01, v);
            }
        }
        // A shortened cycle is the last: 0 to 10 with period 4 ends on a cycle of 2.
        if (len < period - 1e-9) break;
        m += period;
    }

    // The negated test also drops points whose beat is NaN.
    std::erase_if(pts, [&](const AutoPoint& p) { return !(p.beat >= start - 1e-9 && p.beat <= end + 1e-9); });
    if (pts.size() >= 2) {
        std::vector<AutoPoint> kept;
        kept.reserve(pts.size());
        // Tri and sine end a cycle where the next begins; the first of the two points is kept.
        for (const AutoPoint& p : pts)
            if (kept.empty() || !(std::fabs(p.beat - kept.back().beat) < 1e-6)) kept.push_back(p);
        pts = std::move(kept);
    }
    return pts;
}

}  // namespace tovu::music
