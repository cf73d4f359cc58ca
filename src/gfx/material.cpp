/*
 * Keeps texels as packed bytes and works on them as float colours. The texel reader and writer
 * share one row-major index, (y * width + x) * 4, and check their own bounds. Sampling builds on
 * the texel reader, blending four neighbours, and a material's colour in turn builds on sampling.
 */
#include "gfx/material.h"

#include <algorithm>
#include <cmath>

#include "platform/number_cast.h"

namespace tovu::gfx {
namespace {

Color channel_mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

TextureData texture_new(size_t width, size_t height) { return {std::vector<uint8_t>(width * height * 4, 0), width, height}; }

TextureData texture_filled(size_t width, size_t height, const Color& c) {
  TextureData t = texture_new(width, height);
  const uint8_t bytes[4] = {colour_byte(c.r), colour_byte(c.g), colour_byte(c.b), colour_byte(c.a)};
  for (size_t i = 0; i < t.data.size(); i += 4) std::copy(bytes, bytes + 4, t.data.begin() + static_cast<std::ptrdiff_t>(i));
  return t;
}

Color texture_get_pixel(const TextureData& t, size_t x, size_t y) {
  if (x >= t.width || y >= t.height) return {};
  const uint8_t* p = t.data.data() + (y * t.width + x) * 4;
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void texture_set_pixel(TextureData& t, size_t x, size_t y, const Color& c) {
  if (x >= t.width || y >= t.height) return;
  uint8_t* p = t.data.data() + (y * t.width + x) * 4;
  p[0] = colour_byte(c.r);
  p[1] = colour_byte(c.g);
  p[2] = colour_byte(c.b);
  p[3] = colour_byte(c.a);
}

Color texture_sample(const TextureData& t, float u, float v) {
  if (t.width == 0 || t.height == 0) return {};
  const float fu = std::fabs(u - std::trunc(u)), fv = std::fabs(v - std::trunc(v));
  // The scale is width - 1, not width: in a texture 4 texels wide, u = 0.5 gives x = 1.5, halfway
  // between texels 1 and 2.
  const float x = fu * static_cast<float>(t.width - 1), y = fv * static_cast<float>(t.height - 1);
  // Non-finite coordinates give NaN here: the saturating conversion reads
  // the first texel and the NaN weights carry through to the colour.
  const size_t x0 = std::min<size_t>(platform::saturate_u64(x), t.width - 1);
  const size_t y0 = std::min<size_t>(platform::saturate_u64(y), t.height - 1);
  // The second neighbour is held at the last column and row instead of wrapping to 0. In a texture
  // one texel wide x0 and x1 are both 0, so the blend has no effect.
  const size_t x1 = std::min(t.width - 1, x0 + 1), y1 = std::min(t.height - 1, y0 + 1);
  const float tx = x - static_cast<float>(x0), ty = y - static_cast<float>(y0);
  const Color top = channel_mix(texture_get_pixel(t, x0, y0), texture_get_pixel(t, x1, y0), tx);
  const Color bottom = channel_mix(texture_get_pixel(t, x0, y1), texture_get_pixel(t, x1, y1), tx);
  return channel_mix(top, bottom, ty);
}

Material material_with_texture(Material m, TextureData texture) {
  m.texture = std::move(texture);
  return m;
}

Color material_sample(const Material& m, float u, float v) {
  // A texture that is present but has no texels still takes precedence over base_color, so such a
  // material samples as transparent black.
  const Color s = m.texture ? texture_sample(*m.texture, u, v) : m.base_color;
  const Color& f = m.color_factor;
  return {f.r * s.r, f.g * s.g, f.b * s.b, f.a * s.a};
}

}  // namespace tovu::gfx
