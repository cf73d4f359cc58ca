// The colours and surfaces the liquid drawing paints with.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "physics/liquid.h"

namespace tovu::physics {

namespace {

// The negated test sends NaN to 0 along with negatives, since converting either to an unsigned
// integer is undefined. The cap at 255 keeps a channel from spilling into its neighbour's byte
// when they are packed.
std::uint32_t liquid_channel(float c) {
    if (!(c > 0)) return 0;
    return static_cast<std::uint32_t>(std::min(c, 255.0f));
}

}  // namespace

std::uint32_t liquid_draw_fields(const LiquidGrid& g, std::uint64_t x, std::uint64_t y) {
    x = std::min(x, g.width - 1);
    y = std::min(y, g.height - 1);
    const std::size_t i = x + y * g.width;
    const float a = std::min(g.dye_a[i], 1.0f), b = std::min(g.dye_b[i], 1.0f);
    const float m = std::min(a + b, 1.0f);
    // Written as a negated >= so that a NaN dye also gives the background.
    if (!(m >= 0.01f)) return 0x05060E;
    float rgb[3];
    if (!g.rainbow) {
        // Each dye's share of the total sets the tint and m the strength: a = 0.3, b = 0.1 give
        // shares 0.75 and 0.25 and m = 0.4, so red with the default colours is (30 + 60) * 0.4 + 5
        // = 41.
        const float wa = a / (a + b + 0.000001f), wb = b / (a + b + 0.000001f);
        const float bg[3] = {5, 6, 14};
        for (int c = 0; c < 3; ++c) rgb[c] = (g.color_a[c] * wa + g.color_b[c] * wb) * m + bg[c];
    } else {
        const float hue = static_cast<float>(x) / static_cast<float>(g.width) +
                          0.5f * static_cast<float>(y) / static_cast<float>(g.height) + g.phase + 0.6f * b;
        // Keeps only the fraction, also for a negative hue: -0.25 becomes 0.75.
        const float h = hue - std::floor(hue);
        const float s = 6.0f * h;
        const float v = std::min(0.75f * m + 0.25f, 1.0f);
        const float chroma = 0.95f * v;
        const float xc = chroma * (1.0f - std::fabs(std::fmod(s, 2.0f) - 1.0f));
        const float base = v - chroma;
        // These starting values serve the sixth sector, and also s = 6, which a tiny negative hue
        // can reach by rounding; there xc is 0 and the result is red.
        float r = chroma, gr = 0, bl = xc;
        switch (static_cast<int>(std::floor(s))) {
            case 0: r = chroma, gr = xc, bl = 0; break;
            case 1: r = xc, gr = chroma, bl = 0; break;
            case 2: r = 0, gr = chroma, bl = xc; break;
            case 3: r = 0, gr = xc, bl = chroma; break;
            case 4: r = xc, gr = 0, bl = chroma; break;
            default: break;
        }
        rgb[0] = std::clamp((r + base) * 255.0f, 0.0f, 255.0f);
        rgb[1] = std::clamp((gr + base) * 255.0f, 0.0f, 255.0f);
        rgb[2] = std::clamp((bl + base) * 255.0f, 0.0f, 255.0f);
    }
    return liquid_channel(rgb[0]) << 16 | liquid_channel(rgb[1]) << 8 | liquid_channel(rgb[2]);
}

SurfacePoint liquid_surface_point(std::int32_t shape, float u, float v, std::array<float, 3> c, float r, float hs) {
    const float pi = std::numbers::pi_v<float>;
    const float theta = 2.0f * pi * u;
    const float ct = std::cos(theta), st = std::sin(theta);
    switch (shape) {
        case 0: return {{c[0] + (u - 0.5f) * 2.0f * r, c[1], c[2] + (v - 0.5f) * 2.0f * r}, {0, -1, 0}};
        case 2: return {{c[0] + r * ct, c[1] + (v - 0.5f) * hs, c[2] + r * st}, {ct, 0, st}};
        case 3: {
            const float rr = (1.0f - v) * r;
            // Tilts the normal by the slope of the side: r equal to hs gives 45 degrees. The floor
            // of 0.01 avoids dividing by a zero height.
            const float e = std::atan(r / std::max(hs, 0.01f));
            return {{c[0] + rr * ct, c[1] + (v - 0.5f) * hs, c[2] + rr * st},
                    {ct * std::cos(e), std::sin(e), st * std::cos(e)}};
        }
        case 4: {
            // Covers a half sphere from the pole at c.y - r (v = 0) to the rim at c.y (v = 1).
            const float phi = v * pi / 2.0f;
            return {{c[0] + r * ct * std::sin(phi), c[1] - r * std::cos(phi), c[2] + r * st * std::sin(phi)},
                    {ct * std::sin(phi), -std::cos(phi), st * std::sin(phi)}};
        }
        default: {
            const float phi = v * pi;
            return {{c[0] + r * ct * std::sin(phi), c[1] + r * std::cos(phi), c[2] + r * st * std::sin(phi)},
                    {ct * std::sin(phi), std::cos(phi), st * std::sin(phi)}};
        }
    }
}

}  // namespace tovu::physics
