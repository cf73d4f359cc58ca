/*
 * Pins the noise functions to worked values, then feeds them extreme coordinates and checks that
 * the results stay finite and in range. The value noise tests build on lattice_hash: expected
 * blends are computed from the hashes of the surrounding lattice points, and fbm_noise is checked
 * against value_noise. The palette test at the end covers the cosine colours and their packing
 * into pixels.
 */
#include "gfx/noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tovu::gfx;

TEST(Noise, WorkedValues) {
  EXPECT_EQ(vnoise(0, 0, 0), 0.0f);
  EXPECT_EQ(vnoise(1, 0, 0), lattice_hash(1));
  EXPECT_NEAR(vnoise(1, 0, 0), 0.0170533, 1e-6);
  EXPECT_NEAR(vnoise(0, 0, 1), 0.7283407, 1e-6);
  // The third argument is a seed, multiplied by 1234567891 before it reaches the hash.
  EXPECT_EQ(vnoise(0, 0, 1), lattice_hash(1234567891u));
  // Zero octaves sum nothing, whatever the seed.
  EXPECT_EQ(fbm_noise(0, 0, 1, 0), 0.0f);
  EXPECT_EQ(fbm_noise(3.7f, -2.2f, 0, 9), 0.0f);
  // One octave is half the value noise.
  EXPECT_EQ(fbm_noise(0.3f, 0.6f, 1, 5), value_noise(0.3f, 0.6f, 5u * 1234567891u) * 0.5f);
}

TEST(Noise, ValueNoiseBlendsItsCorners) {
  // Halfway between lattice points the smoothstep weight is exactly 1/2.
  const uint32_t s = 77;
  const float a = lattice_hash(s), b = lattice_hash(s + 1);
  // The seed is added to the lattice index, so x 0 and x 1 hash s and s + 1. At y 0 the next row
  // has no weight.
  EXPECT_FLOAT_EQ(value_noise(0.5f, 0.0f, s), a + (b - a) * 0.5f);
  // Negative coordinates use the cell below.
  EXPECT_EQ(value_noise(-1.0f, 0.0f, 0), lattice_hash(0xFFFFFFFFu));
}

TEST(Noise, AnyInputStaysFiniteAndInRange) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // 2147483520 is the largest float below 2^31; the larger values do not fit a 32-bit signed
  // integer, so they cannot simply be cast to one.
  const float xs[] = {0.0f, -0.0f, 1e-30f, -1e-10f, 2147483520.0f, 4e9f, -4e9f, 1e20f, -3e38f, 3.4e38f, inf, -inf, nan};
  for (float x : xs) {
    for (float y : xs) {
      const float v = vnoise(x, y, 3);
      // Comparisons with NaN are false, so a NaN result fails here as well.
      EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << x << "," << y << " -> " << v;
      const float f = fbm_noise(x, y, 0xFFFFFFFFu, 3);
      EXPECT_TRUE(f >= 0.0f && f <= 1.0f) << x << "," << y << " -> " << f;
      const float p = perlin(x, y, x);
      EXPECT_TRUE(std::isfinite(p) && std::fabs(p) <= 1.5f) << x << "," << y << " -> " << p;
    }
  }
}

TEST(Noise, FbmOctaveBound) {
  for (uint32_t oct : {1u, 2u, 4u, 8u}) {
    // Amplitudes halve from 1/2, so two octaves reach at most 1/2 + 1/4 = 0.75.
    const float bound = 1.0f - std::pow(0.5f, static_cast<float>(oct));
    for (float x = -3.0f; x < 3.0f; x += 0.37f) EXPECT_LE(fbm_noise(x, x * 0.7f, oct, 1), bound + 1e-6f);
  }
  // Octaves past the 24th add nothing.
  EXPECT_EQ(fbm_noise(0.3f, 0.4f, 24, 2), fbm_noise(0.3f, 0.4f, 1000000, 2));
}

TEST(Noise, PerlinLatticeAndPeriod) {
  for (int x = -3; x <= 3; ++x)
    for (int y = -3; y <= 3; ++y) EXPECT_EQ(perlin(static_cast<float>(x), static_cast<float>(y), 2.0f), 0.0f);
  // The lattice repeats after 256 cells.
  for (float y : {0.25f, 0.5f, 0.9f})
    EXPECT_EQ(perlin(3.0f + 256.0f, y, 0.4f), perlin(3.0f, y, 0.4f));
  EXPECT_NE(perlin(0.3f, 0.7f, 0.1f), 0.0f);
}

TEST(Palette, NamesAndPixels) {
  // Unknown names, case included, are the rainbow.
  const PaletteRgb a = palette_colour("Fire", 0.3f), b = palette_colour("rainbow", 0.3f);
  EXPECT_EQ(a.r, b.r);
  EXPECT_EQ(a.g, b.g);
  const PaletteRgb fire = palette_colour("fire", 0.0f);
  // fire at 0: a + b cos(2 pi d) per channel.
  EXPECT_NEAR(fire.r, std::min(0.8f + 0.7f, 1.0f), 1e-6);
  // The cosine of pi is -1, so green is 0.4 - 0.3 = 0.1.
  EXPECT_NEAR(fire.g, 0.4f + 0.3f * std::cos(6.2831853f * 0.5f), 1e-6);
  EXPECT_EQ(palette_pixel({1.0f, 0.5f, 0.0f}), 0xFF7F00u);
  // A NaN channel packs as 0.
  EXPECT_EQ(palette_pixel({NAN, 0.0f, 1.0f}), 0x0000FFu);
}
