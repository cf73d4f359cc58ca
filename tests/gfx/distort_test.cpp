// The screen distortion's worked values: which source pixel each output
// pixel takes (offset tables truncated toward zero, one wrap around the
// canvas, nothing beyond it), the block fill, and the cases that leave the
// canvas alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gfx/distort.h"

using tovu::gfx::PixelWindow;
using tovu::gfx::screen_distort;

namespace {

// Every pixel names its own position, so an output pixel tells its source.
struct Numbered {
  size_t width, height;
  std::vector<uint32_t> px;
  std::vector<uint32_t> work;
  Numbered(size_t w, size_t h) : width(w), height(h), px(w * h) {
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint32_t>(i + 1);
  }
  PixelWindow view() { return PixelWindow{px.data(), px.size(), width, height}; }
  uint32_t at(size_t x, size_t y) const { return px[y * width + x]; }
  uint32_t name(size_t x, size_t y) const { return static_cast<uint32_t>(y * width + x + 1); }
};

}  // namespace

TEST(ScreenDistort, EachPixelTakesItsWorkedSource) {
  Numbered c(300, 300);
  screen_distort(c.view(), c.work, 10.0f, 0.0f, 1);
  const struct {
    size_t x, y, sx, sy;
  } cases[] = {
      {0, 0, 0, 0},       // every table is 0 at the origin at time 0
      {10, 0, 11, 2},     // waveX = trunc(4 sin 0.5) = 1, waveY = trunc(10 sin 0.2 + 6 sin 0.06) = 2
      {0, 50, 9, 53},     // shiftX = trunc(10 sin 0.9 + 6 sin 0.25) = 9, shiftY = trunc(4 sin 2) = 3
      {0, 250, 296, 248}, // shiftX = trunc(-4.08) = -4 wraps to 296; shiftY = trunc(4 sin 10) = -2
  };
  for (const auto& k : cases) EXPECT_EQ(c.at(k.x, k.y), c.name(k.sx, k.sy)) << k.x << "," << k.y;
}

TEST(ScreenDistort, BeyondOneWrapIsNothing) {
  Numbered c(64, 64);
  screen_distort(c.view(), c.work, 1.0e6f, 0.3f, 0);
  size_t zeros = 0;
  for (uint32_t p : c.px) zeros += p == 0;
  EXPECT_GT(zeros, c.px.size() / 2);
}

TEST(ScreenDistort, BlocksTakeTheirCornersSource) {
  Numbered c(30, 22), ref(30, 22);
  screen_distort(c.view(), c.work, 6.0f, 1.5f, 4);
  screen_distort(ref.view(), ref.work, 6.0f, 1.5f, 1);
  for (size_t y = 0; y < 22; ++y)
    for (size_t x = 0; x < 30; ++x)
      EXPECT_EQ(c.at(x, y), ref.at(x - x % 4, y - y % 4)) << x << "," << y;
}

TEST(ScreenDistort, LeavesTheCanvasAloneWhenItShould) {
  const struct {
    size_t w, h;
    float strength;
  } cases[] = {{16, 16, 0.0f}, {16, 16, -3.0f}, {1, 16, 8.0f}, {16, 1, 8.0f}};
  for (const auto& k : cases) {
    Numbered c(k.w, k.h);
    const std::vector<uint32_t> before = c.px;
    screen_distort(c.view(), c.work, k.strength, 0.0f, 1);
    EXPECT_EQ(c.px, before) << k.w << "x" << k.h << " strength " << k.strength;
  }
}
