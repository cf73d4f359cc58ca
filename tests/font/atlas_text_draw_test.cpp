// Atlas text drawn by the scene renderer: the glyph quads land where the
// camera puts them, in the atlas's own colour.
#include "font/atlas_text_draw.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace tovu;

TEST(AtlasTextDraw, GlyphQuadsInTheFrame) {
  std::ifstream f(std::string(TOVU_TESTDATA_DIR) + "/font/data/tiny.ttf", std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  font::GlyphAtlasResult made = font::glyph_atlas_new(ss.str(), 64);
  ASSERT_TRUE(made.atlas) << made.error;
  gfx::Renderer r = gfx::renderer_new();
  gfx::renderer_begin_frame(r, 40, 40, {0, 0, 0.5f, 1});
  // One world unit a pixel: x = wx + 20, y = 20 - wy.
  gfx::Camera3D cam;
  cam.projection = gfx::OrthographicProjection{20, 0.01f, 100};
  cam.aspect = 1;
  // 'I' at 20 px is the quad 4..8 by 0..14 from the pen.
  font::draw_text_mesh(r, "I", {-10, -7, -1}, *made.atlas, 20, {1, 0, 0, 1}, cam);
  auto at = [&](size_t x, size_t y) { return r.framebuffer.color.data() + (y * 40 + x) * 4; };
  const uint8_t* bar = at(16, 20);
  EXPECT_GT(bar[0], 100);
  EXPECT_EQ(bar[0], bar[1]);  // the atlas's white, lit; not the red asked for
  EXPECT_EQ(bar[1], bar[2]);
  EXPECT_EQ(at(12, 20)[2], 127);  // left of the quad: the clear colour
  EXPECT_EQ(at(16, 10)[2], 127);  // above it
  EXPECT_NE(at(16, 26)[2], 127);  // its lower end
}
