#pragma once
// The glyph cache file: a header line naming the font, the character and its
// advance, then one line per move, line, quadratic, cubic and close.
//
// A cache folder is named after the font file's stem, so two fonts with one
// stem, or a font file replaced by a new version, would meet each other's
// glyphs there. The folder therefore also holds a stamp (kCacheStampFile: a
// hash of the font's bytes and its weight); a font whose stamp differs from
// the folder's clears the folder's glyph files before using it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "font/outline.h"

namespace tovu::font {

std::string glyph_cache_text(std::string_view font_name, uint32_t code, const GlyphOutline& g);

enum class CacheRead { Ok, Malformed };
// Reads a cache file's text; `out` is filled only for Ok.
CacheRead read_glyph_cache(std::string_view text, GlyphOutline& out);

struct CacheStamp {
  uint64_t hash = 0;
  std::optional<float> weight;
};
inline constexpr const char* kCacheStampFile = "font.stamp";
// The stamp file's whole text.
std::string cache_stamp_text(const CacheStamp& stamp);

}  // namespace tovu::font
