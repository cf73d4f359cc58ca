/*
 * Computes landscape heights from fixed tables of hills and sine waves, and samples them into
 * square patches. A patch first gets its side length, then all heights, then slopes taken from
 * differences between neighbouring heights. World positions are shifted and wrapped into one
 * period before the height functions see them. Nothing is stored between calls.
 */
#include "game/terrain_grid.h"

#include <algorithm>
#include <cmath>

namespace tovu::game {

namespace {

// Using floor rather than truncation brings negatives into range too: -10 becomes 1430 and 1450
// becomes 10.
double terrain_wrap(double a) { return a - std::floor(a / kTerrainPeriod) * kTerrainPeriod; }

// The shorter way round the period: 1430 and 10 are 20 apart, not 1420. Both inputs must already
// lie within one period.
double periodic_distance(double a, double c) {
    const double t = std::fabs(a - c);
    return t > kTerrainPeriod / 2 ? kTerrainPeriod - t : t;
}

// Centre and width along u and v, plus the height at the centre. One width out along an axis, a
// broad hill keeps about 59% of its amplitude and a peaked one about 4%.
struct TerrainHill {
    bool peaked;
    double cu, wu, cv, wv, amplitude;
};

constexpr TerrainHill kTerrainHills[] = {
    {false, 300, 180, 340, 165, 1.36}, {false, 1080, 205, 1120, 200, 1.46}, {false, 720, 210, 720, 185, 1.5},
    {true, 700, 60, 760, 52, 0.55},    {true, 1060, 66, 1150, 60, 0.6},     {true, 320, 54, 300, 58, 0.5},
    {true, 500, 62, 980, 70, 0.5},     {true, 950, 58, 520, 54, 0.45},
};

struct TerrainRipple {
    double amplitude, kv, ku;
};

// s1 .. s11 in order.
constexpr TerrainRipple kTerrainRipples[] = {
    {0.85, 0.0053, 0.0072}, {0.42, -0.0098, 0.014}, {0.34, 0.041, 0.055}, {0.26, -0.049, 0.031},
    {0.14, 0.089, 0.108},   {0.07, -0.16, 0.19},    {0.16, 0.017, 0.021}, {0.09, -0.033, 0.041},
    {0.045, 0.061, 0.087},  {0.4, 0.07, 0.09},      {0.25, -0.058, 0.045},
};

}  // namespace

std::optional<std::uint64_t> terrain_grid_side(double step, double radius, std::uint64_t max_side) {
    // A step of 10 and a radius of 100 give 20 + 2 = 22 samples.
    const double side = (std::floor(2.0 * radius / step) + 1.0) + 1.0;
    if (std::isnan(side) || side < 1.0) return 0;
    // Infinity, as from a zero step with a positive radius, fails this test, so the cast below
    // sees only values within max_side.
    if (!(side <= static_cast<double>(max_side))) return std::nullopt;
    return static_cast<std::uint64_t>(side);
}

double terrain_hills_uv(double u, double v) {
    double m = 0.0;
    for (const TerrainHill& h : kTerrainHills) {
        const double du = periodic_distance(u, h.cu) / h.wu, dv = periodic_distance(v, h.cv) / h.wv;
        const double r2 = du * du + dv * dv;
        if (h.peaked) {
            const double b = 1.0 / (1.0 + 1.25 * r2);
            m += h.amplitude * ((b * b) * (b * b));
        } else {
            m += h.amplitude / (1.0 + 0.7 * r2);
        }
    }
    return m;
}

double terrain_height_uv(double u, double v) {
    const double m = terrain_hills_uv(u, v);
    double s[11];
    for (int k = 0; k < 11; ++k) {
        const TerrainRipple& r = kTerrainRipples[k];
        s[k] = r.amplitude * std::sin(r.kv * v + r.ku * u);
    }
    // Ripple strength follows the hills: 0.3 up to m = 0.5, 0.65 at m = 1, and full from m = 1.5.
    const double roughness = 0.3 + 0.7 * std::clamp(m - 0.5, 0.0, 1.0);
    // The two slowest waves are cut off at -0.55 before halving, so together they lower the ground
    // by at most 0.275.
    return (m - 0.66) + 0.5 * std::max(-0.55, s[0] + s[1]) + s[6] + s[7] + s[8] +
           (s[2] + s[3] + s[4] + s[5] + s[9] + s[10]) * roughness;
}

TerrainGrid terrain_generate_grid(double x, double z, double step, double radius, std::uint64_t max_side) {
    TerrainGrid g;
    g.center_x = x;
    g.center_z = z;
    // Too large and not positive both end as 0 here, leaving empty lists with the centre still
    // set.
    const std::uint64_t side = terrain_grid_side(step, radius, max_side).value_or(0);
    if (side == 0) return g;
    const std::size_t s = side, n = s - 1, count = s * s;
    g.heights.reserve(count);
    g.slope_x.reserve(count);
    g.slope_y.reserve(count);
    g.slope_z.reserve(count);
    for (std::size_t i = 0; i < s; ++i) {
        // Adding 720 puts the world origin mid-period: with x = 0 and radius = 100, the first
        // sample is at u = 620.
        const double u = terrain_wrap(static_cast<double>(i) * step + (x - radius) + 720.0);
        for (std::size_t j = 0; j < s; ++j) {
            const double v = terrain_wrap(static_cast<double>(j) * step + (z - radius) + 720.0);
            g.heights.push_back(terrain_height_uv(u, v));
        }
    }
    const auto h = [&](std::size_t i, std::size_t j) { return g.heights[i * s + j]; };
    for (std::size_t i = 0; i < s; ++i) {
        // Inner samples use the neighbours on both sides, two steps apart; border samples replace
        // the missing one with themselves, and dx shrinks to one step to match.
        const std::size_t i_lo = i > 0 ? i - 1 : 0, i_hi = std::min(n, i + 1);
        double dx = static_cast<double>(i_hi - i_lo) * step;
        // A patch of one sample has no neighbour, so the span is 0; using step avoids dividing
        // zero by zero.
        if (dx < 0.001) dx = step;
        for (std::size_t j = 0; j < s; ++j) {
            const std::size_t j_lo = j > 0 ? j - 1 : 0, j_hi = std::min(n, j + 1);
            double dz = static_cast<double>(j_hi - j_lo) * step;
            if (dz < 0.001) dz = step;
            const double gx = (h(i_hi, j) - h(i_lo, j)) / dx;
            const double gz = (h(i, j_hi) - h(i, j_lo)) / dz;
            // The constant 1 is the upward part, so the length is never below 1. Level ground
            // gives (0, 1, 0), and a rise of 1 per unit in x gives about (0.71, 0.71, 0).
            const double len = std::sqrt(gx * gx + 1.0 + gz * gz);
            g.slope_x.push_back(gx / len);
            g.slope_y.push_back(1.0 / len);
            g.slope_z.push_back(gz / len);
        }
    }
    return g;
}

}  // namespace tovu::game
