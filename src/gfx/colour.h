#pragma once
// Colour arithmetic of the canvas built-ins: HSL and HSV to RGB, the sRGB
// transfer function, OKLab conversion and mixing, and the two ways of packing
// three channel numbers into a 0x00RRGGBB word.
#include <array>
#include <cstdint>
#include <string>

namespace tovu::gfx {

// The colour word whose channels hsl_to_rgb gives (h in degrees, s and l in
// percent). The hue is not reduced first: below 0 counts as the red-yellow
// sextant, 360 and above as the magenta-red one.
uint32_t hsl_to_rgb(double h, double s, double l);
// "#rrggbb", lowercase.
std::string colour_hex(uint32_t colour);
// Channels in 0..255 scale, rounded half away from zero and not clamped.
std::array<double, 3> hsv_to_rgb(double h, double s, double v);

// Three channel numbers packed by truncation to u32 with no masking, so a
// channel above 255 spills into the next one up.
uint32_t pack_spilling(double r, double g, double b);
// Three channel numbers truncated and clamped to 0..255 each.
uint32_t pack_clamped(double r, double g, double b);
// One channel number truncated and clamped to 0..255.
uint32_t channel_clamped(double v);

// sRGB transfer function on 0..1 values.
float srgb_to_linear(float encoded);
float linear_to_srgb(float linear);

struct Oklab {
  float l = 0, a = 0, b = 0;
};
Oklab oklab_from_rgb(uint32_t colour);
// Back to a colour word: linear channels clamped to 0..1, encoded, then
// trunc(clamp(v * 255 + 0.5, 0, 255)).
uint32_t rgb_from_oklab(const Oklab& lab);
// The OKLab mix of two colour words at t (clamped to 0..1).
uint32_t oklab_mix(uint32_t a, uint32_t b, float t);

}  // namespace tovu::gfx
