#include "gfx/gradient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "canvas_fixture.h"

using namespace tovu::gfx;

namespace {
BlendSettings plain(bool perceptual = false) {
  BlendSettings s;
  s.perceptual = perceptual;
  return s;
}
uint32_t grey(uint32_t v) { return (v << 16) | (v << 8) | v; }
}  // namespace

TEST(GradRect, VerticalWhiteToBlackPerChannel) {
  TestCanvas cv(2, 4);
  grad_rect(cv.view(), plain(), 0, 0, 2, 4, 0xFFFFFF, 0x000000, true);
  const uint32_t want[4] = {223, 159, 95, 31};
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(cv.at(0, y), grey(want[y])) << y;
    EXPECT_EQ(cv.at(1, y), grey(want[y])) << y;
  }
}

TEST(GradRect, HorizontalAndPerceptual) {
  TestCanvas cv(4, 1);
  grad_rect(cv.view(), plain(), 0, 0, 4, 1, 0x000000, 0xFFFFFF, false);
  EXPECT_EQ(cv.at(0, 0), grey(31));
  EXPECT_EQ(cv.at(3, 0), grey(223));
  // Equal end colours in OKLab give that colour back.
  TestCanvas same(3, 3);
  grad_rect(same.view(), plain(true), 0, 0, 3, 3, 0x3366CC, 0x3366CC, true);
  EXPECT_EQ(same.count(0x3366CC), 9u);
  // The OKLab midpoint of black and white is 0x636363, brighter than 0x7F's
  // linear-light twin would suggest and darker than per-channel 0x7F.
  TestCanvas mid(1, 2);
  grad_rect(mid.view(), plain(true), 0, -0.5f, 1, 2, 0x000000, 0xFFFFFF, true);
  EXPECT_EQ(mid.at(0, 0), 0x636363u);
}

TEST(GradRect, NothingDrawnCases) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float x, y, w, h, opacity;
  } cases[] = {{0, 0, 0, 4, 1}, {0, 0, 4, -1, 1}, {nan, 0, 4, 4, 1}, {0, inf, 4, 4, 1}, {0, 0, 4, 4, 0},
               {0, 0, 4, 4, -2}, {10, 10, 4, 4, 1}, {-10, -10, 4, 4, 1}};
  for (const Case& c : cases) {
    TestCanvas cv(4, 4, 0x111111);
    BlendSettings s = plain();
    s.opacity = c.opacity;
    grad_rect(cv.view(), s, c.x, c.y, c.w, c.h, 0xFFFFFF, 0xFFFFFF, true);
    EXPECT_EQ(cv.count(0x111111), 16u) << c.x << " " << c.w;
  }
}

TEST(GradRect, PartialCoverAndBlend) {
  TestCanvas cv(4, 4, 0x000000);
  BlendSettings s = plain();
  s.opacity = 0.5f;
  grad_rect(cv.view(), s, 1.5f, 1.5f, 1.0f, 1.0f, 0xFFFFFF, 0xFFFFFF, true);
  // floor(1.5) .. ceil(2.5): columns and rows 1 and 2, half white.
  EXPECT_EQ(cv.count(0), 12u);
  EXPECT_EQ(cv.at(1, 1), grey(127));
  EXPECT_EQ(cv.at(2, 2), grey(127));
  s.opacity = 1.0f;
  s.mode = 1;  // add
  TestCanvas add(1, 1, 0x102030);
  grad_rect(add.view(), s, 0, 0, 1, 1, 0xF0F0F0, 0xF0F0F0, true);
  EXPECT_EQ(add.at(0, 0), 0xFFFFFFu);
}

TEST(GradRect, HugeRectangleOnlyVisitsTheCanvas) {
  const auto start = std::chrono::steady_clock::now();
  TestCanvas cv(8, 8);
  grad_rect(cv.view(), plain(true), -3e38f, -3e38f, 3.4e38f, 3.4e38f, 0xFF0000, 0x0000FF, true);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(GradTriangle, EqualColoursAndDegenerate) {
  TestCanvas cv(6, 6);
  grad_triangle(cv.view(), plain(true), {0, 0, 0x336699}, {6, 0, 0x336699}, {0, 6, 0x336699});
  EXPECT_GT(cv.count(0x336699), 10u);
  EXPECT_EQ(cv.count(0x336699) + cv.count(0), 36u);
  TestCanvas flat(6, 6);
  grad_triangle(flat.view(), plain(), {0, 0, 0xFFFFFF}, {3, 3, 0xFFFFFF}, {6, 6, 0xFFFFFF});
  EXPECT_EQ(flat.count(0), 36u);
}

TEST(GradTriangle, PerChannelWeights) {
  // Red at the top left, green at the top right, blue at the bottom left:
  // pixel (0, 0) sits near the red corner.
  TestCanvas cv(8, 8);
  grad_triangle(cv.view(), plain(), {0, 0, 0xFF0000}, {8, 0, 0x00FF00}, {0, 8, 0x0000FF});
  const uint32_t p = cv.at(0, 0);
  EXPECT_GT((p >> 16) & 0xFF, 200u);
  // Weights at the centre of pixel (0, 0): 1/16 toward green and blue each.
  EXPECT_EQ((p >> 8) & 0xFF, 15u);
  EXPECT_EQ(p & 0xFF, 15u);
  EXPECT_EQ(cv.at(7, 7), 0u);  // beyond the hypotenuse
}

TEST(SoftEllipse, CoverageRules) {
  // Hard edge: full opacity inside, nothing outside.
  TestCanvas hard(5, 5);
  fill_ellipse_soft(hard.view(), 2.5f, 2.5f, 2.0f, 2.0f, 0xFFFFFF, 1.0f, 0.0f, 0, false);
  EXPECT_EQ(hard.at(2, 2), 0xFFFFFFu);
  EXPECT_EQ(hard.at(0, 0), 0u);
  // Softness 1 fades linearly from the centre: at the centre pixel d = 0.
  TestCanvas soft(5, 5);
  fill_ellipse_soft(soft.view(), 2.5f, 2.5f, 2.0f, 2.0f, 0xFFFFFF, 1.0f, 1.0f, 0, false);
  EXPECT_EQ(soft.at(2, 2), 0xFFFFFFu);
  // Pixel (3, 2): d = 0.5, coverage 0.5.
  EXPECT_EQ(soft.at(3, 2), grey(127));
  // A radius below 0.5 counts as 0.5: only the centre pixel.
  TestCanvas tiny(3, 3);
  fill_ellipse_soft(tiny.view(), 1.5f, 1.5f, 0.2f, 0.2f, 0xFFFFFF, 1.0f, 0.0f, 0, false);
  EXPECT_EQ(tiny.count(0xFFFFFF), 1u);
  EXPECT_EQ(tiny.at(1, 1), 0xFFFFFFu);
  TestCanvas none(3, 3);
  fill_ellipse_soft(none.view(), NAN, 1.5f, 2, 2, 0xFFFFFF, 1.0f, 0.0f, 0, false);
  fill_ellipse_soft(none.view(), 1.5f, 1.5f, 2, 2, 0xFFFFFF, 0.0f, 0.0f, 0, false);
  EXPECT_EQ(none.count(0), 9u);
}

TEST(DepthBlur, FocusKeepsPixelsAndEmptyDepthBlurs) {
  TestCanvas cv(8, 8);
  for (size_t y = 0; y < 8; ++y)
    for (size_t x = 0; x < 8; ++x) cv.at(x, y) = ((x + y) % 2) ? 0xFFFFFF : 0x000000;
  for (size_t y = 0; y < 8; ++y)
    for (size_t x = 0; x < 8; ++x) cv.z(x, y) = x < 4 ? 30.0f : std::numeric_limits<float>::infinity();
  const std::vector<uint32_t> before = cv.px;
  depth_blur(cv.view(), cv.depth.data(), cv.depth.size(), 30, 60, 1, 0);
  for (size_t y = 0; y < 8; ++y)
    for (size_t x = 0; x < 4; ++x) EXPECT_EQ(cv.at(x, y), before[y * 8 + x]);
  // The right half is fully blurred: a checkerboard averages to mid grey.
  for (size_t y = 0; y < 8; ++y)
    for (size_t x = 4; x < 8; ++x) {
      const uint32_t p = cv.at(x, y);
      EXPECT_EQ((p >> 16) & 0xFF, p & 0xFF);
      EXPECT_NEAR(static_cast<int>(p & 0xFF), 128, 2) << x << "," << y;
    }
}

TEST(DepthBlur, RefusedInputs) {
  TestCanvas small(3, 3, 0x123456);
  depth_blur(small.view(), small.depth.data(), small.depth.size(), 0, 1, 3, 0);
  EXPECT_EQ(small.count(0x123456), 9u);
  TestCanvas cv(8, 8, 0x123456);
  cv.at(0, 0) = 0xFFFFFF;
  depth_blur(cv.view(), cv.depth.data(), cv.depth.size() - 1, 0, 1, 3, 0);
  depth_blur(cv.view(), cv.depth.data(), cv.depth.size(), 0, 1, 0, 0);
  EXPECT_EQ(cv.count(0x123456), 63u);
}

TEST(DepthBlur, HugeRadiusFinishesAndAveragesEverything) {
  TestCanvas cv(16, 16, 0x000000);
  for (size_t x = 0; x < 16; ++x) cv.at(x, 0) = 0xFFFFFF;
  const auto start = std::chrono::steady_clock::now();
  depth_blur(cv.view(), cv.depth.data(), cv.depth.size(), 0, 1, UINT64_MAX, 0.5f);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // With a window far larger than the canvas every pixel reads about the
  // same mix of the edge rows.
  EXPECT_NEAR(static_cast<int>(cv.at(8, 8) & 0xFF), static_cast<int>(cv.at(8, 15) & 0xFF), 2);
}
