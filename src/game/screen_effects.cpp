/*
 * Rewrites the pixels of a canvas in place, with the caller owning the extra buffer each effect
 * needs. The lens uses its buffer only within a call, as an unchanged source to sample from. The
 * trail's buffer carries the last result from one call to the next, so the same one must be passed
 * each frame.
 */
#include "game/screen_effects.h"

#include <algorithm>
#include <cmath>

#include "gfx/worker_pool.h"
#include "platform/number_cast.h"

namespace tovu::game {

void screen_lens(gfx::Canvas& canvas, float strength, std::vector<std::uint32_t>& snapshot) {
    const float s = std::isnan(strength) ? 0.0f : std::min(std::max(strength, 0.0f), 3.0f);
    if (s < 0.01f) return;
    const std::size_t w = canvas.width, h = canvas.height;
    if (w < 4 || h < 4 || !canvas.consistent()) return;
    // Rows are written in parallel and may read any other row, so sampling needs a copy that no
    // task changes.
    snapshot.assign(canvas.pixels.begin(), canvas.pixels.begin() + static_cast<std::ptrdiff_t>(w * h));
    const float cx = static_cast<float>(w) * 0.5f, cy = static_cast<float>(h) * 0.5f;
    const float big_r = std::sqrt(cx * cx + cy * cy);
    const float tanh_s = std::tanh(s);
    const std::vector<std::uint32_t>& src = snapshot;
    gfx::shared_pool().run(h, [&](std::size_t y) {
        std::uint32_t* row = canvas.pixels.data() + y * w;
        for (std::size_t x = 0; x < w; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
            const float r = std::sqrt(dx * dx + dy * dy) / big_r;
            // At the very centre the division by r below would break down, so the pixel is copied.
            if (r < 1e-4f) {
                row[x] = src[y * w + x];
                continue;
            }
            const float a = std::clamp(tanh_s * r, 0.0f, 0.999999f);
            // The log1p term is atanh(a), so the source radius is atanh(tanh(s) * r) / s. For s =
            // 1 and r = 0.5, m is about 0.80: the pixel reads from nearer the centre, which
            // magnifies. At r = 1, m is about 1 and the corners stay put. The clamp on a keeps 1 -
            // a above zero.
            const float m = 0.5f * std::log1p(2.0f * a / (1.0f - a)) / s / r;
            const std::int32_t sx = platform::saturate_i32(dx * m + cx), sy = platform::saturate_i32(dy * m + cy);
            const bool inside = sx >= 0 && sy >= 0 && static_cast<std::size_t>(sx) < w && static_cast<std::size_t>(sy) < h;
            row[x] = inside ? src[static_cast<std::size_t>(sy) * w + static_cast<std::size_t>(sx)] : 0u;
        }
    });
}

void screen_trail(gfx::Canvas& canvas, float persistence, std::vector<std::uint32_t>& trail) {
    const std::size_t n = canvas.width * canvas.height;
    if (!canvas.consistent() || canvas.pixels.size() < n) return;
    const float p = std::isnan(persistence) ? 0.0f : std::min(std::max(persistence, 0.0f), 0.95f);
    if (p > 0.0f && trail.size() == n) {
        // Weight in 256ths: 0.5 gives 128, and the cap of 0.95 gives 243, so the new frame always
        // counts.
        const auto k = static_cast<std::uint32_t>(p * 256.0f);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t c = canvas.pixels[i], t = trail[i];
            // Blends two channels in one multiplication. The weights add up to 256, so a channel
            // reaches at most 255 * 256 and cannot spill into its neighbour; 200 over 100 at k =
            // 128 gives 150.
            const std::uint32_t rb = (((c & 0xFF00FFu) * (256 - k) + (t & 0xFF00FFu) * k) >> 8) & 0xFF00FFu;
            const std::uint32_t g = (((c & 0xFF00u) * (256 - k) + (t & 0xFF00u) * k) >> 8) & 0xFF00u;
            // The top byte is taken from the new frame unblended.
            const std::uint32_t out = rb | g | (c & 0xFF000000u);
            canvas.pixels[i] = out;
            trail[i] = out;
        }
        return;
    }
    trail.assign(canvas.pixels.begin(), canvas.pixels.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace tovu::game
