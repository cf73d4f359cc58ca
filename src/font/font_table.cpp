/*
 * Resolves characters to glyphs through a chain of fallback fonts and lays text out from the
 * results. Outline and advance requests both go through font_fallback_lookup, so drawing and
 * measuring choose the same font and scale. Fonts are named by their index in the table, and the
 * functions taking an index expect a valid one.
 */
#include "font/font_table.h"

#include <algorithm>

#include "text/utf8.h"

namespace tovu::font {
namespace {

bool blank_or_control(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  switch (c) {
    case 0x20: case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

}  // namespace

size_t FontTable::push(VectorFont f) {
  fonts.push_back(std::make_unique<VectorFont>(std::move(f)));
  return fonts.size() - 1;
}

// The entries grow only here, so has_fallback treats a font beyond their end as having none. A
// scale that is zero, negative or NaN becomes 1.
void FontTable::set_fallback(size_t font, int64_t fallback, float scale) {
  if (fallbacks.size() < fonts.size()) fallbacks.resize(fonts.size());
  if (valid(fallback) && static_cast<size_t>(fallback) != font)
    fallbacks[font] = {true, static_cast<uint64_t>(fallback), scale > 0 ? scale : 1.0f};
  else
    fallbacks[font] = {};
}

std::pair<size_t, float> font_fallback_lookup(FontTable& t, size_t f, char32_t c) {
  if (blank_or_control(c) || !t.has_fallback(f)) return {f, 1.0f};
  size_t cur = f;
  float scale = 1.0f;
  // Up to six fonts are tried, the first one and five hops. The limit also ends a chain that
  // loops, such as two fonts naming each other.
  for (int step = 0; step <= 5; ++step) {
    if (vfont_has_glyph(t.at(cur), c)) return {cur, scale};
    if (step == 5 || !t.has_fallback(cur)) break;
    const FontFallback& e = t.fallbacks[cur];
    if (!t.valid(static_cast<int64_t>(std::min<uint64_t>(e.index, INT64_MAX))) || e.index == cur) break;
    // Scales multiply along the chain: 0.5 followed by 0.8 draws the glyph at 0.4.
    scale *= e.scale;
    cur = static_cast<size_t>(e.index);
  }
  return {f, 1.0f};
}

GlyphContours font_glyph_outline(FontTable& t, size_t font, char32_t c, float tolerance) {
  const auto [index, scale] = font_fallback_lookup(t, font, c);
  // The outline is scaled after flattening, so the tolerance is divided first: 0.01 at scale 0.5
  // asks for 0.02, which shrinks back to 0.01. The floor keeps tiny scales from inflating it
  // without bound.
  GlyphPolylines p = vfont_outline_cached(t.at(index), c, tolerance / std::max(scale, 0.01f));
  GlyphContours out{std::move(p.lines), p.advance};
  if (scale != 1.0f) {
    for (auto& line : out.contours)
      for (Point& q : line) q = {q.x * scale, q.y * scale};
    out.advance *= scale;
  }
  return out;
}

float font_advance(FontTable& t, size_t font, char32_t c) {
  const auto [index, scale] = font_fallback_lookup(t, font, c);
  return vfont_char_advance(t.at(index), c) * scale;
}

float font_text_width(FontTable& t, size_t font, std::string_view text, float size) {
  if (!t.has_fallback(font)) return vfont_text_width(t.at(font), text, size);
  float sum = 0;
  // utf8_decode moves i forward itself, so the loop has no step of its own.
  for (size_t i = 0; i < text.size();) sum += font_advance(t, font, text::utf8_decode(text, i));
  return sum * size;
}

std::vector<LaidOutGlyph> font_draw_text(FontTable& t, size_t font, float x, float y, float size, std::string_view text) {
  std::vector<LaidOutGlyph> out;
  const float ascent = t.at(font).ascender;
  // Tolerance in em units for 0.3 pixel on the canvas: at size 30 it is 0.01.
  const float tol = 0.3f / size;
  float pen = 0;
  for (size_t i = 0; i < text.size();) {
    const char32_t c = text::utf8_decode(text, i);
    GlyphContours g = font_glyph_outline(t, font, c, tol);
    // Flips y around the requested font's ascent, also for fallback glyphs, so they share one
    // baseline. With ascent 0.8, size 20 and y 100, the baseline lies at 116.
    for (auto& line : g.contours)
      for (Point& q : line) q = {x + (q.x + pen) * size, y + (ascent - q.y) * size};
    out.push_back(std::move(g.contours));
    pen += g.advance;
  }
  return out;
}

}  // namespace tovu::font
