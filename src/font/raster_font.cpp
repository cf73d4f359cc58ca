/*
 * Turns font bytes into coverage bitmaps through FreeType and uses them in two ways: blended
 * directly into a 32-bit pixel buffer, or packed into an RGBA atlas that text meshes sample. Both
 * paths open the font with open_face, walk UTF-8 text with each_code and make a glyph's bitmap
 * with rasterise. Results are stored under glyph_key, so a character is rasterised once per size
 * and per font or atlas. Drawing and atlas calls change those stores, while raster_text_width
 * reads advances only. A glyph that yields no bitmap still moves the pen by its advance.
 */
#include "font/raster_font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "font/freetype_library.h"
#include "font/vector_font.h"
#include "platform/file_read.h"
#include "text/utf8.h"

#include FT_ADVANCES_H

namespace tovu::font {

// The font bytes must outlive the FreeType face made over them.
struct RasterFace {
  std::string bytes;
  FT_Face face = nullptr;
  // The destructor body runs before the members are destroyed, so the face is closed while the
  // bytes it reads from still exist.
  ~RasterFace() {
    if (face) ft().FT_Done_Face(face);
  }
};

namespace rasterfont {

// Bitmaps are made up to this size; a glyph asked for larger keeps its
// advance but gets no bitmap (one glyph would need gigabytes).
constexpr float kMaxBitmapPx = 2048.0f;
// The widest box a real glyph draws in, in ems (swash capitals and tall
// brackets reach two or three).
constexpr double kMaxGlyphBoxEms = 8.0;

std::string freetype_error_text(FT_Error e) {
  if (const char* s = ft().FT_Error_String(e)) return s;
  return "font data not recognised (FreeType error " + std::to_string(e) + ")";
}

struct FaceResult {
  std::shared_ptr<RasterFace> face;
  std::string error;
};

FaceResult open_face(std::string_view bytes) {
  FT_Library lib = freetype_library();
  if (!lib) return {nullptr, "the font rasteriser did not start"};
  auto f = std::make_shared<RasterFace>();
  f->bytes.assign(bytes);
  // FreeType reads from this memory for as long as the face lives instead of copying it, so the
  // face is made over the struct's own string and that string must not change afterwards.
  const FT_Error e = ft().FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(f->bytes.data()),
                                        static_cast<FT_Long>(f->bytes.size()), 0, &f->face);
  if (e != 0) {
    f->face = nullptr;
    return {nullptr, freetype_error_text(e)};
  }
  if (!FT_IS_SCALABLE(f->face)) return {nullptr, "not a scalable font"};
  // advance_at and raster_draw_text divide by units_per_EM, so zero is refused here. On this
  // return and the one above, dropping f closes the face.
  if (f->face->units_per_EM == 0) return {nullptr, "font has no units per em"};
  return {f, {}};
}

// The code fills the high 32 bits and the float's raw bits the low 32, so sizes match only when
// bit-identical. For example, code 65 at 16.0 (bits 0x41800000) gives 0x0000004141800000.
uint64_t glyph_key(uint32_t code, float px) {
  uint32_t bits;
  std::memcpy(&bits, &px, 4);
  return static_cast<uint64_t>(code) << 32 | bits;
}

// Advance at px from the unscaled advance, so it does not depend on hinting.
float advance_at(const RasterFace& f, FT_UInt index, float px) {
  // With FT_LOAD_NO_SCALE the advance comes back in font units: 1024 units in a 2048-unit em at 16
  // px gives 8 px. A failed lookup gives 0, so the pen stays where it is.
  FT_Fixed units = 0;
  if (ft().FT_Get_Advance(f.face, index, FT_LOAD_NO_SCALE, &units) != 0) return 0;
  return static_cast<float>(units) * px / static_cast<float>(f.face->units_per_EM);
}

RasterGlyph rasterise(const RasterFace& f, uint32_t code, float px) {
  RasterGlyph g;
  const FT_UInt index = ft().FT_Get_Char_Index(f.face, code);
  // Set before any of the early returns below, so a glyph that ends up without a bitmap still
  // spaces the text.
  g.advance = advance_at(f, index, px);
  // The negated comparison also turns away NaN, which px <= 0 would let through.
  if (!(px > 0) || px > kMaxBitmapPx) return g;
  // FreeType takes sizes in 1/64 point, and at 72 dpi a point is a pixel: 12.5 px becomes 800.
  // Sizes below 1/128 px round to 0 and get no bitmap.
  const auto size = static_cast<FT_F26Dot6>(std::lround(px * 64.0f));
  if (size <= 0 || ft().FT_Set_Char_Size(f.face, 0, size, 72, 72) != 0) return g;
  // Skipping embedded bitmaps makes FreeType load the outline, and leaving out hinting keeps the
  // shape in step with the unhinted advance.
  if (ft().FT_Load_Glyph(f.face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return g;
  FT_GlyphSlot slot = f.face->glyph;
  // FreeType allocates the whole bitmap of the outline's box before drawing
  // it; a damaged font's glyph can claim a box of thousands of ems (half a
  // gigabyte of coverage for one letter), so a box far beyond the em is
  // drawn as nothing.
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_BBox box{};
    ft().FT_Outline_Get_CBox(&slot->outline, &box);
    // The box is in 1/64 pixel, hence the last factor; the added 64 pixels give small sizes some
    // slack. At 16 px the limit is (128 + 64) * 64 = 12288, or 192 pixels a side.
    const double limit = (kMaxGlyphBoxEms * px + 64.0) * 64.0;
    if (static_cast<double>(box.xMax) - static_cast<double>(box.xMin) > limit ||
        static_cast<double>(box.yMax) - static_cast<double>(box.yMin) > limit)
      return g;
  }
  if (ft().FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return g;
  const FT_Bitmap& bm = slot->bitmap;
  // A glyph with nothing to draw, such as a space, ends here with its advance and a zero size.
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) return g;
  g.width = bm.width;
  g.height = bm.rows;
  g.xmin = slot->bitmap_left;
  // bitmap_top is the height of the top edge above the baseline, so a top of 10 with 12 rows puts
  // the bottom edge at -2, below the baseline.
  g.ymin = slot->bitmap_top - static_cast<int32_t>(bm.rows);
  g.coverage.resize(static_cast<size_t>(g.width) * g.height);
  for (uint32_t r = 0; r < g.height; ++r) {
    // A negative pitch means the bottom row comes first in memory, so the rows are picked from the
    // far end to keep coverage top-down. Only width bytes are copied per row, which drops any
    // padding.
    const unsigned char* row = bm.pitch >= 0 ? bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch
                                             : bm.buffer + static_cast<ptrdiff_t>(g.height - 1 - r) * -bm.pitch;
    std::memcpy(&g.coverage[static_cast<size_t>(r) * g.width], row, g.width);
  }
  return g;
}

// Round half away from zero, to a saturated 32-bit integer.
int64_t round_i32(float v) {
  if (std::isnan(v)) return 0;
  const float r = std::round(v);
  if (r >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  if (r <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

// The loop has no increment of its own: utf8_decode moves i past each character it reads.
template <class F>
void each_code(std::string_view text, F f) {
  for (size_t i = 0; i < text.size();) f(static_cast<uint32_t>(text::utf8_decode(text, i)));
}

}  // namespace rasterfont

RasterFontResult raster_font_from_bytes(std::string_view bytes) {
  rasterfont::FaceResult r = rasterfont::open_face(bytes);
  if (!r.face) return {std::nullopt, r.error};
  RasterFont font;
  font.face = std::move(r.face);
  return {std::move(font), {}};
}

RasterFontResult raster_font_load(const std::string& path) {
  platform::FileReadResult r = platform::read_file(path, kMaxFontFileBytes);
  if (!r.ok()) return {std::nullopt, path + ": " + *r.error};
  return raster_font_from_bytes(r.bytes);
}

// Uses the same advance_at as rasterise, so the width agrees with how far raster_draw_text moves
// its pen, apart from float rounding.
float raster_text_width(const RasterFont& font, std::string_view text, float px) {
  float w = 0;
  rasterfont::each_code(text, [&](uint32_t code) {
    w += rasterfont::advance_at(*font.face, ft().FT_Get_Char_Index(font.face->face, code), px);
  });
  return w;
}

void raster_draw_text(RasterFont& font, uint32_t* pixels, size_t width, size_t height, size_t pixel_count, float x,
                      float y, float px, uint32_t colour, std::string_view text) {
  if (width == 0 || height == 0 || !(px > 0) || text.empty()) return;
  // Dividing avoids the overflow that width * height could have. With width 100, height 50 and
  // 4999 pixels, 4999 / 100 = 49 is below 50 and nothing is drawn.
  if (!pixels || pixel_count / width < height) return;
  const FT_Face face = font.face->face;
  // Distance from the top of the line down to the baseline: an ascender of 1900 in a 2000-unit em
  // at 20 px gives 19. A face that states no ascender gets 0.8 of the size.
  const float ascent = face->ascender != 0
                           ? px / static_cast<float>(face->units_per_EM) * static_cast<float>(face->ascender)
                           : 0.8f * px;
  const float baseline = y + ascent;
  float pen = x;
  rasterfont::each_code(text, [&](uint32_t code) {
    const uint64_t key = rasterfont::glyph_key(code, px);
    auto it = font.bitmaps.find(key);
    if (it == font.bitmaps.end()) it = font.bitmaps.emplace(key, rasterfont::rasterise(*font.face, code, px)).first;
    const RasterGlyph& g = it->second;
    if (g.width > 0 && g.height > 0) {
      const int64_t x0 = rasterfont::round_i32(pen + static_cast<float>(g.xmin));
      // Rows grow downward while ymin counts upward, so the top row is the baseline less ymin and
      // height: baseline 20, ymin -2 and height 12 give row 10.
      const int64_t y0 = rasterfont::round_i32(baseline - static_cast<float>(g.ymin) - static_cast<float>(g.height));
      for (uint32_t r = 0; r < g.height; ++r) {
        const int64_t ty = y0 + r;
        if (ty < 0 || ty >= static_cast<int64_t>(height)) continue;
        for (uint32_t c = 0; c < g.width; ++c) {
          const int64_t tx = x0 + c;
          if (tx < 0 || tx >= static_cast<int64_t>(width)) continue;
          const uint8_t cov = g.coverage[static_cast<size_t>(r) * g.width + c];
          if (cov == 0) continue;
          const float a = static_cast<float>(cov) / 255.0f;
          uint32_t& p = pixels[static_cast<size_t>(ty) * width + static_cast<size_t>(tx)];
          uint32_t out = 0;
          for (int s = 0; s < 24; s += 8) {
            const float old = static_cast<float>(p >> s & 0xFF), want = static_cast<float>(colour >> s & 0xFF);
            // A linear mix per channel, truncated to a whole number: old 100, wanted 200 and
            // coverage 128 give about 150.2, stored as 150. Only bits 0 to 23 are mixed, so the
            // top byte of colour has no effect.
            const float v = std::min(old * (1.0f - a) + want * a, 255.0f);
            out |= static_cast<uint32_t>(v) << s;
          }
          p = out;
        }
      }
    }
    pen += g.advance;
  });
}

GlyphAtlasResult glyph_atlas_new(std::string_view bytes, uint32_t size) {
  if (size > kMaxAtlasSize) return {std::nullopt, "atlas size above " + std::to_string(kMaxAtlasSize)};
  rasterfont::FaceResult r = rasterfont::open_face(bytes);
  if (!r.face) return {std::nullopt, r.error};
  GlyphAtlas a;
  a.face = std::move(r.face);
  a.width = a.height = size;
  // Starts fully transparent. The cast comes first so the product is formed in size_t; the largest
  // size needs 16384 * 16384 * 4 bytes, which is 1 GiB.
  a.pixels.assign(static_cast<size_t>(size) * size * 4, 0);
  return {std::move(a), {}};
}

AtlasGlyph atlas_glyph(GlyphAtlas& atlas, uint32_t code, float px) {
  const uint64_t key = rasterfont::glyph_key(code, px);
  if (auto it = atlas.glyphs.find(key); it != atlas.glyphs.end()) return it->second;
  const RasterGlyph g = rasterfont::rasterise(*atlas.face, code, px);
  AtlasGlyph out;
  out.advance = g.advance;
  const uint64_t w = g.width, h = g.height;
  if (w > 0 && h > 0) {
    // Starts a new shelf when the glyph and its one-texel gap pass the right edge. In a 64-wide
    // atlas with the cursor at 50, a width of 14 needs 65, so x returns to 1 and y goes from 1 to
    // 14 after a shelf 12 high.
    if (atlas.cursor_x + w + 1 > atlas.width) {
      atlas.cursor_x = 1;
      atlas.cursor_y += atlas.row_height + 1;
      atlas.row_height = 0;
    }
    // A glyph wider than a shelf can hold counts as not fitting, like one
    // below the last shelf: nothing is written outside the atlas.
    const bool fits = atlas.cursor_y + h + 1 <= atlas.height && w + 2 <= atlas.width;
    if (fits) {
      for (uint64_t t = 0; t < h; ++t) {
        for (uint64_t i = 0; i < w; ++i) {
          uint8_t* px4 = &atlas.pixels[((atlas.cursor_y + t) * atlas.width + atlas.cursor_x + i) * 4];
          // Texels are white with coverage as alpha, so one stored glyph serves every text colour;
          // atlas_text_mesh puts the colour in the vertices.
          px4[0] = px4[1] = px4[2] = 255;
          px4[3] = g.coverage[t * w + i];
        }
      }
      atlas.row_height = std::max<uint32_t>(atlas.row_height, static_cast<uint32_t>(h));
      const float aw = static_cast<float>(atlas.width), ah = static_cast<float>(atlas.height);
      out.umin = static_cast<float>(atlas.cursor_x) / aw;
      out.vmin = static_cast<float>(atlas.cursor_y) / ah;
      out.umax = static_cast<float>(atlas.cursor_x + w) / aw;
      out.vmax = static_cast<float>(atlas.cursor_y + h) / ah;
      out.w = static_cast<float>(w);
      out.h = static_cast<float>(h);
      out.xmin = static_cast<float>(g.xmin);
      out.ymin = static_cast<float>(g.ymin);
      atlas.cursor_x += static_cast<uint32_t>(w) + 1;
    }
  }
  // Glyphs without a bitmap or without room are stored too, so they are not rasterised again.
  // Placed glyphs are never moved, which keeps the texture coordinates in meshes built earlier
  // valid.
  atlas.glyphs.emplace(key, out);
  return out;
}

// Measuring goes through atlas_glyph, so it places glyphs not yet stored and can change the atlas
// pixels.
float atlas_text_width(GlyphAtlas& atlas, std::string_view text, float px) {
  float w = 0;
  rasterfont::each_code(text, [&](uint32_t code) { w += atlas_glyph(atlas, code, px).advance; });
  return w;
}

gfx::GeometryMesh atlas_text_mesh(GlyphAtlas& atlas, std::string_view text, float px, std::array<float, 4> colour) {
  std::vector<gfx::GeometryVertex> v;
  std::vector<uint32_t> ix;
  float pen = 0;
  rasterfont::each_code(text, [&](uint32_t code) {
    const AtlasGlyph g = atlas_glyph(atlas, code, px);
    if (g.w > 0 && g.h > 0) {
      // Taken before the corners are added, so it is the index of this quad's first vertex. The
      // second visible glyph has n = 4 and adds triangles 4, 5, 6 and 4, 6, 7, counter-clockwise
      // seen from +z like the normal.
      const auto n = static_cast<uint32_t>(v.size());
      const float x0 = pen + g.xmin, y0 = g.ymin;
      auto corner = [&](float x, float y, float u, float t) {
        gfx::GeometryVertex q;
        q.color = colour;
        q.uv = {u, t};
        q.position = {x, y, 0};
        q.normal = {0, 0, 1};
        q.tangent = {1, 0, 0};
        v.push_back(q);
      };
      corner(x0, y0, g.umin, g.vmin);
      corner(x0 + g.w, y0, g.umax, g.vmin);
      corner(x0 + g.w, y0 + g.h, g.umax, g.vmax);
      corner(x0, y0 + g.h, g.umin, g.vmax);
      ix.insert(ix.end(), {n, n + 1, n + 2, n, n + 2, n + 3});
    }
    pen += g.advance;
  });
  return gfx::geometry_mesh_new(std::move(v), std::move(ix));
}

}  // namespace tovu::font
