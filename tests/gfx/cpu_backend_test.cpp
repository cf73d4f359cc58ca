// The processor backend's flat triangle rasteriser.
#include <gtest/gtest.h>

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
