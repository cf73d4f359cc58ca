/*
 * Resamples an RGBA picture into a square texture of packed 32-bit pixels. texture_side turns a
 * requested size into a usable side, and resample_square fills a texture of the side it is given
 * without checking that it is a power of two. Each texel averages a small grid of point samples
 * taken from the source area it covers.
 */
#include "game/texture_image.h"

#include <algorithm>
#include <cmath>

namespace tovu::game {

std::uint32_t texture_side(std::uint32_t requested) {
    // Doubles until it reaches the clamped request: 0 gives 8, 100 gives 128, 5000 gives 2048.
    std::uint32_t n = 8;
    while (n < std::clamp<std::uint32_t>(requested, 8, 2048)) n <<= 1;
    return n;
}

GameImage resample_square(const std::vector<std::uint8_t>& rgba, std::uint32_t w, std::uint32_t h, std::uint32_t n) {
    GameImage out;
    out.width = out.height = n;
    out.pixels.assign(std::size_t{n} * n, 0);
    // Missing or short pixel data yields a fully transparent texture of the requested side.
    if (w == 0 || h == 0 || rgba.size() < std::size_t{w} * h * 4) return out;
    const double sx = static_cast<double>(w) / n, sy = static_cast<double>(h) / n;
    // Samples per axis follow the stronger shrink: 300 pixels onto 128 is 2.34, so 3 x 3;
    // enlarging takes one.
    const auto k = static_cast<std::uint32_t>(std::clamp(std::ceil(std::max(sx, sy)), 1.0, 8.0));
    for (std::uint32_t y = 0; y < n; ++y)
        for (std::uint32_t x = 0; x < n; ++x) {
            std::uint64_t a_sum = 0, r = 0, g = 0, b = 0, count = 0;
            for (std::uint32_t j = 0; j < k; ++j)
                for (std::uint32_t i = 0; i < k; ++i) {
                    const auto col = std::min<std::uint64_t>(static_cast<std::uint64_t>(((i + 0.5) / k + x) * sx), w - 1);
                    const auto row = std::min<std::uint64_t>(static_cast<std::uint64_t>(((j + 0.5) / k + y) * sy), h - 1);
                    const std::uint8_t* p = &rgba[(row * w + col) * 4];
                    a_sum += p[3];
                    // Weighting by alpha keeps the colour of transparent pixels from bleeding into
                    // visible edges.
                    r += std::uint64_t{p[0]} * p[3];
                    g += std::uint64_t{p[1]} * p[3];
                    b += std::uint64_t{p[2]} * p[3];
                    ++count;
                }
            // A fully transparent texel stays 0, which also avoids dividing by zero below.
            if (a_sum == 0) continue;
            const auto ch = [&](std::uint64_t s) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(s / a_sum, 255)); };
            const auto alpha = static_cast<std::uint32_t>(std::min<std::uint64_t>(a_sum / count, 255));
            out.pixels[std::size_t{y} * n + x] = alpha << 24 | ch(r) << 16 | ch(g) << 8 | ch(b);
        }
    return out;
}

}  // namespace tovu::game
