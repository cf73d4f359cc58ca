#pragma once
// Text from coverage bitmaps: a raster font that measures text and blends
// it straight into a 32-bit pixel buffer, and a glyph atlas that packs
// glyph bitmaps shelf by shelf into one RGBA texture and builds textured
// text meshes over it. Both keep every glyph they make (caches only grow);
// neither is shared between threads.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gfx/geometry_mesh.h"

namespace tovu::font {

struct RasterFace;  // the parsed face, private to the rasteriser

// A glyph at one pixel size: offsets of the bitmap's left and bottom edges
// from the pen on the baseline (y up), its size, the pen advance and one
// coverage byte a pixel, rows from the top.
struct RasterGlyph {
  int32_t xmin = 0, ymin = 0;
  uint32_t width = 0, height = 0;
  float advance = 0;
  std::vector<uint8_t> coverage;
};

struct RasterFont {
  std::shared_ptr<RasterFace> face;
  std::unordered_map<uint64_t, RasterGlyph> bitmaps;  // by (code, pixel size bits)
};

struct RasterFontResult {
  std::optional<RasterFont> font;
  std::string error;
};

RasterFontResult raster_font_from_bytes(std::string_view bytes);
// Reads the whole file; an unreadable one answers "<path>: <reason>".
RasterFontResult raster_font_load(const std::string& path);

// Sum of the characters' advances at px (a character the font lacks takes
// glyph 0); does not touch the bitmap cache.
float raster_text_width(const RasterFont& font, std::string_view text, float px);

// Blends the text's coverage with `colour` into the W x H buffer (which
// holds at least W x H pixels, else nothing is drawn), its top-left
// reference at (x, y); pixels outside the buffer are skipped and the top
// byte of every touched pixel is cleared.
void raster_draw_text(RasterFont& font, uint32_t* pixels, size_t width, size_t height, size_t pixel_count, float x,
                      float y, float px, uint32_t colour, std::string_view text);

struct AtlasGlyph {
  float umin = 0, vmin = 0, umax = 0, vmax = 0;  // fractions of the atlas; v grows with the row
  float w = 0, h = 0;
  float xmin = 0, ymin = 0;
  float advance = 0;
};

struct GlyphAtlas {
  std::shared_ptr<RasterFace> face;
  std::vector<uint8_t> pixels;  // RGBA, width x height
  uint32_t width = 0, height = 0;
  std::unordered_map<uint64_t, AtlasGlyph> glyphs;
  uint32_t cursor_x = 1, cursor_y = 1, row_height = 0;
};

struct GlyphAtlasResult {
  std::optional<GlyphAtlas> atlas;
  std::string error;
};

// Sizes above kMaxAtlasSize are refused (the texture would not fit memory).
inline constexpr uint32_t kMaxAtlasSize = 16384;
GlyphAtlasResult glyph_atlas_new(std::string_view bytes, uint32_t size);

// The stored glyph, or the glyph placed on a miss. One that finds no room
// (the atlas is full, or the glyph is wider than a shelf can hold) keeps a
// zero rectangle and size but its advance.
AtlasGlyph atlas_glyph(GlyphAtlas& atlas, uint32_t code, float px);
float atlas_text_width(GlyphAtlas& atlas, std::string_view text, float px);
// One quad a visible glyph on the baseline y = 0 (y up), pen from 0, over
// the atlas texture.
gfx::GeometryMesh atlas_text_mesh(GlyphAtlas& atlas, std::string_view text, float px, std::array<float, 4> colour);

}  // namespace tovu::font
