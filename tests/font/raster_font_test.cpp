// Raster fonts and the glyph atlas over tiny.ttf (1000 units per em,
// ascender 800): 'I' a bar 200..400 wide and 700 high (advance 600), 'B' a
// rectangle 100..600 by 700 (advance 700), 'A' a triangle 100..900 by 700
// (advance 1000); every other character takes the empty glyph 0 (advance 500).
#include "font/raster_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

using namespace tovu::font;

namespace {

std::string tiny_bytes() {
  std::ifstream f(std::string(TOVU_TESTDATA_DIR) + "/font/data/tiny.ttf", std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

RasterFont tiny_font() {
  RasterFontResult r = raster_font_from_bytes(tiny_bytes());
  EXPECT_TRUE(r.font) << r.error;
  return std::move(*r.font);
}

GlyphAtlas tiny_atlas(uint32_t size) {
  GlyphAtlasResult r = glyph_atlas_new(tiny_bytes(), size);
  EXPECT_TRUE(r.atlas) << r.error;
  return std::move(*r.atlas);
}

constexpr uint32_t kGround = 0xFF102030;  // the top byte marks untouched pixels

}  // namespace

TEST(RasterFont, OpeningFonts) {
  EXPECT_FALSE(raster_font_from_bytes("not a font").font);
  EXPECT_FALSE(raster_font_from_bytes("not a font").error.empty());
  EXPECT_FALSE(raster_font_from_bytes("").font);
  const RasterFontResult missing = raster_font_load("/nonexistent/dir/x.ttf");
  EXPECT_FALSE(missing.font);
  EXPECT_EQ(missing.error, "/nonexistent/dir/x.ttf: No such file or directory");
  EXPECT_TRUE(raster_font_load(std::string(TOVU_TESTDATA_DIR) + "/font/data/tiny.ttf").font);
  EXPECT_FALSE(glyph_atlas_new("junk", 64).atlas);
  EXPECT_FALSE(glyph_atlas_new(tiny_bytes(), kMaxAtlasSize + 1).atlas);
}

TEST(RasterFont, TextWidth) {
  const RasterFont f = tiny_font();
  const struct {
    const char* text;
    float px, want;
  } cases[] = {
      {"", 100, 0}, {"I", 100, 60}, {"IA", 100, 160}, {"z", 100, 50}, {"é", 10, 5}, {"BB", 20, 28},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(raster_text_width(f, c.text, c.px), c.want) << c.text;
  EXPECT_TRUE(f.bitmaps.empty()) << "measuring does not fill the bitmap cache";
}

TEST(RasterFont, DrawsABarAtItsPlace) {
  RasterFont f = tiny_font();
  std::vector<uint32_t> px(100 * 100, kGround);
  raster_draw_text(f, px.data(), 100, 100, px.size(), 0, 0, 100, 0xC0FFEE, "I");
  // Baseline at 80; the bar covers x 20..39 and y 10..79 fully.
  size_t inked = 0;
  for (size_t y = 0; y < 100; ++y) {
    for (size_t x = 0; x < 100; ++x) {
      const bool inside = x >= 20 && x < 40 && y >= 10 && y < 80;
      const uint32_t p = px[y * 100 + x];
      if (inside) EXPECT_EQ(p, 0xC0FFEEu) << x << "," << y;
      else EXPECT_EQ(p, kGround) << x << "," << y;
      inked += p != kGround;
    }
  }
  EXPECT_EQ(inked, 20u * 70u);
  EXPECT_EQ(f.bitmaps.size(), 1u);
}

TEST(RasterFont, NothingDrawnAndClipping) {
  RasterFont f = tiny_font();
  const struct {
    const char* what;
    float x, px;
    const char* text;
    size_t width, height;
    size_t want_inked;
  } cases[] = {
      {"px 0", 0, 0, "I", 100, 100, 0},
      {"negative px", 0, -100, "I", 100, 100, 0},
      {"NaN px", 0, NAN, "I", 100, 100, 0},
      {"empty text", 0, 100, "", 100, 100, 0},
      {"no width", 0, 100, "I", 0, 100, 0},
      // The first bar starts at x -10 and is cut to 10 columns; the pen still
      // moves 60, so the second bar covers 50..69.
      {"left of the buffer", -30, 100, "II", 100, 100, 10 * 70 + 20 * 70},
      {"right of the buffer", 70, 100, "I", 100, 100, 10 * 70},
      {"missing glyph: empty, advances", 0, 100, "zI", 100, 100, 20 * 70},
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> px(100 * 100, kGround);
    raster_draw_text(f, px.data(), c.width, c.height, px.size(), c.x, 0, c.px, 0x00FF00, c.text);
    size_t inked = 0;
    for (uint32_t p : px) inked += p != kGround;
    EXPECT_EQ(inked, c.want_inked) << c.what;
  }
  std::vector<uint32_t> px(100 * 100, kGround);
  raster_draw_text(f, px.data(), 100, 100, px.size(), -30, 0, 100, 0x00FF00, "II");
  EXPECT_EQ(px[40 * 100 + 9], 0x00FF00u);
  EXPECT_EQ(px[40 * 100 + 10], kGround);
  EXPECT_EQ(px[40 * 100 + 50], 0x00FF00u);
  // A buffer shorter than W x H is left alone.
  std::vector<uint32_t> short_buffer(50, kGround);
  raster_draw_text(f, short_buffer.data(), 100, 100, short_buffer.size(), 0, 0, 100, 0, "I");
  for (uint32_t p : short_buffer) EXPECT_EQ(p, kGround);
}

TEST(RasterFont, PartialCoverageBlends) {
  RasterFont f = tiny_font();
  // At x 0.5 the bar's edges fall on half pixels: half-covered columns blend.
  std::vector<uint32_t> px(100 * 100, 0xFF000000);
  raster_draw_text(f, px.data(), 100, 100, px.size(), 0.5f, 0, 100, 0xFFFFFF, "I");
  // round(0.5 + 20) = 21 rounds away from zero; so the glyph lands on whole pixels again.
  EXPECT_EQ(px[40 * 100 + 21], 0xFFFFFFu);
  EXPECT_EQ(px[40 * 100 + 20], 0xFF000000u);
  RasterFont g = tiny_font();
  std::vector<uint32_t> tri(200 * 100, 0);
  raster_draw_text(g, tri.data(), 200, 100, tri.size(), 0, 0, 100, 0xFFFFFF, "A");
  size_t partial = 0;
  for (uint32_t p : tri) {
    const uint32_t r = p >> 16 & 0xFF, gr = p >> 8 & 0xFF, b = p & 0xFF;
    EXPECT_TRUE(r == gr && gr == b) << "grey blend of white over black";
    partial += r > 0 && r < 255;
  }
  EXPECT_GT(partial, 50u) << "a slanted edge has partly covered pixels";
}

TEST(GlyphAtlas, PacksShelfByShelf) {
  GlyphAtlas a = tiny_atlas(16);
  // 'I' at 20 px: 4 x 14 at (1, 1).
  const AtlasGlyph i = atlas_glyph(a, 'I', 20);
  EXPECT_FLOAT_EQ(i.w, 4);
  EXPECT_FLOAT_EQ(i.h, 14);
  EXPECT_FLOAT_EQ(i.umin, 1.0f / 16);
  EXPECT_FLOAT_EQ(i.vmin, 1.0f / 16);
  EXPECT_FLOAT_EQ(i.umax, 5.0f / 16);
  EXPECT_FLOAT_EQ(i.vmax, 15.0f / 16);
  EXPECT_FLOAT_EQ(i.xmin, 4);
  EXPECT_FLOAT_EQ(i.ymin, 0);
  EXPECT_FLOAT_EQ(i.advance, 12);
  EXPECT_EQ(a.cursor_x, 6u);
  EXPECT_EQ(a.row_height, 14u);
  // Written white with the coverage as alpha; the border row and column stay empty.
  EXPECT_EQ(a.pixels[(1 * 16 + 1) * 4 + 3], 255);
  EXPECT_EQ(a.pixels[(1 * 16 + 1) * 4 + 0], 255);
  EXPECT_EQ(a.pixels[(0 * 16 + 1) * 4 + 3], 0);
  EXPECT_EQ(a.pixels[(1 * 16 + 0) * 4 + 3], 0);
  EXPECT_EQ(a.pixels[(1 * 16 + 5) * 4 + 3], 0);
  // 'B' at 20 px (10 x 14) does not fit the shelf: a new one starts at
  // y 16, below the atlas, so it is full. The shelf change stays.
  const AtlasGlyph b = atlas_glyph(a, 'B', 20);
  EXPECT_FLOAT_EQ(b.w, 0);
  EXPECT_FLOAT_EQ(b.umax, 0);
  EXPECT_FLOAT_EQ(b.advance, 14);
  EXPECT_EQ(a.cursor_y, 16u);
  EXPECT_EQ(a.cursor_x, 1u);
  // Stored as it was answered, never repacked.
  EXPECT_FLOAT_EQ(atlas_glyph(a, 'B', 20).w, 0);
  EXPECT_EQ(a.glyphs.size(), 2u);
  // A space: no bitmap, advance only.
  const AtlasGlyph space = atlas_glyph(a, ' ', 20);
  EXPECT_FLOAT_EQ(space.w, 0);
  EXPECT_FLOAT_EQ(space.advance, 10);
  EXPECT_FLOAT_EQ(atlas_text_width(a, "I B", 20), 12 + 10 + 14);
}

TEST(GlyphAtlas, AGlyphWiderThanAShelfIsFull) {
  GlyphAtlas big = tiny_atlas(1000);
  const AtlasGlyph probe = atlas_glyph(big, 'A', 100);
  const auto w = static_cast<uint32_t>(probe.w), h = static_cast<uint32_t>(probe.h);
  ASSERT_GT(w, h + 3) << "the triangle is wider than tall";
  for (const uint32_t size : {w, w + 1}) {
    // Tall enough for the glyph on the second shelf, too narrow for it.
    GlyphAtlas a = tiny_atlas(size);
    const AtlasGlyph g = atlas_glyph(a, 'A', 100);
    EXPECT_FLOAT_EQ(g.w, 0) << size;
    EXPECT_FLOAT_EQ(g.advance, 100) << size;
    for (uint8_t byte : a.pixels) ASSERT_EQ(byte, 0) << size;
  }
  GlyphAtlas roomy = tiny_atlas(w + 2);
  EXPECT_FLOAT_EQ(atlas_glyph(roomy, 'A', 100).w, static_cast<float>(w));
}

TEST(GlyphAtlas, TextMesh) {
  GlyphAtlas a = tiny_atlas(64);
  const tovu::gfx::GeometryMesh m = atlas_text_mesh(a, "I B", 20, {1, 0.5f, 0.25f, 1});
  ASSERT_EQ(m.vertices.size(), 8u);
  EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
  // 'I': x0 = 4, y0 = 0, 4 x 14; 'B' after the pen moved 12 + 10: x0 = 22 + 2.
  const std::array<float, 3> want[8] = {{4, 0, 0},  {8, 0, 0},  {8, 14, 0},  {4, 14, 0},
                                        {24, 0, 0}, {34, 0, 0}, {34, 14, 0}, {24, 14, 0}};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(m.vertices[k].position, want[k]) << k;
    EXPECT_EQ(m.vertices[k].color, (std::array<float, 4>{1, 0.5f, 0.25f, 1}));
    EXPECT_EQ(m.vertices[k].normal, (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ(m.vertices[k].tangent, (std::array<float, 3>{1, 0, 0}));
  }
  const AtlasGlyph i = atlas_glyph(a, 'I', 20);
  EXPECT_EQ(m.vertices[0].uv, (std::array<float, 2>{i.umin, i.vmin}));
  EXPECT_EQ(m.vertices[2].uv, (std::array<float, 2>{i.umax, i.vmax}));
  EXPECT_EQ(m.bounds_max, (std::array<float, 3>{34, 14, 0}));
  // A full atlas gives no quads, but the pen still moves.
  GlyphAtlas tiny = tiny_atlas(4);
  EXPECT_TRUE(atlas_text_mesh(tiny, "IBA", 20, {1, 1, 1, 1}).vertices.empty());
}

// A damaged font (found by fuzzing) whose glyphs claim boxes thousands of
// ems wide: FreeType would allocate the whole box (hundreds of megabytes a
// letter) before drawing it. Such a glyph draws as nothing and keeps its
// advance; real glyphs at the same size still draw.
TEST(RasterFont, AGlyphBoxFarBeyondTheEmDrawsNothing) {
  std::ifstream in(std::string(TOVU_TESTDATA_DIR) + "/font/data/huge_glyph_box.ttf", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  RasterFontResult r = raster_font_from_bytes(ss.str());
  ASSERT_TRUE(r.font) << r.error;
  std::vector<uint32_t> px(48 * 32, kGround);
  raster_draw_text(*r.font, px.data(), 48, 32, px.size(), -3.5f, -2, 18, 0x00FFFFFF, "Ag \xC3\xA9\xE6\xBC\xA2");
  ASSERT_FALSE(r.font->bitmaps.empty());
  for (const auto& [key, g] : r.font->bitmaps) EXPECT_LE(g.coverage.size(), size_t{1} << 20) << std::hex << key;
  RasterFont tiny = tiny_font();
  std::vector<uint32_t> bar(100 * 100, kGround);
  raster_draw_text(tiny, bar.data(), 100, 100, bar.size(), 0, 0, 100, 0x00FF00, "I");
  EXPECT_EQ(bar[40 * 100 + 30], 0x00FF00u);
}
