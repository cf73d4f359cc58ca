#pragma once
// A loaded TrueType/OpenType face: its bytes, the glyph outlines taken from
// it so far (em units, y up), their flattened polylines per tolerance and
// the answers to "has this character a glyph". Outlines are also kept in a
// per-font cache folder, one small text file per character.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "font/outline.h"

namespace tovu::font {

// Far above the largest fonts (a full CJK face is some 20 MB); keeps a
// device or a stray huge file from being read whole.
inline constexpr std::size_t kMaxFontFileBytes = std::size_t{64} << 20;

struct VectorFont {
  std::string data;  // the whole font file; parsed again on every glyph miss
  std::string name;  // the file stem, "font" when there is none
  std::string cache_dir;
  std::optional<float> weight;  // the "wght" axis value
  uint64_t data_hash = 0;       // FNV-1a of `data`, the cache folder's stamp
  std::unordered_map<uint32_t, GlyphOutline> outlines;
  std::map<std::pair<uint32_t, uint32_t>, GlyphPolylines> polylines;  // (code, tolerance key)
  std::unordered_map<uint32_t, bool> has_glyph;
  float units_per_em = 0;
  float ascender = 0;
  float descender = 0;
};

struct FontLoad {
  std::optional<VectorFont> font;
  std::string error;  // when there is no font
};

// Reads the file (error: "<path>: <system reason>") and builds the font.
FontLoad font_load(const std::string& path, std::optional<float> weight);
// error: one of the check_font_bytes kinds.
FontLoad vfont_from_bytes(std::string data, std::string name, std::optional<float> weight);

// The font's name from a path: the file stem, lossy UTF-8, "font" if empty.
std::string font_name_of(const std::string& path);
// "cache/fonts/<name>" or "cache/fonts/<name>@<weight as i32>".
std::string font_cache_dir(const std::string& name, std::optional<float> weight);
uint64_t fnv1a64(std::string_view bytes);

void vfont_ensure_glyph(VectorFont& f, uint32_t code);
GlyphPolylines vfont_outline_cached(VectorFont& f, uint32_t code, float tolerance);
float vfont_char_advance(VectorFont& f, uint32_t code);
float vfont_text_width(VectorFont& f, std::string_view text, float size);
bool vfont_has_glyph(VectorFont& f, uint32_t code);

}  // namespace tovu::font
