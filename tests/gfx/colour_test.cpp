/*
 * Pins colour conversion, packing and mixing to worked values, including hues outside 0 to 360,
 * channels beyond 255 and NAN. Out-of-range channels are clamped by hsl_to_rgb and pack_clamped
 * but pass through hsv_to_rgb and pack_spilling. The later tests cover mixing through Oklab and
 * back, and the sRGB transfer curve.
 */
#include "gfx/colour.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tovu::gfx;

TEST(Colour, HslWorkedValues) {
  struct Case {
    double h, s, l;
    const char* hex;
  } cases[] = {
      {0, 70, 50, "#d92626"},   {120, 100, 50, "#00ff00"}, {-30, 70, 50, "#d90026"},
      {360, 100, 50, "#ff0000"}, {240, 100, 50, "#0000ff"}, {0, 0, 100, "#ffffff"},
      {0, 0, 0, "#000000"},      {200, 300, 50, "#00ffff"},  // saturation beyond 100 clamps the channels
  };
  for (const Case& c : cases) EXPECT_EQ(colour_hex(hsl_to_rgb(c.h, c.s, c.l)), c.hex) << c.h << " " << c.s << " " << c.l;
}

TEST(Colour, HsvWorkedValuesAreNotClamped) {
  struct Case {
    double h, s, v, r, g, b;
  } cases[] = {
      {30, 0.5, 0.5, 128, 96, 64}, {400, 1, 1, 255, 0, 170}, {-30, 1, 1, 255, -128, 0}, {0, 1, 1, 255, 0, 0},
      {0, 0, 2, 510, 510, 510},
  };
  // Hues are not wrapped: -30 gives green 255 x -0.5 = -127.5, rounded away from zero to -128, and
  // 400 stays in the last sector with blue at 170.
  for (const Case& c : cases) {
    auto rgb = hsv_to_rgb(c.h, c.s, c.v);
    EXPECT_EQ(rgb[0], c.r) << c.h;
    EXPECT_EQ(rgb[1], c.g) << c.h;
    EXPECT_EQ(rgb[2], c.b) << c.h;
  }
}

TEST(Colour, Packing) {
  EXPECT_EQ(pack_spilling(255, 255, 255), 0xFFFFFFu);
  // 300 is 12C in hex, so shifted up 16 bits it reaches into the top byte.
  EXPECT_EQ(pack_spilling(300, 0, 0), 0x012C0000u);
  EXPECT_EQ(pack_spilling(10, 255, 255), 0x0AFFFFu);
  EXPECT_EQ(pack_spilling(NAN, -5, 1e20), 0xFFFFFFFFu);  // blue saturates and spills over everything
  // 127.9 becomes 7F because the fraction is cut off, not rounded.
  EXPECT_EQ(pack_clamped(300, -4, 127.9), 0xFF007Fu);
  EXPECT_EQ(pack_clamped(NAN, 1e300, 0.5), 0x00FF00u);
}

TEST(Colour, OklabMix) {
  // Half lightness cubes to 0.125 in linear light, which the sRGB curve turns into about 0.389, or
  // 99 of 255, 63 in hex.
  EXPECT_EQ(oklab_mix(0x000000, 0xFFFFFF, 0.5f), 0x636363u);
  EXPECT_EQ(oklab_mix(0x000000, 0xFFFFFF, -3.0f), 0x000000u);
  EXPECT_EQ(oklab_mix(0x000000, 0xFFFFFF, 7.0f), 0xFFFFFFu);
  EXPECT_EQ(oklab_mix(0x000000, 0xFFFFFF, NAN), 0x000000u);
  // Round trips of every primary and a few greys stay exact.
  for (uint32_t c : {0xFF0000u, 0x00FF00u, 0x0000FFu, 0x808080u, 0x123456u, 0xFEDCBAu})
    EXPECT_EQ(rgb_from_oklab(oklab_from_rgb(c)), c) << std::hex << c;
  // Red to blue passes through a purple, not a muddy grey.
  const uint32_t mid = oklab_mix(0xFF0000, 0x0000FF, 0.5f);
  EXPECT_GT((mid >> 16) & 0xFF, 0x80u);
  EXPECT_GT(mid & 0xFF, 0x80u);
  EXPECT_LT((mid >> 8) & 0xFF, 0x60u);
}

TEST(Colour, SrgbTransfer) {
  EXPECT_FLOAT_EQ(srgb_to_linear(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(srgb_to_linear(1.0f), 1.0f);
  EXPECT_NEAR(linear_to_srgb(srgb_to_linear(0.5f)), 0.5f, 1e-6);
  EXPECT_FLOAT_EQ(srgb_to_linear(0.04045f), 0.04045f / 12.92f);
}
