#pragma once
// Noise of the canvas built-ins: lattice value noise, its fractal sum and 3-D
// gradient noise, plus the named cosine palettes that colour scalar fields.
// All arithmetic is single precision with wrapping 32-bit integers.
#include <cstdint>
#include <string_view>

namespace tovu::gfx {

// The lattice hash in 0..1.
float lattice_hash(uint32_t n);
// Value noise at (x, y) with lattice offset s, in 0..1 for every input: the
// lattice index wraps to 32 bits, the fractional part drives the blend, and a
// non-finite coordinate counts as 0.
float value_noise(float x, float y, uint32_t s);
float vnoise(float x, float y, uint32_t seed);
// Summed octaves of value noise, in 0..1 - 0.5^octaves. Octaves whose
// amplitude would fall below 2^-24 add nothing, so at most 24 are summed.
float fbm_noise(float x, float y, uint32_t octaves, uint32_t seed);
// Gradient noise, roughly -1..1, 0 at every lattice point, repeating every
// 256 units; a non-finite coordinate counts as 0.
float perlin(float x, float y, float z);

struct PaletteRgb {
  float r, g, b;  // 0..1
};
// The palette named exactly (case-sensitive) "fire", "neon", "ocean",
// "forest" or "psychedelic", any other name the rainbow one, at t.
PaletteRgb palette_colour(std::string_view name, float t);
// 0x00RRGGBB of a palette colour: trunc(255 c) per channel, saturating.
uint32_t palette_pixel(const PaletteRgb& c);

}  // namespace tovu::gfx
