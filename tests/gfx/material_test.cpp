// Textures (texel access, wrapping bilinear sampling) and materials.
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/material.h"

using namespace tovu::gfx;

namespace {

// Compares channel by channel, with `what` naming the case. A NaN channel fails EXPECT_NEAR, so a
// result meant to be NaN has to be tested with isnan instead.
void expect_colour(const Color& got, const Color& want, const char* what, float tol = 1e-6f) {
  EXPECT_NEAR(got.r, want.r, tol) << what;
  EXPECT_NEAR(got.g, want.g, tol) << what;
  EXPECT_NEAR(got.b, want.b, tol) << what;
  EXPECT_NEAR(got.a, want.a, tol) << what;
}

}  // namespace

TEST(Material, TexelAccess) {
  TextureData t = texture_new(2, 3);
  EXPECT_EQ(t.data, std::vector<uint8_t>(24, 0));
  expect_colour(texture_get_pixel(t, 2, 0), {0, 0, 0, 0}, "outside");
  // Pixel (1, 2) of a texture two wide starts at byte (2 x 2 + 1) x 4 = 20. Channels are clamped
  // to 0..1, then cut rather than rounded: 0.5 x 255 = 127.5 is stored as 127.
  texture_set_pixel(t, 1, 2, {1.7f, -0.2f, 0.5f, 1});
  EXPECT_EQ(t.data[20], 255);
  EXPECT_EQ(t.data[21], 0);
  EXPECT_EQ(t.data[22], 127);
  texture_set_pixel(t, 0, 3, {1, 1, 1, 1});  // outside: nothing
  texture_set_pixel(t, 9, 0, {1, 1, 1, 1});
  EXPECT_EQ(t.data[0], 0);
  // Reading divides the byte by 255, so 0.5 comes back as 127/255, slightly less than was written.
  expect_colour(texture_get_pixel(t, 1, 2), {1, 0, 127.0f / 255, 1}, "stored bytes");
  const TextureData f = texture_filled(3, 1, {0.5f, 1, 0, 0.25f});
  for (size_t i = 0; i < 12; i += 4) {
    EXPECT_EQ(f.data[i], 127);
    EXPECT_EQ(f.data[i + 3], 63);
  }
}

TEST(Material, Sampling) {
  const TextureData one = texture_filled(1, 1, {0.2f, 0.4f, 0.6f, 1});
  // With a single texel both neighbours of the blend are that texel, so negative and large
  // coordinates give its colour too.
  for (float u : {0.0f, 0.3f, -7.5f, 1.0f, 123.25f})
    expect_colour(texture_sample(one, u, u * 2), texture_get_pixel(one, 0, 0), "one texel");
  TextureData bw = texture_new(2, 1);
  texture_set_pixel(bw, 0, 0, {0, 0, 0, 1});
  texture_set_pixel(bw, 1, 0, {1, 1, 1, 1});
  // The fraction of u spans width - 1 steps. With two texels 0.5 lands midway, and 1.0, whose
  // fraction is 0, lands on the first.
  expect_colour(texture_sample(bw, 0.5f, 0), {0.5f, 0.5f, 0.5f, 1}, "halfway");
  expect_colour(texture_sample(bw, 1.0f, 0), {0, 0, 0, 1}, "1 wraps to 0");
  expect_colour(texture_sample(bw, -0.75f, 0), texture_sample(bw, 0.75f, 0), "magnitude of the fraction");
  expect_colour(texture_sample(bw, -0.75f, 0), {0.75f, 0.75f, 0.75f, 1}, "not 0.25");
  expect_colour(texture_sample(bw, 1.25f, 0), {0.25f, 0.25f, 0.25f, 1}, "1.25 like 0.25");
  const Color wild = texture_sample(bw, NAN, INFINITY);  // no coordinate to read: no colour
  EXPECT_TRUE(std::isnan(wild.r) && std::isnan(wild.g) && std::isnan(wild.b) && std::isnan(wild.a));
  expect_colour(texture_sample(texture_new(0, 4), 0.5f, 0.5f), {0, 0, 0, 0}, "empty");
  // Rows blend too: v runs down the rows.
  TextureData tall = texture_new(1, 3);
  texture_set_pixel(tall, 0, 2, {1, 0, 0, 1});
  // 0.75 of the two steps between three rows is 1.5. Row 1 is transparent black, so red and alpha
  // both halve.
  expect_colour(texture_sample(tall, 0, 0.75f), {0.5f, 0, 0, 0.5f}, "v between rows 1 and 2");
}

TEST(Material, MaterialSample) {
  Material m;
  m.base_color = {0.5f, 0.5f, 1, 1};
  m.color_factor = {2, 0.5f, 1, 0.5f};
  expect_colour(material_sample(m, 0.3f, 0.3f), {1, 0.25f, 1, 0.5f}, "factor x base");
  m = material_with_texture(std::move(m), texture_filled(1, 1, {1, 1, 1, 1}));
  ASSERT_TRUE(m.texture.has_value());
  // White times the factor is the factor itself; the 2 shows that the product is not clamped.
  expect_colour(material_sample(m, 0, 0), {2, 0.5f, 1, 0.5f}, "the texture replaces the base colour");
  EXPECT_EQ(m.alpha_mode.kind, AlphaMode::Kind::Opaque);
  EXPECT_EQ(AlphaMode::mask(0.3f).cutoff, 0.3f);
}
