/*
 * Paints procedural textures onto tiny canvases and checks single pixels or counts of one colour.
 * Expected colours are either literals or come from the same noise, hash and palette helpers the
 * library exposes, so those cases check coordinates and parameters rather than the palettes
 * themselves. Rectangles that overhang or miss the canvas, extreme counts and empty inputs are
 * covered beside the normal drawings. Each test builds its own canvases, so the tests do not
 * depend on their order.
 */
#include "gfx/textures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "canvas_fixture.h"
#include "gfx/noise.h"

using namespace tovu::gfx;

TEST(Textures, CheckerboardQuadrants) {
  TestCanvas cv(4, 4);
  tex_checkerboard(cv.view(), {0, 0, 4, 4}, 2, 0xAAAAAA, 0x555555);
  const char* want[4] = {"AA55", "AA55", "55AA", "55AA"};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(cv.at(x, y), want[y][x] == 'A' ? 0xAAAAAAu : 0x555555u) << x << "," << y;
  TestCanvas one(4, 4);
  // A tile size of 0 must not divide by zero; the first colour fills the whole rectangle.
  tex_checkerboard(one.view(), {0, 0, 4, 4}, 0, 0x1, 0x2);
  EXPECT_EQ(one.count(1), 16u);
}

TEST(Textures, RectangleOnAndOffTheCanvas) {
  // w = 0 means a one-pixel column (callers raise it); x beyond the canvas
  // writes nothing; a partial rectangle is cut at the canvas edge.
  TestCanvas cv(4, 4);
  tex_checkerboard(cv.view(), {1, 0, 1, 4}, 8, 0x7, 0x7);
  EXPECT_EQ(cv.count(7), 4u);
  TestCanvas off(4, 4);
  tex_checkerboard(off.view(), {4, 0, 10, 10}, 8, 0x7, 0x7);
  // UINT64_MAX + 10 wraps round to 9, so an end computed by plain addition would seem to lie close
  // to the canvas.
  tex_checkerboard(off.view(), {0, UINT64_MAX, 10, 10}, 8, 0x7, 0x7);
  EXPECT_EQ(off.count(0), 16u);
  TestCanvas part(4, 4);
  tex_checkerboard(part.view(), {2, 2, 100, 100}, 1, 0x9, 0x9);
  EXPECT_EQ(part.count(9), 4u);
}

TEST(Textures, HostileSizesFinishQuickly) {
  const auto start = std::chrono::steady_clock::now();
  TestCanvas cv(16, 16);
  tex_noise(cv.view(), {0, 0, UINT64_MAX, UINT64_MAX}, 4, 0xFFFFFFFFu, 1, "fire");
  tex_voronoi(cv.view(), {0, 0, UINT64_MAX, UINT64_MAX}, 0xFFFFFFFFu, 1, "ocean");
  // No pixel escapes here, so without a cap on the iterations 256 pixels would need about 1.1e12
  // steps.
  tex_mandelbrot(cv.view(), {0, 0, 16, 16}, 1e9, -0.5, 0, 0xFFFFFFFFu, "neon");  // all inside
  tex_julia(cv.view(), {0, 0, 16, 16}, 0, 0, 0xFFFFFFFFu, "neon");
  tex_checkerboard(cv.view(), {0, 0, uint64_t{1} << 32, uint64_t{1} << 32}, 5, 1, 2);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(voronoi_sites(0xFFFFFFFFu, 3).size(), kMaxVoronoiSites);
}

TEST(Textures, NoiseUsesThePaletteOfFbm) {
  TestCanvas cv(8, 8);
  tex_noise(cv.view(), {0, 0, 8, 8}, 4, 3, 7, "ocean");
  // Pixel (3, 5) at scale 4 on a rectangle 8 wide samples the noise at (1.5, 2.5), from the
  // pixel's corner and not its centre.
  const float n = fbm_noise(3.0f * 4.0f / 8.0f, 5.0f * 4.0f / 8.0f, 3, 7);
  EXPECT_EQ(cv.at(3, 5), palette_pixel(palette_colour("ocean", n)));
}

TEST(Textures, MandelbrotZeroIterationsAndInside) {
  TestCanvas cv(4, 4);
  tex_mandelbrot(cv.view(), {0, 0, 4, 4}, 1, -0.5, 0, 0, "psychedelic");
  const uint32_t zero = palette_pixel(palette_colour("psychedelic", 0.0f));
  EXPECT_EQ(cv.count(zero), 16u);
  TestCanvas in(4, 4);
  // Points that never escape take the palette's start, the same colour as zero iterations; the
  // Julia painter gives them the palette's end instead.
  tex_mandelbrot(in.view(), {0, 0, 4, 4}, 1000, -0.1, 0, 64, "psychedelic");  // deep inside the main bulb
  EXPECT_EQ(in.count(zero), 16u);
}

TEST(Textures, JuliaNeverEscapingIsOne) {
  TestCanvas cv(2, 2);
  tex_julia(cv.view(), {0, 0, 2, 2}, 0, 0, 16, "neon");
  // z = ((u - 0.5) * 3.5, ...) at u = v = 0.5 is 0: it stays 0 forever.
  EXPECT_EQ(cv.at(1, 1), palette_pixel(palette_colour("neon", 1.0f)));
  // The corner (-1.75, -1.75) escapes at once: t = 0.
  EXPECT_EQ(cv.at(0, 0), palette_pixel(palette_colour("neon", 0.0f)));
}

TEST(Textures, HalftoneLeavesGapsAndGradientEnds) {
  TestCanvas cv(20, 20, 0x123456);
  tex_halftone(cv.view(), {0, 0, 20, 20}, 0.25f, 0, "rainbow");
  EXPECT_GT(cv.count(0x123456), 0u);
  EXPECT_LT(cv.count(0x123456), 400u);
  EXPECT_EQ(cv.at(0, 0), 0x123456u);  // a cell corner lies between dots
  TestCanvas g(2, 2);
  const float black[3] = {0, 0, 0}, white[3] = {255, 255, 255};
  tex_gradient(g.view(), {0, 0, 2, 2}, 0, black, white);
  // u = 0 and 0.5 along x: t = (-0.5 + 0.707) / 1.414 and 0.707 / 1.414.
  EXPECT_EQ(g.at(0, 0) & 0xFF, static_cast<uint32_t>((0.707f - 0.5f) / 1.414f * 255.0f));
  // Here t is 0.5, and 127.5 is cut to 127. The ends are black and white, so checking the lowest
  // channel is enough.
  EXPECT_EQ(g.at(1, 0) & 0xFF, static_cast<uint32_t>(0.707f / 1.414f * 255.0f));
}

TEST(Textures, VoronoiNearestSite) {
  std::vector<Site> sites = {{0.5f, 0.5f}, {0.1f, 0.1f}, {0.1f, 0.1f}};
  Nearest n = nearest_site(sites, 0.0f, 0.0f, 10);
  // The last argument is a base added to the position in the list: 10 + 1 = 11. With no sites the
  // base itself comes back.
  EXPECT_EQ(n.index, 11u);  // the first of two equal sites
  EXPECT_FLOAT_EQ(n.distance2, 0.02f);
  Nearest none = nearest_site({}, 0.3f, 0.3f, 5);
  EXPECT_EQ(none.index, 5u);
  EXPECT_EQ(none.distance2, std::numeric_limits<float>::max());
  const std::vector<Site> s = voronoi_sites(4, 42);
  ASSERT_EQ(s.size(), 4u);
  // The unsigned product wraps modulo 2^32, which is well defined; the same wrap is needed here to
  // reproduce the sites.
  EXPECT_EQ(s[2].x, lattice_hash(2 + 42u * 1234567891u));
  EXPECT_EQ(s[2].y, lattice_hash(2 + 42u * 1234567891u + 0xC69C7F1Eu));
}

TEST(Textures, FreqMapBarsRiseFromTheBottom) {
  TestCanvas silent(4, 4, 0x111111);
  tex_freq_map(silent.view(), {0, 0, 4, 4}, {}, 0, 0.3f, "rainbow");
  EXPECT_EQ(silent.count(0x111111), 16u);
  TestCanvas cv(4, 4, 0x111111);
  tex_freq_map(cv.view(), {0, 0, 4, 4}, {1.0f, 0.5f}, 0, 0, "rainbow");
  // Band 0 (columns 0, 1) is full height; band 1 paints the bottom two rows.
  EXPECT_NE(cv.at(0, 0), 0x111111u);
  // Level 0.5 of 4 rows fills rows 2 and 3, so row 1 keeps the background.
  EXPECT_EQ(cv.at(2, 1), 0x111111u);
  EXPECT_NE(cv.at(2, 2), 0x111111u);
}
