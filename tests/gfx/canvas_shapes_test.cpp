/*
 * Draws discs, outlines, polygons and sparkles on small in-memory canvases and compares the pixels
 * that come out. Small shapes are checked as text pictures or single pixels, and polygon clipping
 * also on the point list before it is filled. Extreme coordinates, radii and counts run against a
 * clock, so a routine whose work grows with the size of the shape rather than the canvas can fail
 * on time alone.
 */
#include "gfx/canvas_shapes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "canvas_fixture.h"

using namespace tovu::gfx;

namespace {
// The canvas as rows of '#' (the colour) and '.' (anything else).
std::string picture(TestCanvas& c, uint32_t colour) {
  std::string s;
  for (size_t y = 0; y < c.h; ++y) {
    for (size_t x = 0; x < c.w; ++x) s += c.at(x, y) == colour ? '#' : '.';
    s += '\n';
  }
  return s;
}
}  // namespace

TEST(CanvasShapes, DiscShapes) {
  struct Case {
    int32_t r;
    const char* pic;
  } cases[] = {
      {0, ".....\n.....\n.....\n.....\n.....\n"},
      {1, ".....\n..#..\n.###.\n..#..\n.....\n"},
      {2, "..#..\n.###.\n#####\n.###.\n..#..\n"},
  };
  // The pictures follow dx*dx + dy*dy <= r*r: for r = 2 the row at dy = 1 reaches dx = 1, since 1
  // + 1 is within 4 but 4 + 1 is not. Radius 0 is the exception and draws nothing, not even its
  // centre.
  for (const Case& c : cases) {
    TestCanvas cv(5, 5);
    draw_disc(cv.view(), 2, 2, c.r, 0xABCDEF, 0);
    EXPECT_EQ(picture(cv, 0xABCDEF), c.pic) << c.r;
  }
}

TEST(CanvasShapes, CircleOutline) {
  TestCanvas cv(7, 7);
  draw_circle_outline(cv.view(), 3, 3, 3, 0xFF, 0);
  EXPECT_EQ(picture(cv, 0xFF),
            "..###..\n"
            ".#...#.\n"
            "#.....#\n"
            "#.....#\n"
            "#.....#\n"
            ".#...#.\n"
            "..###..\n");
  TestCanvas none(7, 7);
  draw_circle_outline(none.view(), 3, 3, 0, 0xFF, 0);
  EXPECT_EQ(none.count(0xFF), 0u);
}

TEST(CanvasShapes, AddModesSaturate) {
  TestCanvas cv(3, 3, 0x80F010);
  // Mode 1 adds channel by channel and stops at FF: in hex, 80 + 90 and F0 + 20 both pass it,
  // while 10 + 20 gives 30.
  draw_disc(cv.view(), 1, 1, 1, 0x902020, 1);
  EXPECT_EQ(cv.at(1, 1), 0xFFFF30u);
  EXPECT_EQ(cv.at(0, 0), 0x80F010u);
  TestCanvas c2(7, 7, 0x010101);
  draw_circle_outline(c2.view(), 3, 3, 3, 0x010101, 7);
  // (cx + 0, cy - r) and (cx - 0, cy - r) are both plotted: added twice.
  EXPECT_EQ(c2.at(3, 0), 0x030303u);
}

TEST(CanvasShapes, HugeAndOffCanvasShapesFinishQuickly) {
  const auto start = std::chrono::steady_clock::now();
  TestCanvas cv(16, 16);
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
  draw_disc(cv.view(), 8, 8, kMax, 0xFF, 0);
  EXPECT_EQ(cv.count(0xFF), 256u);
  TestCanvas far(16, 16);
  // The centre is 2^31 columns left of the canvas and the radius is one less, so the disc just
  // misses it.
  draw_disc(far.view(), kMin, kMax, kMax, 0xFF, 0);
  draw_disc(far.view(), kMax, 8, 100000000, 0xFF, 1);
  draw_circle_outline(far.view(), kMin, kMin, kMax, 0xFF, 0);
  EXPECT_EQ(far.count(0), 256u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(CanvasShapes, PolygonClosingAndClipping) {
  std::vector<PointF> tri = {{0, 0}, {10, 0}, {0, 10}};
  // The fourth point repeats the first, because fill_contours draws nothing for an open contour.
  EXPECT_EQ(polygon_for_fill(tri, std::nullopt).size(), 4u);
  std::vector<PointF> closed = {{0, 0}, {10, 0}, {0, 10}, {0, 0}};
  EXPECT_EQ(polygon_for_fill(closed, std::nullopt).size(), 4u);  // not closed twice
  EXPECT_TRUE(polygon_for_fill({{0, 0}, {1, 1}}, std::nullopt).empty());
  // Wholly outside the clip: nothing; wholly inside: unchanged.
  EXPECT_TRUE(polygon_for_fill(tri, ClipRect{20, 20, 30, 30}).empty());
  EXPECT_EQ(polygon_for_fill(tri, ClipRect{0, 0, 10, 10}).size(), 4u);
  // A square crossing the clip's right edge is cut along it.
  Contour cut = polygon_for_fill({{2, 2}, {8, 2}, {8, 6}, {2, 6}}, ClipRect{0, 0, 5, 10});
  ASSERT_FALSE(cut.empty());
  float maxx = 0;
  for (PointF p : cut) maxx = std::max(maxx, p.x);
  EXPECT_FLOAT_EQ(maxx, 5.0f);
  EXPECT_EQ(cut.front().x, cut.back().x);
  EXPECT_EQ(cut.front().y, cut.back().y);

  TestCanvas cv(10, 10);
  draw_polygon(cv.view(), 0xFFFFFF, false, {{2, 2}, {8, 2}, {8, 6}, {2, 6}}, ClipRect{0, 0, 5, 10});
  // Masked to compare the colour alone, as a fill may also set kKeepMarker on the pixels it draws.
  EXPECT_EQ(cv.at(3, 3) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(cv.at(6, 3), 0u);  // right of the clip edge
  EXPECT_EQ(cv.at(3, 7), 0u);
}

TEST(CanvasShapes, SparklesDrawNearTheirSpot) {
  TestCanvas none(20, 20);
  draw_sparkles(none.view(), 0xFFFFFF, false, 0, 0, 20, 20, 0, 0);
  EXPECT_EQ(none.count(0), 400u);
  TestCanvas cv(40, 40);
  draw_sparkles(cv.view(), 0xFFFFFF, false, 10, 10, 20, 20, 5, 0);
  EXPECT_LT(cv.count(0), 1600u);
  // Glints are grey (scaled white) and never leave the rectangle by more
  // than their ray length.
  for (size_t y = 0; y < 40; ++y)
    for (size_t x = 0; x < 40; ++x) {
      const uint32_t p = cv.at(x, y) & 0xFFFFFF;
      if (!p) continue;
      EXPECT_EQ((p >> 16) & 0xFF, p & 0xFF);
      // The rectangle spans 10 to 30, so the bounds 2 and 38 allow rays of eight pixels beyond it.
      EXPECT_TRUE(x >= 2 && x < 39 && y >= 2 && y < 39) << x << "," << y;
    }
  const auto start = std::chrono::steady_clock::now();
  draw_sparkles(cv.view(), 0xFFFFFF, true, 1e30f, 1e30f, 1, 1, std::numeric_limits<int32_t>::max(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}
