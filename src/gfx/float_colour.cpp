/*
 * Packs, decodes, interpolates and blends four-float colours; every function depends on its
 * arguments alone. Hex input goes through the sRGB curve on the way in, but packing to bytes
 * applies no curve on the way out, so the two do not undo each other. Gradient sampling walks
 * neighbouring stops and needs them in ascending order, which gradient_new arranges.
 */
#include "gfx/float_colour.h"

#include <algorithm>
#include <cmath>

#include "gfx/colour.h"

namespace tovu::gfx {

uint8_t colour_byte(float c) {
  const float v = std::fmin(std::fmax(c, 0.0f), 1.0f) * 255.0f;  // fmax/fmin: NaN becomes 0
  // The cast truncates: 0.5 gives 127.5 and so 127, and only a full 1.0 or more reaches 255.
  return static_cast<uint8_t>(v);
}

Color color_from_hex(uint32_t rgb) {
  auto ch = [](uint32_t byte) { return srgb_to_linear(static_cast<float>(byte & 0xFF) / 255.0f); };
  return {ch(rgb >> 16), ch(rgb >> 8), ch(rgb), 1.0f};
}

uint32_t color_to_rgba8(const Color& c) {
  return static_cast<uint32_t>(colour_byte(c.r)) | static_cast<uint32_t>(colour_byte(c.g)) << 8 |
         static_cast<uint32_t>(colour_byte(c.b)) << 16 | static_cast<uint32_t>(colour_byte(c.a)) << 24;
}

Color color_clamped(const Color& c) {
  auto k = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
  return {k(c.r), k(c.g), k(c.b), k(c.a)};
}

Color color_lerp(const Color& a, const Color& b, float t) {
  auto mix = [t](float x, float y) { return x * (1.0f - t) + y * t; };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

ColorGradient gradient_new(std::vector<GradientStop> stops) {
  std::stable_sort(stops.begin(), stops.end(), [](const GradientStop& x, const GradientStop& y) {
    if (std::isnan(x.position)) return false;
    return std::isnan(y.position) || x.position < y.position;
  });
  return {std::move(stops)};
}

Color gradient_sample(const ColorGradient& g, float t) {
  const auto& s = g.stops;
  if (s.empty()) return {};
  if (s.size() == 1 || t <= s.front().position) return s.front().colour;
  if (t >= s.back().position) return s.back().colour;
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    const GradientStop &lo = s[i], &hi = s[i + 1];
    if (lo.position <= t && t <= hi.position) {
      // The first pair that holds t wins. With stops at 0, 0.5, 0.5 and 1, t = 0.5 gives f = 1 in
      // the pair 0..0.5, so the zero-width pair behind it never becomes a divisor.
      const float f = (t - lo.position) / (hi.position - lo.position);
      auto mix = [f](float x, float y) { return x + (y - x) * f; };
      return {mix(lo.colour.r, hi.colour.r), mix(lo.colour.g, hi.colour.g), mix(lo.colour.b, hi.colour.b),
              mix(lo.colour.a, hi.colour.a)};
    }
  }
  // Reached when no pair's comparisons hold, as with a NaN t.
  return s.back().colour;
}

Color blend_colors(ColorBlendMode mode, const Color& s, const Color& d) {
  const float sa = s.a, da = d.a;
  // Combined coverage for Screen and Overlay: alphas of 0.5 and 0.5 give 0.75.
  const float ca = std::min(sa + da - sa * da, 1.0f);
  auto each = [&](auto f, float alpha) { return Color{f(s.r, d.r), f(s.g, d.g), f(s.b, d.b), alpha}; };
  switch (mode) {
    case ColorBlendMode::Normal:
      return each([sa](float x, float y) { return x * sa + y * (1.0f - sa); }, sa + da * (1.0f - sa));
    case ColorBlendMode::Add:
      return each([sa](float x, float y) { return std::min(y + x * sa, 1.0f); }, std::min(da + sa, 1.0f));
    case ColorBlendMode::Multiply:
      return each([](float x, float y) { return x * y; }, std::min(sa * da, 1.0f));
    case ColorBlendMode::Screen:
      return each([](float x, float y) { return 1.0f - (1.0f - y) * (1.0f - x); }, ca);
    case ColorBlendMode::Overlay:
      return each([](float x, float y) { return y < 0.5f ? 2.0f * x * y : 1.0f - 2.0f * (1.0f - x) * (1.0f - y); }, ca);
    case ColorBlendMode::Subtract:
      return each([sa](float x, float y) { return std::max(y - sa * x, 0.0f); }, da);
  }
  // A mode value outside the six leaves the destination unchanged.
  return d;
}

}  // namespace tovu::gfx
