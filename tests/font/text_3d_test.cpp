// Text as 3-D line segments: glyph outlines placed on a plane, the pen
// advancing by each glyph, and hatch lines across the glyphs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "font/text_3d.h"

namespace tovu::font {
namespace {

namespace fs = std::filesystem;

// The glyph cache is written under the working folder: each test gets one.
class Text3d : public ::testing::Test {
 protected:
  void SetUp() override {
    old = fs::current_path();
    dir = fs::temp_directory_path() / ("tovu_text3d_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    FontLoad r = font_load(std::string(TOVU_TESTDATA_DIR) + "/font/data/tiny.ttf", std::nullopt);
    ASSERT_TRUE(r.font) << r.error;
    table.push(std::move(*r.font));
  }
  void TearDown() override {
    fs::current_path(old);
    fs::remove_all(dir);
  }
  fs::path old, dir;
  FontTable table;
};

// A segment in glyph units: em x including the pen, em y.
struct Flat {
  float x0, y0, x1, y1;
};

void expect_segments(const std::vector<WorldSegment>& got, const std::vector<Flat>& want, const TextPlane& plane,
                     float ascent) {
  auto place = [&](float x, float y) {
    WorldPoint p;
    for (int k = 0; k < 3; ++k)
      p[k] = plane.origin[k] + plane.u[k] * x * plane.size + plane.v[k] * (y - ascent) * plane.size;
    return p;
  };
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const WorldPoint a = place(want[i].x0, want[i].y0), b = place(want[i].x1, want[i].y1);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(got[i].a[k], a[k], 1e-5f) << "segment " << i << " start [" << k << "]";
      EXPECT_NEAR(got[i].b[k], b[k], 1e-5f) << "segment " << i << " end [" << k << "]";
    }
  }
}

TEST_F(Text3d, OutlinesAndHatchOnAPlane) {
  // tiny.ttf: ascent 0.8; 'I' a bar 0.2..0.4 wide and 0.7 high (advance
  // 0.6), 'A' the triangle (0.1, 0) (0.5, 0.7) (0.9, 0) (advance 1).
  TextPlane plane;
  plane.origin = {1, 2, 3};
  plane.u = {0, 0, -1};  // the text runs along -z
  plane.v = {0, 1, 0};
  plane.size = 2;
  struct Case {
    const char* text;
    int32_t hatch;
    std::vector<Flat> want;
  };
  // A flattened contour returns to its start and then names the start once
  // more: the last pair is a zero-length segment.
  const std::vector<Flat> bar = {{0.2f, 0, 0.2f, 0.7f}, {0.2f, 0.7f, 0.4f, 0.7f}, {0.4f, 0.7f, 0.4f, 0},
                                 {0.4f, 0, 0.2f, 0}, {0.2f, 0, 0.2f, 0}};
  const std::vector<Flat> a_after_bar = {{0.7f, 0, 1.1f, 0.7f}, {1.1f, 0.7f, 1.5f, 0}, {1.5f, 0, 0.7f, 0},
                                         {0.7f, 0, 0.7f, 0}};
  auto join = [](std::vector<Flat> a, const std::vector<Flat>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"I", 0, bar},
      {"I", -5, bar},
      {"I", 2, join(bar, {{0.2f, 0.175f, 0.4f, 0.175f}, {0.2f, 0.525f, 0.4f, 0.525f}})},
      {"IA", 0, join(bar, a_after_bar)},
      {"IA", 1, join(join(bar, {{0.2f, 0.35f, 0.4f, 0.35f}}), join(a_after_bar, {{0.9f, 0.35f, 1.3f, 0.35f}}))},
      // No glyph: nothing, but the pen still moves by the empty glyph's
      // advance (0.5).
      {"zI", 0,
       {{0.7f, 0, 0.7f, 0.7f}, {0.7f, 0.7f, 0.9f, 0.7f}, {0.9f, 0.7f, 0.9f, 0}, {0.9f, 0, 0.7f, 0}, {0.7f, 0, 0.7f, 0}}},
      {"", 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " hatch " + std::to_string(c.hatch));
    expect_segments(text_segments_3d(table, 0, plane, c.text, c.hatch), c.want, plane, 0.8f);
  }
}

TEST_F(Text3d, RingsHatchBetweenTheirContours) {
  // 'O' is an outer and an inner ring: a hatch line through the middle
  // crosses four edges and gives two segments, left and right of the hole.
  TextPlane plane;
  const auto segs = text_segments_3d(table, 0, plane, "O", 1);
  const auto outline = text_segments_3d(table, 0, plane, "O", 0);
  ASSERT_EQ(segs.size(), outline.size() + 2);
  const WorldSegment left = segs[segs.size() - 2], right = segs.back();
  EXPECT_NEAR(left.a[1], 0.35f - 0.8f, 1e-4f);
  EXPECT_NEAR(left.a[0], 0.05f, 1e-3f);
  EXPECT_NEAR(left.b[0], 0.2f, 1e-3f);
  EXPECT_NEAR(right.a[0], 0.6f, 1e-3f);
  EXPECT_NEAR(right.b[0], 0.75f, 1e-3f);
}

TEST_F(Text3d, HostileHatchCountsAreCapped) {
  TextPlane plane;
  const auto segs = text_segments_3d(table, 0, plane, "I", INT32_MAX);
  EXPECT_EQ(segs.size(), 5u + 65536u);
}

}  // namespace
}  // namespace tovu::font
