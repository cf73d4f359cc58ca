/*
 * Computes each texel independently from the paint settings: waves and sources give a scalar,
 * which selects a ramp colour and contour brightness before spots are blended over it. Painting
 * fills a square image by running that calculation for every row on the shared pool.
 */
#include "game/field_texture.h"

#include <algorithm>
#include <cmath>

#include "gfx/worker_pool.h"
#include "platform/number_cast.h"

namespace tovu::game {
namespace {

constexpr double kFieldRamp[9][3] = {
    {0, 0, 0.05}, {0.28, 0, 0.5}, {0, 0.2, 1}, {0, 0.9, 1}, {0.1, 1, 0.3},
    {1, 1, 0}, {1, 0.5, 0}, {1, 0, 0.12}, {1, 1, 1},
};

// NaN counts as 0 so a wild argument paints black rather than garbage.
double field_unit(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

}  // namespace

std::uint32_t field_texture_side(double requested) {
    // The order of arguments to std::max matters: with 0.0 first, NaN yields 0. A request of 100
    // ends up as 128.
    const std::uint32_t n = std::clamp<std::uint32_t>(platform::saturate_u32(std::max(0.0, requested)), 8, 512);
    std::uint32_t side = 8;
    while (side < n) side *= 2;
    return side;
}

std::vector<std::array<double, 4>> field_groups_of_four(const std::vector<double>& xs) {
    std::vector<std::array<double, 4>> out;
    for (std::size_t i = 0; i + 4 <= xs.size(); i += 4) out.push_back({xs[i], xs[i + 1], xs[i + 2], xs[i + 3]});
    return out;
}

std::uint32_t field_texel(const FieldPaint& p, std::uint32_t c, std::uint32_t r) {
    const double q = p.extent / p.side;
    const double x = (c + 0.5) * q + p.x0, y = (r + 0.5) * q + p.y0, t = p.time;
    double k = 0.5 + 0.22 * std::sin(0.07 * t + 0.018 * x + 0.021 * y) * std::cos(0.05 * t - 0.006 * x + 0.017 * y) +
               0.1 * std::sin(0.11 * t + 0.043 * (x + y)) +
               0.05 * std::sin(-0.3 * t + 0.11 * x) * std::sin(0.23 * t + 0.09 * y);
    for (const auto& s : p.sources) {
        // The floor under the squared reach keeps the divisor positive even at the source's
        // centre, where the full strength is added.
        const double e = std::max(s[3] * s[3], 0.01);
        k += s[2] * e / ((y - s[1]) * (y - s[1]) + (x - s[0]) * (x - s[0]) + e);
    }
    double level = field_unit((k - 0.5) * p.contrast + 0.5);
    level = std::pow(level, std::max(p.gamma, 0.05));
    // Scaling to at most 7.999 leaves room for stop + 1 within the nine ramp rows. A level of 0.5
    // gives m 3.9995, so stop 3 blended almost fully into stop 4.
    const double m = field_unit((3 - 2 * level) * level * level * 7.999 / 8.0) * 8.0;
    const int stop = std::min(static_cast<int>(m), 7);
    const double f = m - std::floor(m);
    double rgb[3];
    double phase = k * std::max(p.frequency, 1.0);
    phase -= std::floor(phase);
    // Lines appear where the phase is near a whole number and fade out 0.09 away. Phase 0.98 is
    // 0.02 away, giving about 0.78, squared to 0.6.
    const double w0 = field_unit(1 - std::min(phase, 1 - phase) / 0.09), w = w0 * w0;
    for (int ch = 0; ch < 3; ++ch) {
        const double ramp = kFieldRamp[stop][ch] + (kFieldRamp[stop + 1][ch] - kFieldRamp[stop][ch]) * f;
        rgb[ch] = field_unit(0.95 * w + (1 - 0.5 * w) * 0.78 * ramp);
    }
    const double base = field_unit(p.base_alpha);
    double a = w * (1 - base) * 0.45 + base;
    for (const auto& s : p.spots) {
        const double rho = std::max(s[2], 0.1);
        const double d = ((y - s[1]) * (y - s[1]) + (x - s[0]) * (x - s[0])) / (rho * rho);
        // Also skips NaN distances. Inside, the weight falls from 1 at the centre to 0 at the rim;
        // half the radius gives d 0.25 and weight 0.5625.
        if (!(d < 1)) continue;
        const double sw = (1 - d) * (1 - d);
        const std::uint32_t colour = platform::saturate_u32(s[3]);
        for (int ch = 0; ch < 3; ++ch) {
            const double b = static_cast<double>((colour >> (16 - 8 * ch)) & 0xFFu);
            rgb[ch] = field_unit(sw * 1.3 * b / 255 + rgb[ch] * (1 - 0.75 * sw));
        }
        a += sw;
    }
    const auto byte = [](double v) { return static_cast<std::uint32_t>(v * 255); };
    return byte(field_unit(a)) << 24 | byte(rgb[0]) << 16 | byte(rgb[1]) << 8 | byte(rgb[2]);
}

GameImage paint_field_texture(const FieldPaint& p) {
    GameImage img;
    img.width = img.height = p.side;
    img.pixels.assign(static_cast<std::size_t>(p.side) * p.side, 0);
    // Each row writes only its own pixels, so no locking is needed. The image is captured by
    // reference and must outlive all the rows.
    gfx::shared_pool().run(p.side, [&](std::size_t r) {
        std::uint32_t* row = img.pixels.data() + r * p.side;
        for (std::uint32_t c = 0; c < p.side; ++c) row[c] = field_texel(p, c, static_cast<std::uint32_t>(r));
    });
    return img;
}

}  // namespace tovu::game
