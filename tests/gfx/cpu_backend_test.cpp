// The processor backend: its identity, gravity, point projection and flat
// triangle rasteriser.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <stdexcept>

#include "gfx/cpu_backend.h"

using namespace tovu::gfx;

TEST(CpuBackend, RasterTrianglesKeepsTheNearest) {
  const float tris[18] = {0, 0, 1, 8, 0, 1, 0, 8, 1,   // far (z 1)
                          0, 0, 2, 8, 0, 2, 0, 8, 2};  // near (z 2), later
  const uint32_t colours[2] = {0x112233, 0x000000};
  std::vector<uint32_t> px(16 * 16, 7);
  RasterJob job{tris, 18, colours, 2, 8, 8, 0, 0};
  raster_triangles(job, px);
  EXPECT_EQ(px[1 * 8 + 1], 0xFF000000u);  // black is distinct from uncovered
  EXPECT_EQ(px[7 * 8 + 7], 0u);           // uncovered
  EXPECT_EQ(px[64], 7u);                  // beyond width x height: untouched
  std::vector<uint32_t> shortbuf(63, 7);
  raster_triangles(job, shortbuf);
  EXPECT_EQ(shortbuf[0], 7u);
  // Depth 0 or less never draws; the origin moves the corners.
  const float behind[9] = {0, 0, 0, 8, 0, 0, 0, 8, 0};
  RasterJob none{behind, 9, colours, 1, 8, 8, 0, 0};
  raster_triangles(none, px);
  EXPECT_EQ(px[9], 0u);
  RasterJob moved{tris, 9, colours, 1, 8, 8, -2, -2};
  raster_triangles(moved, px);
  EXPECT_EQ(px[0], 0u);
  EXPECT_EQ(px[3 * 8 + 3], 0xFF112233u);
}

TEST(CpuBackend, IdentityAndOneBackend) {
  const GpuBackend& a = gpu_backend();
  EXPECT_EQ(&a, &gpu_backend());
  EXPECT_EQ(gpu_name(), "CPU");
  EXPECT_FALSE(gpu_active());
  EXPECT_EQ(gpu_second_flag(), 0u);
}

TEST(CpuBackend, GravityAccelerations) {
  const GpuBackend& b = gpu_backend();
  std::vector<float> out(6, 9.0f);
  b.gravity_accelerations({}, {}, 1.0f, 0.0f, out);
  EXPECT_EQ(out, std::vector<float>(6, 9.0f));  // no masses: untouched
  const std::vector<float> one{1, 2, 3};
  const std::vector<float> m1{5};
  b.gravity_accelerations(one, m1, 1.0f, 0.0f, out);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_EQ(out[2], 0.0f);
  EXPECT_EQ(out[3], 9.0f);  // only the first 3n floats are written
  // Two unit masses one apart pull each other with magnitude g.
  const std::vector<float> two{0, 0, 0, 1, 0, 0};
  const std::vector<float> m2{1, 1};
  b.gravity_accelerations(two, m2, 2.5f, 0.0f, out);
  EXPECT_FLOAT_EQ(out[0], 2.5f);
  EXPECT_FLOAT_EQ(out[3], -2.5f);
  EXPECT_EQ(out[1], 0.0f);
  // Softening weakens the pull; coincident bodies without it do not give finite numbers.
  b.gravity_accelerations(two, m2, 1.0f, 1.0f, out);
  EXPECT_FLOAT_EQ(out[0], 1.0f / (2.0f * std::sqrt(2.0f)));
  const std::vector<float> same{1, 1, 1, 1, 1, 1};
  b.gravity_accelerations(same, m2, 1.0f, 0.0f, out);
  EXPECT_FALSE(std::isfinite(out[0]));
  // Short buffers are refused rather than overrun.
  std::vector<float> short_out(5, 4.0f);
  b.gravity_accelerations(two, m2, 1.0f, 0.0f, short_out);
  EXPECT_EQ(short_out, std::vector<float>(5, 4.0f));
}

TEST(CpuBackend, GravityDoesNotDependOnWorkers) {
  // Many bodies: the pool splits the items, each body's sum keeps its order.
  std::vector<float> pos, mass;
  for (int i = 0; i < 300; ++i) {
    pos.insert(pos.end(), {std::sin(i * 1.3f) * 7, std::cos(i * 0.7f) * 5, i * 0.01f});
    mass.push_back(1.0f + (i % 7));
  }
  std::vector<float> out(pos.size()), again(pos.size());
  gpu_backend().gravity_accelerations(pos, mass, 0.5f, 0.1f, out);
  gpu_backend().gravity_accelerations(pos, mass, 0.5f, 0.1f, again);
  EXPECT_EQ(out, again);
  // Body 17 recomputed alone in the same order.
  float ax = 0;
  for (size_t j = 0; j < mass.size(); ++j) {
    if (j == 17) continue;
    const float dx = pos[3 * j] - pos[51], dy = pos[3 * j + 1] - pos[52], dz = pos[3 * j + 2] - pos[53];
    const float r2 = dz * dz + (dy * dy + dx * dx) + 0.01f;
    const float inv = 1.0f / std::sqrt(r2);
    ax += dx * ((0.5f * mass[j]) * (inv * inv * inv));
  }
  EXPECT_EQ(out[51], ax);
}

TEST(CpuBackend, ProjectPoints) {
  GpuCamera cam;
  cam.scale = 100;
  cam.depth_offset = 5;
  cam.centre_x = 320;
  cam.centre_y = 240;
  const std::vector<float> pts{1, 2, 0, 0, 0, -5, 9, 9};  // the trailing pair is not a point
  std::vector<float> out(6, 0.0f);
  gpu_backend().project_points(pts, cam, out);
  EXPECT_FLOAT_EQ(out[0], 340.0f);
  EXPECT_FLOAT_EQ(out[1], 280.0f);
  EXPECT_EQ(out[2], 0.0f);
  // w = 0: plain division, no clipping; the depth is reported without the offset.
  EXPECT_EQ(out[5], -5.0f);
  EXPECT_TRUE(std::isnan(out[0 + 3]));  // 0 / 0
  // A turned camera: a quarter turn about the vertical axis puts +x ahead.
  cam.cos_yaw = 0;
  cam.sin_yaw = 1;
  const std::vector<float> ahead{2, 0, 0};
  std::vector<float> o(3);
  gpu_backend().project_points(ahead, cam, o);
  EXPECT_FLOAT_EQ(o[2], 2.0f);
  EXPECT_FLOAT_EQ(o[0], 320.0f);
}

// The process-wide batch of program-side triangles drawn into a rectangle.
class RasterBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    collector_clear();
    px.assign(40 * 8, 0x123456u);
  }
  void TearDown() override { collector_clear(); }
  size_t draw(int64_t x, int64_t y, int64_t w, int64_t h) {
    return collector_draw(PixelWindow{px.data(), px.size(), 40, 8}, x, y, w, h, INT64_MIN, INT64_MIN, INT64_MAX,
                          INT64_MAX);
  }
  uint32_t at(size_t x, size_t y) const { return px[y * 40 + x]; }
  // A rectangle over the whole canvas as one fan of four points.
  static void cover(uint32_t colour, float depth) {
    collector_add_fan({-1, -1, 41, -1, 41, 9, -1, 9}, {depth, depth, depth, depth}, colour);
  }
  std::vector<uint32_t> px;
};

TEST_F(RasterBatch, EmptyBatchOrRectangleDrawsNothing) {
  EXPECT_EQ(draw(0, 0, 40, 8), 0u);
  cover(0xFF0000, 1);
  EXPECT_EQ(draw(5, 0, 0, 8), 0u);
  EXPECT_EQ(draw(40, 0, 10, 8), 0u);
  EXPECT_EQ(draw(0, 0, 40, 8), 2u);
  for (uint32_t p : px) ASSERT_EQ(p, 0xFF0000u);
}

TEST_F(RasterBatch, FansRectanglesAndDepth) {
  // A quadrilateral adds the triangles (0, 1, 2) and (0, 2, 3).
  cover(0x00FF00, 1);
  EXPECT_EQ(draw(-10, 0, 30, 8), 2u);
  for (size_t y = 0; y < 8; ++y) {
    EXPECT_EQ(at(0, y), 0x00FF00u);
    EXPECT_EQ(at(19, y), 0x00FF00u);
    EXPECT_EQ(at(20, y), 0x123456u) << "only columns 0 to 19";
  }
  // Fewer depths than points, or fewer than three points, add nothing.
  collector_add_fan({0, 0, 10, 0, 10, 10}, {5, 5}, 0xFFFFFF);
  collector_add_fan({0, 0, 10, 0}, {5, 5}, 0xFFFFFF);
  EXPECT_EQ(draw(0, 0, 40, 8), 2u);
  // Nearer (larger depth) wins; at equal depth the later triangle wins; a
  // triangle at depth 0 or below never shows. Black counts as drawn.
  collector_clear();
  cover(0x0000FF, 2);
  cover(0xFF0000, 1);
  cover(0x000000, 2);
  cover(0xFFFFFF, 0);
  EXPECT_EQ(draw(0, 0, 40, 8), 8u);
  EXPECT_EQ(at(3, 3), 0x000000u);
  // The batch is kept: drawing again draws the same triangles.
  px.assign(px.size(), 0x123456u);
  EXPECT_EQ(draw(0, 0, 5, 5), 8u);
  EXPECT_EQ(at(4, 4), 0x000000u);
  EXPECT_EQ(at(5, 5), 0x123456u);
}

// Any call that fails under the collector's lock (here a draw whose
// rectangle is too large for any buffer; an append that runs out of memory
// part-way leaves a half-written batch) leaves the collector unusable: from
// then on nothing is drawn, cleared or added. Run in a child, since the
// collector is the process's own.
TEST_F(RasterBatch, AFailedHolderLeavesTheBatchUnusable) {
  EXPECT_EXIT(
      {
        cover(0xFF0000, 1);
        const int64_t huge = int64_t{1} << 31;
        bool threw = false;
        try {
          collector_draw(PixelWindow{px.data(), px.size(), static_cast<size_t>(huge), static_cast<size_t>(huge)}, 0,
                         0, huge, huge, INT64_MIN, INT64_MIN, INT64_MAX, INT64_MAX);
        } catch (const std::exception&) {
          threw = true;
        }
        int status = threw ? 0 : 1;
        if (draw(0, 0, 40, 8) != 0u) status |= 2;
        collector_clear();
        cover(0x00FF00, 1);
        if (draw(0, 0, 40, 8) != 0u) status |= 4;
        for (uint32_t p : px)
          if (p != 0x123456u) status |= 8;
        _exit(status);  // the child leaves without the parent's thread pool
      },
      ::testing::ExitedWithCode(0), "");
}
