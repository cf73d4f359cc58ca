// Image-sampled triangles: sampling, alpha and depth rules, the hole,
// ripples, lights and fog of the scene environment.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "gfx/span.h"
#include "gfx/textured.h"

using namespace tovu::gfx;

namespace {

// Owns the colour and depth buffers of one small target, stored row by row, so pixel (x, y) is at
// y * w + x. The windows are built from the vectors' data pointers, so the canvas must outlive
// them and neither vector may be resized while one is in use.
struct TexCanvas {
  std::vector<uint32_t> px;
  std::vector<float> depth;
  size_t w, h;
  // Depth starts at infinity, so a triangle at any finite depth is nearer than what is stored. The
  // buffers are sized from the parameters because w and h are declared, and so initialised, after
  // them.
  TexCanvas(size_t width, size_t height, uint32_t fill = 0x000000)
      : px(width * height, fill), depth(width * height, std::numeric_limits<float>::infinity()), w(width), h(height) {}
  PixelWindow win() { return PixelWindow{px.data(), px.size(), w, h}; }
  DepthWindow dwin() { return DepthWindow{depth.data(), depth.size()}; }
  uint32_t at(size_t x, size_t y) const { return px[y * w + x]; }
};

SampledImage solid_image(uint32_t argb, uint32_t size = 4) {
  SampledImage img;
  img.width = img.height = size;
  img.pixels.assign(size * size, argb);
  return img;
}

// A triangle covering the whole 16 x 16 canvas, at depth z with q = 1.
void big_triangle(TexturedVertex v[3], float z, float u0 = 0.0f) {
  // The long edge runs along x + y = 39, while the far canvas corner (16, 16) sums to 32, so the
  // whole canvas lies inside. The vertices differ only in x and y, so depth and texture
  // coordinates stay constant across the triangle.
  v[0] = {-1, -1, z, 1, u0, 0, 0, 0, 0};
  v[1] = {40, -1, z, 1, u0, 0, 0, 0, 0};
  v[2] = {-1, 40, z, 1, u0, 0, 0, 0, 0};
}

}  // namespace

// At opacity 0.9 the red channel is 255 * 0.9 + 32 * 0.1 = 232.7 and is expected as 232 (0xE8), so
// fractions are dropped. In additive mode red is 0x80 + 0x20 = 0xA0.
TEST(TexturedTriangle, AlphaOpacityAndDepthWrite) {
  struct Case {
    const char* what;
    uint32_t texel;
    float opacity;
    uint8_t mode;
    uint32_t want;
    bool depth_written;
  } cases[] = {
      {"transparent texel leaves everything", 0x00FF0000, 1.0f, 0, 0x204060, false},
      {"opaque texel replaces and writes depth", 0xFFFF0000, 1.0f, 0, 0xFF0000, true},
      {"opacity 0.9 blends, no depth write", 0xFFFF0000, 0.9f, 0, 0xE80609, false},
      {"screen mode draws as normal blending", 0xFFFF0000, 1.0f, 3, 0xFF0000, true},
      {"additive mode adds", 0xFF808080, 1.0f, 1, 0xA0C0E0, true},
  };
  for (const Case& c : cases) {
    TexCanvas cv(16, 16, 0x204060);
    TexturedVertex v[3];
    big_triangle(v, 2.0f);
    TexturedStyle st;
    st.depth_write = 1;
    st.opacity = c.opacity;
    st.mode = c.mode;
    DepthWindow d = cv.dwin();
    fill_triangle_textured(cv.win(), &d, v[0], v[1], v[2], solid_image(c.texel), st, nullptr);
    EXPECT_EQ(cv.at(5, 5), c.want) << c.what;
    // An untouched depth is still infinity, so comparing with 2 shows whether a write happened.
    // Depth writing is on in each case; a transparent texel or partial opacity must suppress it.
    EXPECT_EQ(cv.depth[5 * 16 + 5] == 2.0f, c.depth_written) << c.what;
  }
}

TEST(TexturedTriangle, DepthTestAndBadInput) {
  TexCanvas cv(16, 16);
  std::fill(cv.depth.begin(), cv.depth.end(), 1.0f);
  TexturedVertex v[3];
  big_triangle(v, 2.0f);
  DepthWindow d = cv.dwin();
  fill_triangle_textured(cv.win(), &d, v[0], v[1], v[2], solid_image(0xFFFFFFFF), {}, nullptr);
  EXPECT_EQ(cv.at(3, 3), 0u);  // farther than the stored depth
  SampledImage broken = solid_image(0xFFFFFFFF);
  broken.pixels.resize(3);  // fewer pixels than its sizes say
  // With a null depth window there is no stored depth to reject the triangle, so only the image
  // check can keep the canvas black.
  fill_triangle_textured(cv.win(), nullptr, v[0], v[1], v[2], broken, {}, nullptr);
  SampledImage empty;
  fill_triangle_textured(cv.win(), nullptr, v[0], v[1], v[2], empty, {}, nullptr);
  v[1].x = std::numeric_limits<float>::quiet_NaN();
  fill_triangle_textured(cv.win(), nullptr, v[0], v[1], v[2], solid_image(0xFFFFFFFF), {}, nullptr);
  EXPECT_EQ(std::count(cv.px.begin(), cv.px.end(), 0u), 256);
}

TEST(TexturedTriangle, CoordinatesWrapAndTintMultiplies) {
  SampledImage img;
  img.width = img.height = 4;
  // Texel i gets red i * 16, from 0 to 240, so different texels can be told apart in the result.
  for (uint32_t i = 0; i < 16; ++i) img.pixels.push_back(0xFF000000u | (i * 16u) << 16);
  auto draw = [&](float u0, uint32_t tint) {
    TexCanvas cv(16, 16);
    TexturedVertex v[3];
    big_triangle(v, 1.0f, u0);
    TexturedStyle st;
    st.tint = tint;
    fill_triangle_textured(cv.win(), nullptr, v[0], v[1], v[2], img, st, nullptr);
    return cv.at(4, 4);
  };
  EXPECT_EQ(draw(1.25f, 0xFFFFFF), draw(0.25f, 0xFFFFFF));
  EXPECT_NE(draw(0.5f, 0xFFFFFF), draw(0.25f, 0xFFFFFF));
  EXPECT_EQ(draw(0.25f, 0x000000), 0u);
}

TEST(TexturedTriangle, HoleKeepsTwelvePercentNearItsCentre) {
  for (float limit : {10.0f, 1.0f}) {
    TexCanvas cv(16, 16);
    TexturedVertex v[3];
    big_triangle(v, 2.0f);
    TexturedStyle st;
    // The triangle lies at depth 2: a limit of 10 puts it inside the hole's reach, a limit of 1
    // leaves it at full brightness.
    st.hole = {8, 8, 100, limit};
    fill_triangle_textured(cv.win(), nullptr, v[0], v[1], v[2], solid_image(0xFFC8C8C8), st, nullptr);
    // 12 % of 200 within 55 pixels when nearer than the limit.
    EXPECT_EQ(cv.at(8, 8), limit > 2.0f ? 0x181818u : 0xC8C8C8u) << limit;
  }
}

TEST(TexturedTriangle, EnvironmentRipplesLightsAndFog) {
  auto draw = [](const SceneEnvironment& env) {
    TexCanvas cv(16, 16);
    TexturedVertex v[3];
    big_triangle(v, 2.0f);
    fill_triangle_textured(cv.win(), nullptr, v[0], v[1], v[2], solid_image(0xFF808080), {}, &env);
    return cv.at(6, 6);
  };
  SceneEnvironment env;
  EXPECT_EQ(draw(env), 0x808080u);
  env.lighting = 1;
  env.ambient = 0.5f;
  EXPECT_EQ(draw(env), 0x404040u);  // far from every light: ambient only
  PointLight zero_range;
  env.lights = {zero_range};
  EXPECT_EQ(draw(env), 0x404040u);  // range 0 adds nothing here
  env.lights[0].range = 2.0f;       // the light sits at the sampled world point (0, 0, 0)
  // The light adds a full 1.0 to the ambient 0.5 at its own position: 128 * 1.5 = 192 (0xC0).
  EXPECT_EQ(draw(env), 0xC0C0C0u);
  env = {};
  env.fog_end = 4.0f;
  env.fog_colour = 0xFFFFFF;
  // Depth 2 of 4 mixes grey and white equally: (128 + 255) / 2 = 191.5, expected as 191 (0xBF).
  EXPECT_EQ(draw(env), 0xBFBFBFu);  // half way into the fog
  env = {};
  for (int i = 0; i < 50; ++i) env.ripples.push_back({0, 0, 0, 5, 1, 1});
  const uint32_t rippled = draw(env);
  EXPECT_LE((rippled >> 16) & 0xFF, 255u);  // brightness and sparkle stay bounded
  EXPECT_EQ((rippled >> 16) & 0xFF, 255u);
}

TEST(TexturedTriangle, PlainFormHasNoEnvironment) {
  TexCanvas with(16, 16), plain(16, 16);
  TexturedVertex v[3];
  big_triangle(v, 2.0f);
  const SampledImage img = solid_image(0xFF808080);
  fill_triangle_textured(with.win(), nullptr, v[0], v[1], v[2], img, {}, nullptr);
  fill_triangle_textured_plain(plain.win(), nullptr, v[0], v[1], v[2], img, {});
  EXPECT_EQ(plain.px, with.px);
  EXPECT_EQ(plain.at(6, 6), 0x808080u);
  EXPECT_EQ(sampled_image_text(solid_image(0, 64)), "TexData(64x64)");
}
