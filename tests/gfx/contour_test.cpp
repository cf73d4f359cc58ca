#include "gfx/contour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "canvas_fixture.h"

using namespace tovu::gfx;

namespace {
Contour square(float x0, float y0, float x1, float y1, bool clockwise = true, bool closed = true) {
  Contour c = clockwise ? Contour{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}} : Contour{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
  if (closed) c.push_back(c.front());
  return c;
}
}  // namespace

TEST(FillContours, OpenSquareDrawsNothingClosedSquareFills) {
  TestCanvas open(8, 8), closed(8, 8);
  fill_contours(open.view(), 0xFFFFFF, false, {square(1, 1, 5, 5, true, false)});
  EXPECT_EQ(open.count(0), 64u);
  fill_contours(closed.view(), 0xFFFFFF, false, {square(1, 1, 5, 5)});
  EXPECT_EQ(closed.count(0xFFFFFF | kKeepMarker), 16u);
  EXPECT_EQ(closed.at(0, 0), 0u);
  EXPECT_EQ(closed.at(5, 5), 0u);
  TestCanvas seg(8, 8);
  fill_segment_shape(seg.view(), 0x00FF00, false, {square(1, 1, 5, 5)});
  EXPECT_EQ(seg.count(0x00FF00 | kKeepMarker), 16u);
}

TEST(FillContours, PartialColumnCoverage) {
  // A parallelogram row: left edge from (2.5, 0) to (4, 1); right edge at x = 7.
  TestCanvas c(8, 1);
  fill_contours(c.view(), 0xFFFFFF, false, {{{2.5f, 0}, {7, 0}, {7, 1}, {4, 1}, {2.5f, 0}}});
  // Column 2 is covered only by the upper sub-rows; column 3 partly; 4-6 fully.
  float cov2 = 0, cov3 = 0;
  for (int s = 0; s < 4; ++s) {
    const float x = 2.5f + 1.5f * ((s + 0.5f) * 0.25f);
    cov2 += std::max(0.0f, std::min(3.0f - x, 1.0f)) * 0.25f;
    cov3 += std::max(0.0f, std::min(4.0f - std::max(x, 3.0f), 1.0f)) * 0.25f;
  }
  EXPECT_EQ(c.at(2, 0) & 0xFF, static_cast<uint32_t>(cov2 * 255.0f));
  EXPECT_EQ(c.at(3, 0) & 0xFF, static_cast<uint32_t>(cov3 * 255.0f));
  EXPECT_EQ(c.at(5, 0), 0xFFFFFFu | kKeepMarker);
  EXPECT_EQ(c.at(7, 0), 0u);
}

TEST(FillContours, SpanCoverageOfOneEdge) {
  // Edge from (2.5, 0) to (4.0, 1) on the left, vertical right edge: in the
  // first sub-row column 2 gets (3 - 2.5...) and so on; check against the
  // sum of the exact horizontal fractions.
  TestCanvas c(6, 1);
  fill_contours(c.view(), 0x0000FF, false, {{{2.5f, 0}, {2.5f, 1}, {6, 1}, {6, 0}, {2.5f, 0}}});
  EXPECT_EQ(c.at(2, 0), 0x00007Fu | kKeepMarker);  // half the column
  EXPECT_EQ(c.at(3, 0), 0x0000FFu | kKeepMarker);
}

TEST(FillContours, NonZeroRule) {
  TestCanvas same(10, 10), opposite(10, 10);
  fill_contours(same.view(), 0xFFFFFF, false, {square(1, 1, 6, 6), square(4, 4, 9, 9)});
  EXPECT_EQ(same.at(5, 5), 0xFFFFFFu | kKeepMarker);  // clamped to 1, filled once
  fill_contours(opposite.view(), 0xFFFFFF, false, {square(1, 1, 6, 6), square(4, 4, 9, 9, false)});
  EXPECT_EQ(opposite.at(5, 5), 0u);
  EXPECT_EQ(opposite.at(2, 2), 0xFFFFFFu | kKeepMarker);
  TestCanvas seg(10, 10);
  fill_segment_shape(seg.view(), 0xFFFFFF, false, {square(1, 1, 6, 6), square(4, 4, 9, 9, false)});
  EXPECT_EQ(seg.at(5, 5), 0u);
  EXPECT_EQ(seg.at(7, 7), 0xFFFFFFu | kKeepMarker);
}

TEST(FillContours, HorizontalPairWidensBoxAndNonFiniteIsDropped) {
  // The triangle's own box ends at x = 4, but a horizontal pair reaches x = 8;
  // the fill is unchanged (nothing crosses there) and nothing breaks.
  TestCanvas a(10, 4), b(10, 4);
  Contour tri{{0, 0}, {4, 4}, {0, 4}, {0, 0}};
  fill_contours(a.view(), 0xFF, false, {tri});
  fill_contours(b.view(), 0xFF, false, {tri, {{0, 2}, {8, 2}}});
  EXPECT_EQ(a.px, b.px);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  TestCanvas n(10, 4);
  fill_contours(n.view(), 0xFF, false, {{{0, 0}, {4, 4}, {0, 4}, {0, 0}, {nan, 1}}});
  EXPECT_EQ(n.px, a.px);
  TestCanvas e(0, 0);
  fill_contours(e.view(), 0xFF, false, {tri});
}

TEST(FillContours, AdditiveSaturates) {
  TestCanvas c(4, 4, 0xFFFFFF);
  fill_contours(c.view(), 0x808080, true, {square(0, 0, 4, 4)});
  EXPECT_EQ(c.at(1, 1), 0xFFFFFFu | kKeepMarker);
  TestCanvas s(4, 4, 0x101010);
  fill_segment_shape(s.view(), 0x808080, true, {square(0, 0, 4, 4)});
  EXPECT_EQ(s.at(1, 1), 0x909090u | kKeepMarker);
}

TEST(FillContours, ManyCrossingsUseTheStableSort) {
  // 30 thin vertical bars in one contour list: more than 20 crossings per row.
  std::vector<Contour> bars;
  for (int i = 0; i < 30; ++i) bars.push_back(square(2.0f * i, 0, 2.0f * i + 1, 2));
  TestCanvas c(60, 2);
  fill_contours(c.view(), 0xFF, false, bars);
  for (int x = 0; x < 60; ++x) EXPECT_EQ(c.at(x, 1), x % 2 == 0 ? (0xFFu | kKeepMarker) : 0u) << x;
}

TEST(DrawArc, ZeroSegmentsDrawOneChordAndBadInputNothing) {
  TestCanvas c(16, 16);
  draw_arc(c.view(), 0xFF, false, false, 8.5f, 8.5f, 5, 0, 3.14159265f, 0);
  // One chord from (13.5, 8.5) to (3.5, 8.5).
  for (int x = 3; x <= 13; ++x) EXPECT_EQ(c.at(x, 8), 0xFFu | kKeepMarker) << x;
  EXPECT_EQ(c.count(0xFF | kKeepMarker), 11u);
  TestCanvas n(16, 16);
  draw_arc(n.view(), 0xFF, false, false, 8, 8, 0, 0, 1, 8);
  draw_arc(n.view(), 0xFF, true, false, 8, 8, -3, 0, 1, 8);
  draw_arc(n.view(), 0xFF, false, false, 8, 8, 4, 0, std::numeric_limits<float>::infinity(), 8);
  EXPECT_EQ(n.count(0), 256u);
}

TEST(DrawArc, PieceRoutineFollowsTheFlags) {
  // A half-turn chord at y = 8.25 over 0x101010 in colour 0x202020; the
  // anti-aliased line gives row 8 three quarters of its colour.
  struct Case {
    bool anti_alias, additive;
    uint32_t want;
  } cases[] = {{false, false, 0x202020}, {false, true, 0x303030}, {true, true, 0x282828}, {true, false, 0x1C1C1C}};
  for (const auto& t : cases) {
    TestCanvas c(16, 16, 0x101010);
    draw_arc(c.view(), 0x202020, t.anti_alias, t.additive, 8.0f, 8.25f, 5, 0, 3.14159265f, 1);
    EXPECT_EQ(c.at(8, 8), t.want | kKeepMarker) << t.anti_alias << t.additive;
    EXPECT_EQ(c.at(8, 2), 0x101010u);
  }
}

TEST(DrawArc, BuiltInSegmentCounts) {
  EXPECT_EQ(arc_default_segments(10, 0, 6.2831853f), 63u);
  EXPECT_EQ(arc_default_segments(1, 0, 1), 8u);
  EXPECT_EQ(arc_default_segments(1000, 0, 6.2831853f), 1024u);
  // 24 x 0.33333334 is 8.00000024: a whole 8 in f32, just above it in f64.
  EXPECT_EQ(arc_default_segments(24, 0, 0.33333334f), 8u);
  EXPECT_EQ(arc_default_segments(std::nanf(""), 0, 1), 8u);
  EXPECT_EQ(circle_segments(3), 24u);
  EXPECT_EQ(circle_segments(-5), 24u);
  EXPECT_EQ(circle_segments(10), 40u);
  EXPECT_EQ(circle_segments(1000), 512u);
}
