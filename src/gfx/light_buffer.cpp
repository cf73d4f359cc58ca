/*
 * Keeps light as three float planes, blurs them in place and turns them into packed pixels.
 * Resizing sets the planes and dimensions together, and spreading treats each plane as rows of
 * `width` values. Writing replaces the lit pixels and adding brightens them; both leave unlit
 * pixels as they were.
 */
#include "gfx/light_buffer.h"

#include <algorithm>
#include <cmath>

namespace tovu::gfx {
namespace {

float light_clamp01(float v) {
  // The negated test also sends NaN to 0, so the later conversion to an integer is defined.
  if (!(v > 0.0f)) return 0.0f;
  return v > 1.0f ? 1.0f : v;
}

void spread_plane(std::vector<float>& v, size_t w, size_t h, float keep, float share) {
  if (v.size() < w * h) return;
  for (size_t y = 0; y < h; ++y) {
    float* row = &v[y * w];
    for (size_t x = 0; x < w; ++x) {
      const float left = x > 0 ? row[x - 1] : 0.0f, right = x + 1 < w ? row[x + 1] : 0.0f;
      // The left neighbour already holds its new value. With keep 0.5 and share 0.25, the row 0,
      // 1, 0 becomes 0.25, 0.5625, 0.140625, so light carries further to the right, and likewise
      // downwards in the column pass.
      row[x] = row[x] * keep + (left + right) * share;
    }
  }
  for (size_t x = 0; x < w; ++x) {
    for (size_t y = 0; y < h; ++y) {
      const float up = y > 0 ? v[(y - 1) * w + x] : 0.0f, down = y + 1 < h ? v[(y + 1) * w + x] : 0.0f;
      v[y * w + x] = v[y * w + x] * keep + (up + down) * share;
    }
  }
}

bool lit(const LightBuffer& b, size_t i) { return b.red[i] > 0.0f || b.green[i] > 0.0f || b.blue[i] > 0.0f; }

size_t covered(const LightBuffer& b, const std::vector<uint32_t>& px) {
  // The planes are public and may differ in length from the canvas, so loops stop at the shortest.
  return std::min({px.size(), b.red.size(), b.green.size(), b.blue.size()});
}

}  // namespace

LightBuffer light_buffer_new(size_t width, size_t height) {
  LightBuffer b;
  light_buffer_resize(b, width, height);
  return b;
}

void light_buffer_resize(LightBuffer& b, size_t width, size_t height) {
  // A product too large for size_t gives an empty buffer with both dimensions 0.
  const size_t n = height != 0 && width > SIZE_MAX / height ? 0 : width * height;
  b.red.resize(n, 0.0f);
  b.green.resize(n, 0.0f);
  b.blue.resize(n, 0.0f);
  b.width = n ? width : 0;
  b.height = n ? height : 0;
}

void light_buffer_spread(LightBuffer& b, float strength) {
  if (!(strength > 0.0f) || b.red.empty()) return;
  strength = std::min(strength, 1.0f);
  const float keep = 1.0f - strength, share = strength / 2.0f;
  spread_plane(b.red, b.width, b.height, keep, share);
  spread_plane(b.green, b.width, b.height, keep, share);
  spread_plane(b.blue, b.width, b.height, keep, share);
}

void light_buffer_write(const LightBuffer& b, std::vector<uint32_t>& pixels, uint32_t levels) {
  auto level = [&](float v) -> uint32_t {
    const float c = light_clamp01(v);
    if (levels <= 1) return static_cast<uint32_t>(c * 255.0f);
    if (levels == 3) return c < 0.25f ? 20u : c < 0.6f ? 127u : 255u;
    const float n = static_cast<float>(levels);
    // Full light would land in band `levels`, one too many, hence the cap. With 4 levels, 0.5
    // falls in band 2 and gives 2.5 / 4 * 255, cut to 159; 1.0 gives 223.
    const float q = std::min(std::floor(c * n), n - 1.0f);
    return static_cast<uint32_t>(std::clamp((q + 0.5f) / n * 255.0f, 0.0f, 255.0f));
  };
  const size_t n = covered(b, pixels);
  for (size_t i = 0; i < n; ++i) {
    if (!lit(b, i)) continue;
    pixels[i] = (level(b.red[i]) << 16) | (level(b.green[i]) << 8) | level(b.blue[i]);
  }
}

void light_buffer_add(const LightBuffer& b, std::vector<uint32_t>& pixels) {
  const size_t n = covered(b, pixels);
  for (size_t i = 0; i < n; ++i) {
    if (!lit(b, i)) continue;
    const uint32_t p = pixels[i];
    auto ch = [&](float v, int sh) {
      const uint32_t add = static_cast<uint32_t>(light_clamp01(v) * 255.0f);
      return std::min(((p >> sh) & 0xFF) + add, 255u);
    };
    pixels[i] = (ch(b.red[i], 16) << 16) | (ch(b.green[i], 8) << 8) | ch(b.blue[i], 0);
  }
}

}  // namespace tovu::gfx
