#pragma once
// An interpreter's loaded fonts with their fallback entries, and the text
// services the font built-ins, the pixel canvas and the dialog box use:
// glyph outlines through the fallback chain, text layout in canvas pixels,
// widths and advances.
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "font/vector_font.h"

namespace tovu::font {

struct FontFallback {
  bool has = false;
  uint64_t index = 0;
  float scale = 1;
};

struct FontTable {
  std::vector<std::unique_ptr<VectorFont>> fonts;
  std::vector<FontFallback> fallbacks;  // grown to the font count on demand

  // Handle of an added font (its index).
  size_t push(VectorFont f);
  bool valid(int64_t handle) const { return handle >= 0 && static_cast<uint64_t>(handle) < fonts.size(); }
  VectorFont& at(size_t i) { return *fonts[i]; }
  // Sets (or, for an invalid or self fallback, clears) the entry of `font`.
  void set_fallback(size_t font, int64_t fallback, float scale);
  bool has_fallback(size_t font) const { return font < fallbacks.size() && fallbacks[font].has; }
};

// (font to use, scale) for a character: the font itself for blanks and
// control characters, or when it has no fallback; otherwise the first font
// along the chain (at most 5 steps) that has the glyph, else the font itself.
std::pair<size_t, float> font_fallback_lookup(FontTable& t, size_t font, char32_t c);

struct GlyphContours {
  std::vector<std::vector<Point>> contours;  // em units, y up
  float advance = 0;
};
GlyphContours font_glyph_outline(FontTable& t, size_t font, char32_t c, float tolerance);
float font_advance(FontTable& t, size_t font, char32_t c);
float font_text_width(FontTable& t, size_t font, std::string_view text, float size);

// One entry per character: its closed contours in canvas pixels (y down),
// the line's top at y and the baseline at y + ascender * size.
using LaidOutGlyph = std::vector<std::vector<Point>>;
std::vector<LaidOutGlyph> font_draw_text(FontTable& t, size_t font, float x, float y, float size, std::string_view text);

}  // namespace tovu::font
