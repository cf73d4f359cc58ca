#include "gfx/span.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "canvas_fixture.h"
#include "float_specials.h"

using namespace tovu::gfx;

namespace {

struct OffsetGuard {
  float saved = perspective_depth_offset();
  explicit OffsetGuard(float v) { set_perspective_depth_offset(v); }
  ~OffsetGuard() { set_perspective_depth_offset(saved); }
};
}  // namespace

TEST(TriangleSpans, NonFiniteVertexDrawsNothing) {
  const float bad[] = {kInf, -kInf, kNaN};
  for (float b : bad) {
    TestCanvas c(8, 8);
    fill_triangle(c.view(), 0xFF, 0, 0, b, 0, 0, 7);
    fill_triangle_blend(c.view(), 0xFF, 1, 1.0f, 0, 0, 7, b, 0, 7);
    fill_triangle_depth(c.view(), c.dview(), 0xFF, b, 0, 1, 7, 0, 1, 0, 7, 1);
    fill_triangle_gouraud(c.view(), {0, 0, 0, 0xFF}, {7, 0, 0, 0xFF}, {0, b, 0, 0xFF}, {});
    EXPECT_EQ(c.count(0), 64u);
  }
}

TEST(TriangleSpans, CollinearTriangleCoversOnlyCentresOnTheLine) {
  TestCanvas c(8, 4);
  fill_triangle(c.view(), 0xABCDEF, 0.5f, 1.5f, 2.5f, 1.5f, 4.5f, 1.5f);
  for (size_t x = 0; x < 8; ++x) EXPECT_EQ(c.at(x, 1), x <= 4 ? 0xABCDEFu : 0u) << x;
  EXPECT_EQ(c.count(0xABCDEF), 5u);
  // The interpolating routines skip those pixels.
  TestCanvas g(8, 4);
  fill_triangle_gouraud(g.view(), {0.5f, 1.5f, 0, 0xFF}, {2.5f, 1.5f, 0, 0xFF}, {4.5f, 1.5f, 0, 0xFF}, {});
  fill_triangle_depth(g.view(), g.dview(), 0xFF, 0.5f, 1.5f, 0, 2.5f, 1.5f, 0, 4.5f, 1.5f, 0);
  EXPECT_EQ(g.count(0), 32u);
}

TEST(TriangleSpans, SharedEdgeThroughCentresIsDrawnByBoth) {
  TestCanvas c(8, 8);
  fill_triangle_blend(c.view(), 0x10, kBlendAdd, 1.0f, 0, 0, 8, 8, 8, 0);
  fill_triangle_blend(c.view(), 0x10, kBlendAdd, 1.0f, 0, 0, 0, 8, 8, 8);
  for (size_t y = 0; y < 8; ++y)
    for (size_t x = 0; x < 8; ++x) EXPECT_EQ(c.at(x, y), x == y ? 0x20u : 0x10u) << x << "," << y;
}

TEST(TriangleSpans, BothWindingsFillTheSamePixels) {
  TestCanvas cw(16, 16), ccw(16, 16);
  fill_triangle(cw.view(), 1, 1.2f, 0.7f, 14.1f, 3.3f, 5.5f, 13.9f);
  fill_triangle(ccw.view(), 1, 1.2f, 0.7f, 5.5f, 13.9f, 14.1f, 3.3f);
  EXPECT_EQ(cw.px, ccw.px);
  EXPECT_GT(cw.count(1), 40u);
  TestCanvas gcw(16, 16), gccw(16, 16);
  fill_triangle_gouraud(gcw.view(), {1.2f, 0.7f, 0, 9}, {14.1f, 3.3f, 0, 9}, {5.5f, 13.9f, 0, 9}, {});
  fill_triangle_gouraud(gccw.view(), {1.2f, 0.7f, 0, 9}, {5.5f, 13.9f, 0, 9}, {14.1f, 3.3f, 0, 9}, {});
  // Colours may differ in the last bit of rounding; coverage may not.
  for (size_t i = 0; i < cw.px.size(); ++i) {
    EXPECT_EQ(gcw.px[i] != 0, cw.px[i] != 0) << i;
    EXPECT_EQ(gccw.px[i] != 0, cw.px[i] != 0) << i;
  }
}

TEST(TriangleSpans, BoundingBoxTruncatesAndClips) {
  TestCanvas c(20, 8);
  fill_triangle(c.view(), 7, -3, 0, 10.7f, 0, 10.7f, 6);
  size_t max_col = 0;
  for (size_t y = 0; y < 8; ++y)
    for (size_t x = 0; x < 20; ++x)
      if (c.at(x, y) == 7) max_col = std::max(max_col, x);
  EXPECT_EQ(max_col, 10u);
  EXPECT_EQ(c.at(0, 0), 7u);
}

TEST(DepthSpans, StrictlyNearerWinsAndEmptyAlwaysPasses) {
  TestCanvas c(4, 4);
  fill_triangle_depth(c.view(), c.dview(), 0x111111, -1, -1, 2, 9, -1, 2, -1, 9, 2);
  EXPECT_EQ(c.at(1, 1), 0x111111u);
  EXPECT_FLOAT_EQ(c.z(1, 1), 2.0f);
  fill_triangle_depth(c.view(), c.dview(), 0x222222, -1, -1, 2, 9, -1, 2, -1, 9, 2);
  EXPECT_EQ(c.at(1, 1), 0x111111u);  // equal depth keeps the old colour
  fill_triangle_depth(c.view(), c.dview(), 0x333333, -1, -1, 1, 9, -1, 1, -1, 9, 1);
  EXPECT_EQ(c.at(1, 1), 0x333333u);
}

TEST(DepthSpans, TranslucentTrianglesTestButNeverWriteDepth) {
  TestCanvas c(4, 4);
  fill_triangle_depth_blend(c.view(), c.dview(), 0x0000FF, kBlendNormal, 0.5f, -1, -1, 1, 9, -1, 1, -1, 9, 1);
  EXPECT_EQ(c.z(1, 1), kInf);
  EXPECT_EQ(c.at(1, 1), 0x00007Fu);
  fill_triangle_depth(c.view(), c.dview(), 0xFF0000, -1, -1, 3, 9, -1, 3, -1, 9, 3);
  EXPECT_EQ(c.at(1, 1), 0xFF0000u);  // drawn behind the translucent one, not hidden by it
  fill_triangle_depth_blend(c.view(), c.dview(), 0x00FF00, kBlendAdd, 1.0f, -1, -1, 5, 9, -1, 5, -1, 9, 5);
  EXPECT_EQ(c.at(1, 1), 0xFF0000u);  // farther: fails the test
}

TEST(DepthSpans, PerspectiveCorrectDepth) {
  {
    OffsetGuard g(5.0f);
    TestCanvas c(8, 8);
    fill_triangle_depth(c.view(), c.dview(), 1, 0.5f, 0.5f, 0, 6.5f, 0.5f, 0, 0.5f, 6.5f, 10);
    EXPECT_NEAR(c.z(2, 2), 1.0f / ((2.0f / 5 + 1.0f / 15) / 3) - 5, 1e-4);
  }
  {
    OffsetGuard g(-1.0f);
    TestCanvas c(8, 8);
    fill_triangle_depth(c.view(), c.dview(), 1, 0.5f, 0.5f, 0.5f, 6.5f, 0.5f, 0.5f, 0.5f, 6.5f, 10);
    EXPECT_NEAR(c.z(2, 2), 11.0f / 3, 1e-4);
  }
}

TEST(GouraudSpans, OpaqueInterpolatesAndMarks) {
  TestCanvas c(8, 8);
  fill_triangle_gouraud(c.view(), {-1, -1, 0, 0xFF0000}, {20, -1, 0, 0xFF0000}, {-1, 20, 0, 0xFF0000},
                        {0, 0, 1.0f, 0, 1});
  EXPECT_EQ(c.at(2, 2), 0xFF0000u | kKeepMarker);
  TestCanvas m(8, 8);
  // Red fading to blue along x: the middle is a mix.
  fill_triangle_gouraud(m.view(), {0, 0, 0, 0xFF0000}, {8, 0, 0, 0x0000FF}, {0, 8, 0, 0xFF0000}, {});
  const uint32_t p = m.at(1, 0);
  EXPECT_GT((p >> 16) & 0xFF, p & 0xFF);
  EXPECT_EQ(p & kKeepMarker, 0u);
}

TEST(GouraudSpans, ZeroOpacityWithMarkOnlySetsTheMarker) {
  TestCanvas c(6, 6, 0x123456);
  fill_triangle_gouraud(c.view(), {-1, -1, 0, 0xFFFFFF}, {8, -1, 0, 0xFFFFFF}, {-1, 8, 0, 0xFFFFFF},
                        {0, 0, 0.0f, 0, 1});
  EXPECT_EQ(c.at(1, 1), 0x123456u | kKeepMarker);
  EXPECT_EQ(c.at(5, 5), 0x123456u);  // outside the triangle
}

TEST(GouraudSpans, TranslucentDepthVariantKeepsDepth) {
  TestCanvas c(4, 4);
  fill_triangle_gouraud_depth(c.view(), c.dview(), {-1, -1, 1, 0xFF}, {9, -1, 1, 0xFF}, {-1, 9, 1, 0xFF},
                              {0, 0, 0.5f, 0, 0});
  EXPECT_EQ(c.z(1, 1), kInf);
  fill_triangle_gouraud_depth(c.view(), c.dview(), {-1, -1, 1, 0xFF}, {9, -1, 1, 0xFF}, {-1, 9, 1, 0xFF}, {});
  EXPECT_FLOAT_EQ(c.z(1, 1), 1.0f);
  EXPECT_EQ(c.at(1, 1), 0xFFu);
}

TEST(BandColour, QuantisesLuminance) {
  struct Case {
    float in;
    uint32_t bands;
    float softness;
    float out;
  } cases[] = {
      {127.5f, 3, 0.0f, 127.5f},       // luminance 0.5: the centre of band 1
      {51.0f, 3, 0.0f, 51.0f / 1.2f},  // luminance 0.2 becomes 1/6
      {51.0f, 3, 1.0f, 51.0f},         // full softness leaves it unbanded
      {0.0f, 3, 0.0f, 0.0f},           // black stays black
  };
  for (const auto& t : cases) {
    float r = t.in, g = t.in, b = t.in;
    band_colour(r, g, b, t.bands, t.softness);
    EXPECT_NEAR(r, t.out, 0.01) << t.in;
    EXPECT_NEAR(b, t.out, 0.01) << t.in;
  }
}

TEST(BlendPixel, Modes) {
  struct Case {
    uint32_t dst, src;
    float opacity;
    uint8_t mode;
    uint32_t want;
  } cases[] = {
      {0x80FF00 | kKeepMarker, 0x123456, 1.0f, 0, 0x123456},  // exact source, marker cleared
      {0x000000, 0xFFFFFF, 1.0f, 7, 0xFFFFFF},                // unknown mode acts as normal
      {0x404040, 0xFFFFFF, 0.0f, 0, 0x404040},                // opacity 0: untouched
      {0x404040, 0x102030, 2.0f, 0, 0x102030},                // opacity above 1 acts as 1
      {0x101010, 0x21FF03, 0.5f, 1, 0x208F11},                // add half, truncated
      {0xF0F0F0, 0x202020, 1.0f, 1, 0xFFFFFF},                // add saturates
      {0x101010, 0x202020, 1.0f, 4, 0x000000},                // subtract floors at 0
      {0x808080, 0x808080, 1.0f, 2, 0x404040},                // multiply
      {0x808080, 0x808080, 1.0f, 3, 0xBFBFBF},                // screen
      {0x000000, 0xFFFFFF, 0.5f, 0, 0x7F7F7F},
  };
  for (const auto& t : cases) {
    TestCanvas c(2, 2, t.dst);
    blend_pixel(c.view(), 1, 1, t.src, t.opacity, t.mode, false);
    EXPECT_EQ(c.at(1, 1), t.want) << std::hex << t.src << " mode " << int(t.mode);
    EXPECT_EQ(c.at(0, 0), t.dst);
  }
}

TEST(BlendPixel, OverlayAndLinearLightModes) {
  // One channel (blue) at a time; the expected values follow the formulas by
  // hand, with one step of slack for f32 rounding.
  struct Case {
    uint32_t d, s;
    float m;
    uint8_t mode;
    bool linear;
    uint32_t want;
  } cases[] = {
      {0x20, 0xFF, 1.0f, kBlendOverlay, false, 64},   // dark base: 2ab
      {0xE0, 0x00, 1.0f, kBlendOverlay, false, 193},  // light base: 1 - 2(1-a)(1-b)
      {0xE0, 0x00, 0.5f, kBlendOverlay, false, 208},  // mixed by opacity
      {0x80, 0x80, 1.0f, kBlendAdd, true, 176},       // added in linear light
      {0xFF, 0x80, 1.0f, kBlendSubtract, true, 229},
      {0x80, 0x80, 1.0f, kBlendScreen, true, 167},    // 191 in gamma space
      {0x80, 0x80, 1.0f, kBlendMultiply, true, 61},   // 64 in gamma space
  };
  for (const auto& t : cases) {
    TestCanvas c(1, 1, t.d);
    blend_pixel(c.view(), 0, 0, t.s, t.m, t.mode, t.linear);
    EXPECT_NEAR(static_cast<double>(c.at(0, 0)), t.want, 1.0) << int(t.mode) << " " << t.linear;
  }
}

TEST(BlendPixel, OutsideIsIgnoredAndLinearLightDiffers) {
  TestCanvas c(2, 2, 0);
  blend_pixel(c.view(), -1, 0, 0xFFFFFF, 1, 0, false);
  blend_pixel(c.view(), 2, 0, 0xFFFFFF, 1, 0, false);
  blend_pixel(c.view(), 0, 2, 0xFFFFFF, 1, 0, false);
  EXPECT_EQ(c.count(0), 4u);
  blend_pixel(c.view(), 0, 0, 0xFFFFFF, 0.5f, 0, true);
  EXPECT_EQ(c.at(0, 0), 0xBCBCBCu);  // half of linear light, encoded back
  blend_pixel(c.view(), 1, 0, 0xFFFFFF, 1.0f, 0, true);
  EXPECT_EQ(c.at(1, 0), 0xFFFFFFu);
}

TEST(Lines, ClipLineRect) {
  float x0 = -5, y0 = 1, x1 = -1, y1 = 3;
  EXPECT_FALSE(clip_line_rect(x0, y0, x1, y1, 9, 9));
  x0 = 1, y0 = 2, x1 = 7, y1 = 8;
  ASSERT_TRUE(clip_line_rect(x0, y0, x1, y1, 9, 9));
  EXPECT_EQ(x0, 1);
  EXPECT_EQ(y0, 2);
  EXPECT_EQ(x1, 7);
  EXPECT_EQ(y1, 8);
  x0 = -10, y0 = 5, x1 = 10, y1 = 5;
  ASSERT_TRUE(clip_line_rect(x0, y0, x1, y1, 4, 9));
  EXPECT_EQ(x0, 0);
  EXPECT_EQ(x1, 4);
}

TEST(Lines, BlendLineIsClippedAndMarked) {
  TestCanvas c(5, 10);
  draw_line_blend(c.view(), 0x00FF00, kBlendNormal, 0.5f, -10, 5, 10, 5);
  for (size_t x = 0; x < 5; ++x) EXPECT_EQ(c.at(x, 5), 0x007F00u | kKeepMarker);
  EXPECT_EQ(c.count(0), 45u);
  TestCanvas a(5, 10, 0x010101);
  draw_line_blend(a.view(), 0x804020, kBlendAdd, 0.5f, 0, 0, 4, 0);
  EXPECT_EQ(a.at(2, 0), 0x412111u | kKeepMarker);
}

TEST(Lines, ClippedLineDrawsBothEnds) {
  TestCanvas c(8, 8);
  draw_line_clipped(c.view(), 0x00ABCD, 1, 1, 6, 3);
  EXPECT_EQ(c.at(1, 1), 0x00ABCDu | kKeepMarker);
  EXPECT_EQ(c.at(6, 3), 0x00ABCDu | kKeepMarker);
  EXPECT_EQ(c.count(0x00ABCD | kKeepMarker), 6u);
  TestCanvas n(8, 8);
  draw_line_clipped(n.view(), 1, kNaN, 1, 6, 3);
  draw_line_clipped(n.view(), 1, 1, 1, 6, kInf);
  EXPECT_EQ(n.count(0), 64u);
}

TEST(Lines, WuPointIsPlottedTwice) {
  TestCanvas c(4, 4);
  draw_line_wu(c.view(), 0x000040, true, 0, 0, 0, 0);
  EXPECT_EQ(c.at(0, 0), 0x000080u | kKeepMarker);
  EXPECT_EQ(c.count(0), 15u);
}

TEST(Lines, WuHorizontalAndFarEndsFinish) {
  TestCanvas c(16, 8);
  draw_line_wu(c.view(), 0xFFFFFF, false, -1e9f, 3.0f, 1e9f, 3.0f);
  for (size_t x = 0; x < 16; ++x) EXPECT_EQ(c.at(x, 3), 0xFFFFFFu | kKeepMarker) << x;
  TestCanvas s(8, 16);
  draw_line_wu(s.view(), 0xFFFFFF, false, 2.0f, -3e9f, 2.0f, 3e9f);  // steep
  for (size_t y = 0; y < 16; ++y) EXPECT_EQ(s.at(2, y), 0xFFFFFFu | kKeepMarker) << y;
}

TEST(Lines, PlotCoverageBlendsAndSetsMarker) {
  TestCanvas c(4, 4, 0x000000);
  LineContext steep{true, 4, 4, 0xFFFFFF, false};
  plot_coverage(c.view(), steep, 3, 1, 0.5f);  // (major, minor) = (y, x)
  EXPECT_EQ(c.at(1, 3), 0x7F7F7Fu | kKeepMarker);
  plot_coverage(c.view(), steep, 1, 1, 0.0f);
  plot_coverage(c.view(), steep, -1, 1, 1.0f);
  EXPECT_EQ(c.count(0), 15u);
}

TEST(MixColour, FixedPointMix) {
  EXPECT_EQ(mix_colour(0x000000, 255, 0, 0, 0.5f), 0x7F0000u);
  EXPECT_EQ(mix_colour(0xFF00FF | kKeepMarker, 0, 0, 0, 0.0f), 0xFF00FFu);
  EXPECT_EQ(mix_colour(0x000000, 300, 255, 0, 1.0f), 0xFFFF00u);
}

namespace {

struct Tri {
  float x0, y0, x1, y1, x2, y2;
};

// Exact orientation of a float-vertex edge against a pixel centre: the
// differences and products below fit the 64-bit long double significand for
// the coordinates these cases use, so the comparison has no rounding.
int edge_sign(float ax, float ay, float bx, float by, long double px, long double py) {
  const long double p = (py - ay) * (static_cast<long double>(bx) - ax);
  const long double q = (px - ax) * (static_cast<long double>(by) - ay);
  return p > q ? 1 : (p < q ? -1 : 0);
}

bool centre_in(const Tri& t, size_t x, size_t y) {
  const long double px = x + 0.5L, py = y + 0.5L;
  const int a = edge_sign(t.x0, t.y0, t.x1, t.y1, px, py);
  const int b = edge_sign(t.x1, t.y1, t.x2, t.y2, px, py);
  const int c = edge_sign(t.x2, t.y2, t.x0, t.y0, px, py);
  return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
}

// Draws every triangle additively with 1 per pixel and checks each pixel got
// one count per triangle holding its centre: nothing missed, nothing extra.
void expect_exact_cover(const std::vector<Tri>& tris, size_t w, size_t h, const char* what) {
  TestCanvas c(w, h);
  for (const Tri& t : tris) fill_triangle_blend(c.view(), 1, kBlendAdd, 1.0f, t.x0, t.y0, t.x1, t.y1, t.x2, t.y2);
  size_t inside = 0, shared = 0;
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w; ++x) {
      uint32_t want = 0;
      for (const Tri& t : tris) want += centre_in(t, x, y);
      inside += want > 0;
      shared += want > 1;
      EXPECT_EQ(c.at(x, y), want) << what << " at " << x << "," << y;
    }
  EXPECT_GT(inside, 400u) << what;
  EXPECT_GT(shared, 4u) << what;  // the cases do put centres on their shared edges
}

}  // namespace

// Pixel centres lying exactly on an edge between two triangles whose corners
// are not on the pixel grid: neither triangle may lose them to rounding.
TEST(TriangleSpans, SharedEdgesThroughCentresMissNoPixel) {
  struct Case {
    const char* what;
    float ax, ay, bx, by;  // the shared edge, through pixel centres
    float px, py, qx, qy;  // the far corners, one either side
    size_t size;
  };
  // Each shared edge's ends are computed so they lie exactly on a line of
  // pixel centres while carrying many fraction bits.
  const float s1 = 2 * 10.3f - 20.5f, s2 = 2 * 29.9f - 20.5f;
  const Case cases[] = {
      {"falling diagonal", 0.3f, 0.3f, 37.7f, 37.7f, 39.1f, 0.2f, 0.1f, 39.3f, 40},
      {"rising diagonal", 39.7f, 40 - 39.7f, 40 - 38.9f, 38.9f, 0.2f, 0.1f, 39.6f, 39.9f, 40},
      {"steep", 10.3f, s1, 29.9f, s2, 0.1f, 39.9f, 39.8f, 0.3f, 40},
      {"vertical", 17.5f, 0.37f, 17.5f, 39.71f, 0.13f, 20.3f, 39.9f, 18.1f, 40},
      {"horizontal", 0.21f, 22.5f, 39.83f, 22.5f, 20.1f, 0.17f, 19.3f, 39.7f, 40},
      {"far from the origin", 200.3f, 200.3f, 237.7f, 237.7f, 239.1f, 200.2f, 200.1f, 239.3f, 240},
  };
  for (const Case& k : cases) {
    const std::vector<Tri> tris = {{k.ax, k.ay, k.bx, k.by, k.px, k.py}, {k.bx, k.by, k.ax, k.ay, k.qx, k.qy}};
    expect_exact_cover(tris, k.size, k.size, k.what);
    // Either winding of either triangle covers the same pixels.
    std::vector<Tri> flipped = tris;
    for (Tri& t : flipped) std::swap(t.x1, t.x2), std::swap(t.y1, t.y2);
    expect_exact_cover(flipped, k.size, k.size, k.what);
  }
}

// A fan of triangles around one off-grid corner, its spokes running through
// pixel centres in eight directions.
TEST(TriangleSpans, FanAroundOneCornerCoversEachCentreOnce) {
  const float cx = 20.5f, cy = 20.5f;
  const float r = 17.3f;
  const float dirs[][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  std::vector<Tri> fan;
  for (size_t i = 0; i < 8; ++i) {
    const float* a = dirs[i];
    const float* b = dirs[(i + 1) % 8];
    fan.push_back({cx, cy, cx + a[0] * r, cy + a[1] * r, cx + b[0] * r, cy + b[1] * r});
  }
  expect_exact_cover(fan, 41, 41, "fan");
  // The same fan with its hub off the pixel grid and every other triangle
  // wound the other way.
  std::vector<Tri> off;
  const float hx = 20.37f, hy = 20.37f;
  for (size_t i = 0; i < 8; ++i) {
    const float* a = dirs[i];
    const float* b = dirs[(i + 1) % 8];
    Tri t{hx, hy, hx + a[0] * r, hy + a[1] * r, hx + b[0] * r, hy + b[1] * r};
    if (i % 2) std::swap(t.x1, t.x2), std::swap(t.y1, t.y2);
    off.push_back(t);
  }
  expect_exact_cover(off, 41, 41, "off-grid fan");
}
