/*
 * Computes repeatable noise from coordinates alone, and maps scalars to colours. Both noises first
 * split each coordinate into a wrapped cell and a fraction: the value noise hashes the cell's four
 * corners arithmetically, while the gradient noise walks a byte table for its eight corners. The
 * fractal sum calls the value noise once per octave. Palettes are separate: a cosine per channel
 * gives a colour, which can then be packed into a pixel.
 */
#include "gfx/noise.h"

#include <algorithm>
#include <cmath>

namespace tovu::gfx {
namespace {

constexpr uint8_t kPerm[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 35,  63,  189, 114, 56,  42,  123, 165, 38,
    72,  93,  69,  139, 138, 78,  149, 159, 56,  89,  152, 78,  61,  140, 63,  26,  142, 76,  124, 132, 72,  11,
    90,  44,  82,  59,  96,  41,  148, 126, 157, 13,  49,  27,  176, 33,  47,  14,  97,  78,  71,  40,  87,  183,
    4,   122, 92,  7,   72,  3,   246, 17,  225, 87,  91,  106, 203, 190, 57,  74,  76,  88,  207, 208, 239, 170,
    251, 67,  77,  51,  133, 69,  249, 2,   127, 80,  60,  159, 168, 81,  163, 64,  143, 146, 157, 56,  245, 188,
    182, 218, 33,  16,  255, 243, 210, 205, 12,  19,  236, 95,  151, 68,  23,  196, 167, 126, 61,  100, 93,  25,
    115, 96,  129, 79,  220, 34,  42,  144, 136, 70,  238, 184, 20,  222, 94,  11,  219, 224, 50,  58,  10,  73,
    6,   36,  92,  194, 211, 172, 98,  145, 149, 228, 121, 231, 200, 55,  109, 141, 213, 78,  169, 108, 86,  244,
    234, 101, 122, 174, 8,   186, 120, 37,  46,  28,  166, 180, 198, 232, 221, 116, 31,  75,  189, 139, 138, 112,
    62,  181, 102, 72,  3,   246, 14,  97,  53,  87,  185, 134, 193, 29};

// Splits a coordinate into its lattice cell (wrapped to 32 bits) and the
// fraction within it. Inside the i32 range this is floor(v) and v - floor(v);
// beyond it the cell wraps instead of saturating, so the fraction stays in
// 0..1. A non-finite coordinate counts as 0.
struct Cell {
  uint32_t index;
  float frac;
};
Cell cell_of(float v) {
  if (!std::isfinite(v)) return {0, 0.0f};
  const float f = std::floor(v);
  // The remainder is taken before the integer conversion, which would be undefined for a huge
  // float. For v = -1.25 the floor is -2, so the index becomes 0xFFFFFFFE and the fraction 0.75.
  const double wrapped = std::fmod(static_cast<double>(f), 4294967296.0);
  const int64_t i = static_cast<int64_t>(wrapped);
  return {static_cast<uint32_t>(i), v - f};
}

// Quintic ease with zero slope and curvature at 0 and 1, so neighbouring cells join without
// visible creases. It maps 0.5 to 0.5.
float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
float lerp(float t, float a, float b) { return a + t * (b - a); }
// Bit 3 of h selects the axis pair, x and y or y and z, and bits 0 and 1 flip the signs of its
// members. For h = 9 the result is z - y.
float grad(int h, float x, float y, float z) {
  const float q = (h & 8) ? y : x;
  const float r = (h & 8) ? z : y;
  return ((h & 1) ? -q : q) + ((h & 2) ? -r : r);
}

struct Palette {
  std::string_view name;
  float a[3], b[3], c[3], d[3];
};
constexpr Palette kPalettes[] = {
    {"rainbow", {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {1, 1, 1}, {0, 0.333f, 0.667f}},
    {"fire", {0.8f, 0.4f, 0.1f}, {0.7f, 0.3f, 0.1f}, {1, 0.5f, 0.3f}, {0, 0.5f, 0.8f}},
    {"neon", {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {2, 1, 0}, {0.5f, 0.2f, 0.25f}},
    {"ocean", {0.1f, 0.4f, 0.7f}, {0.3f, 0.3f, 0.4f}, {0.8f, 1, 0.5f}, {0.3f, 0, 0.6f}},
    {"forest", {0.3f, 0.5f, 0.2f}, {0.2f, 0.3f, 0.1f}, {1, 0.5f, 0.8f}, {0.1f, 0.3f, 0.6f}},
    {"psychedelic", {0.5f, 0.5f, 0.5f}, {0.8f, 0.8f, 0.8f}, {1, 1.3f, 0.7f}, {0, 0.15f, 0.3f}},
};

uint32_t noise_u32_sat(float v) {
  // Written as a negated test so that NaN also gives 0.
  if (!(v > 0.0f)) return 0;
  // The literal rounds to 2^32 as a float, so whatever passes this test fits the conversion below.
  if (v >= 4294967295.0f) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(v);
}

}  // namespace

float lattice_hash(uint32_t n) {
  const uint32_t a = (n ^ (n >> 16)) * 0x45D9F3Bu;
  // The factor is 2^-32. Converting the largest hashes to float rounds them up to 2^32, so the
  // result can be exactly 1. An input of 0 hashes to 0.
  return static_cast<float>(a ^ (a >> 16)) * 2.3283064365386963e-10f;
}

float value_noise(float x, float y, uint32_t s) {
  const Cell cx = cell_of(x), cy = cell_of(y);
  // Folds both cell indices into one number: a step in x adds 1 and a step in y adds 0x9E3779B9.
  // The far corner therefore adds their sum, 0x9E3779BA, and every addition wraps at 32 bits.
  const uint32_t n = s + cx.index + cy.index * 0x9E3779B9u;
  const float q00 = lattice_hash(n), q10 = lattice_hash(n + 1);
  const float q01 = lattice_hash(n + 0x9E3779B9u), q11 = lattice_hash(n + 0x9E3779BAu);
  const float fx = cx.frac, fy = cy.frac;
  const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
  // Bilinear blend multiplied out. With sx = sy = 1 all terms but q11 cancel.
  return q00 + (q10 - q00) * sx + (q01 - q00) * sy + (q00 - q10 - q01 + q11) * sx * sy;
}

float vnoise(float x, float y, uint32_t seed) { return value_noise(x, y, seed * 1234567891u); }

float fbm_noise(float x, float y, uint32_t octaves, uint32_t seed) {
  uint32_t s = seed * 1234567891u;
  float amplitude = 0.5f, frequency = 1.0f, sum = 0.0f;
  const uint32_t n = std::min<uint32_t>(octaves, 24);
  for (uint32_t o = 0; o < n; ++o) {
    sum += value_noise(x * frequency, y * frequency, s) * amplitude;
    // Moving the offset gives each octave other lattice values. Without it, all octaves would read
    // the same corners near the origin, where doubling the coordinates changes little.
    s += 0x47615CFDu;
    amplitude *= 0.5f;
    frequency *= 2.0f;
  }
  return sum;
}

float perlin(float x, float y, float z) {
  const Cell cx = cell_of(x), cy = cell_of(y), cz = cell_of(z);
  const int X = static_cast<int>(cx.index & 255), Y = static_cast<int>(cy.index & 255),
            Z = static_cast<int>(cz.index & 255);
  const float xf = cx.frac, yf = cy.frac, zf = cz.frac;
  const float u = fade(xf), v = fade(yf), w = fade(zf);
  // The mask is needed because the sums passed in exceed 255. It also makes cell 255 meet cell 0,
  // which gives the noise its period.
  auto p = [](int i) { return static_cast<int>(kPerm[i & 255]); };
  // Chained lookups: x picks an entry, y is added and looked up, then z. A and B are the two x
  // edges, and the AA, AB, BA and BB values are shared by the near and far z faces.
  const int A = p(X) + Y, AA = p(A) + Z, AB = p(A + 1) + Z;
  const int B = p(X + 1) + Y, BA = p(B) + Z, BB = p(B + 1) + Z;
  return lerp(w,
              lerp(v, lerp(u, grad(p(AA), xf, yf, zf), grad(p(BA), xf - 1, yf, zf)),
                   lerp(u, grad(p(AB), xf, yf - 1, zf), grad(p(BB), xf - 1, yf - 1, zf))),
              lerp(v, lerp(u, grad(p(AA + 1), xf, yf, zf - 1), grad(p(BA + 1), xf - 1, yf, zf - 1)),
                   lerp(u, grad(p(AB + 1), xf, yf - 1, zf - 1), grad(p(BB + 1), xf - 1, yf - 1, zf - 1))));
}

PaletteRgb palette_colour(std::string_view name, float t) {
  const Palette* pal = &kPalettes[0];
  for (const Palette& p : kPalettes)
    if (p.name == name) pal = &p;
  const float two_pi = 6.28318530717958647692f;
  float out[3];
  for (int k = 0; k < 3; ++k) {
    // Offset a plus amplitude b times a cosine, where c is the number of cycles per unit of t and
    // d the phase. Rainbow at t = 0 gives red 1 and about 0.25 for green and blue.
    const float v = pal->a[k] + pal->b[k] * std::cos(two_pi * (pal->c[k] * t + pal->d[k]));
    // A NaN is passed on here and becomes 0 in palette_pixel.
    out[k] = std::isnan(v) ? v : std::clamp(v, 0.0f, 1.0f);
  }
  return {out[0], out[1], out[2]};
}

uint32_t palette_pixel(const PaletteRgb& c) {
  // Channels are not masked, so they must be at most 1: a larger one would spill into the bits of
  // its neighbour.
  return (noise_u32_sat(255.0f * c.r) << 16) | (noise_u32_sat(255.0f * c.g) << 8) | noise_u32_sat(255.0f * c.b);
}

}  // namespace tovu::gfx
