// Anti-aliased lines whose whole run lies before the canvas end at once,
// however far away their ends are.
#include <gtest/gtest.h>

#include <chrono>

#include "canvas_fixture.h"
#include "gfx/span.h"

TEST(LineFar, RunBeforeTheCanvasEndsAtOnce) {
  TestCanvas c(16, 16);
  const auto start = std::chrono::steady_clock::now();
  tovu::gfx::draw_line_wu(c.view(), 0xFFFFFF, false, -2e30f, 5, 0, 5);
  tovu::gfx::draw_line_wu(c.view(), 0xFFFFFF, false, 5, -2e30f, 5, -3);
  tovu::gfx::draw_line_wu(c.view(), 0xFFFFFF, true, -1e9f, -1e9f, -5, -6);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(c.at(0, 5) & 0xFFFFFF, 0xFFFFFFu);  // the end point on the canvas is still drawn
  EXPECT_EQ(c.count(0), 16u * 16u - 1u);
}
