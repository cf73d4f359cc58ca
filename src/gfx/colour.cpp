/*
 * Converts packed 0x00RRGGBB words to and from HSL, HSV and OKLab numbers, and packs loose channel
 * numbers into words. HSL and HSV share one path: chroma c and a second component x go through
 * sextant, then the same offset is added to all three channels. OKLab mixing decodes both words to
 * linear light, interpolates in Lab and encodes the result again. No state is kept between calls.
 */
#include "gfx/colour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gfx/pixels.h"

namespace tovu::gfx {
namespace {

struct Rgb {
  double r, g, b;
};

// The sextant table shared by HSL and HSV; h is not reduced first.
Rgb sextant(double h, double c, double x) {
  if (h < 60) return {c, x, 0};
  if (h < 120) return {x, c, 0};
  if (h < 180) return {0, c, x};
  if (h < 240) return {0, x, c};
  if (h < 300) return {x, 0, c};
  return {c, 0, x};
}

// The negated test sends NaN to 0 together with zero and negatives. Both ends are settled before
// the cast, because casting a double outside the target range is undefined.
uint32_t u32_sat(double v) {
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(v);
}

}  // namespace

uint32_t hsl_to_rgb(double h, double s, double l) {
  // For h = 120, s = 100, l = 50: L is 0.5, c is 1, x is 0 and m is 0, so the third sextant gives
  // (0, 1, 0) and the word is 0x00FF00.
  const double L = l / 100.0;
  const double c = (1.0 - std::fabs(2.0 * L - 1.0)) * s / 100.0;
  const double x = c * (1.0 - std::fabs(std::fmod(h / 60.0, 2.0) - 1.0));
  const Rgb p = sextant(h, c, x);
  const double m = L - c / 2.0;
  auto ch = [&](double v) {
    const double r = std::round((v + m) * 255.0);
    if (!(r > 0)) return 0u;
    return r >= 255 ? 255u : static_cast<uint32_t>(r);
  };
  return rgb(ch(p.r), ch(p.g), ch(p.b));
}

std::string colour_hex(uint32_t colour) {
  // Exactly '#', six digits and the terminator. The masks hold each field to two digits, so the
  // top byte of the word is ignored.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
  return buf;
}

std::array<double, 3> hsv_to_rgb(double h, double s, double v) {
  const double c = v * s;
  const double x = c * (1.0 - std::fabs(std::fmod(h / 60.0, 2.0) - 1.0));
  const Rgb p = sextant(h, c, x);
  // Here s and v are fractions, not percent. For h = 0, s = 0.5, v = 1: c and m are both 0.5,
  // giving 255, 128, 128.
  const double m = v - c;
  return {std::round((p.r + m) * 255.0), std::round((p.g + m) * 255.0), std::round((p.b + m) * 255.0)};
}

uint32_t pack_spilling(double r, double g, double b) {
  // With r = 0 and g = 256 the green term is 0x10000, which reads as red 1. The parts are joined
  // by OR, so a spilled bit that is already set above adds nothing.
  return (u32_sat(r) << 16) | (u32_sat(g) << 8) | u32_sat(b);
}

uint32_t channel_clamped(double v) {
  if (!(v > 0)) return 0;
  return v >= 255.0 ? 255u : static_cast<uint32_t>(v);
}

uint32_t pack_clamped(double r, double g, double b) {
  return rgb(channel_clamped(r), channel_clamped(g), channel_clamped(b));
}

float srgb_to_linear(float e) { return e <= 0.04045f ? e / 12.92f : std::pow((e + 0.055f) / 1.055f, 2.4f); }

float linear_to_srgb(float x) { return x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f; }

// Ottosson's OKLab matrices (linear sRGB <-> LMS <-> Lab).
Oklab oklab_from_rgb(uint32_t colour) {
  const float r = srgb_to_linear(static_cast<float>((colour >> 16) & 0xFF) / 255.0f);
  const float g = srgb_to_linear(static_cast<float>((colour >> 8) & 0xFF) / 255.0f);
  const float b = srgb_to_linear(static_cast<float>(colour & 0xFF) / 255.0f);
  const float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
  const float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
  const float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

uint32_t rgb_from_oklab(const Oklab& lab) {
  // Undoes oklab_from_rgb in reverse order: Lab back to the cube roots, then cubing, which keeps
  // the sign, then the matrix to linear RGB.
  const float l_ = lab.l + 0.3963377774f * lab.a + 0.2158037573f * lab.b;
  const float m_ = lab.l - 0.1055613458f * lab.a - 0.0638541728f * lab.b;
  const float s_ = lab.l - 0.0894841775f * lab.a - 1.2914855480f * lab.b;
  const float l = l_ * l_ * l_, m = m_ * m_ * m_, s = s_ * s_ * s_;
  const float lin[3] = {4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s,
                        -1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s,
                        -0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s};
  uint32_t out[3];
  for (int k = 0; k < 3; ++k) {
    float v = lin[k];
    // NaN is replaced first because std::clamp would pass it through to the integer cast below.
    v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    const float e = std::clamp(linear_to_srgb(v) * 255.0f + 0.5f, 0.0f, 255.0f);
    out[k] = static_cast<uint32_t>(e);
  }
  return rgb(out[0], out[1], out[2]);
}

uint32_t oklab_mix(uint32_t a, uint32_t b, float t) {
  // A NaN t counts as 0. Even then the colour makes the full round trip through OKLab, so the top
  // byte of a has no effect on the result.
  t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
  const Oklab p = oklab_from_rgb(a), q = oklab_from_rgb(b);
  return rgb_from_oklab({p.l + (q.l - p.l) * t, p.a + (q.a - p.a) * t, p.b + (q.b - p.b) * t});
}

}  // namespace tovu::gfx
