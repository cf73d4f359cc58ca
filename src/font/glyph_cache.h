#pragma once
// The glyph cache file: a header line naming the font, the character, its
// advance and the stamp (a hash of the font's bytes and its weight), then
// one line per move, line, quadratic, cubic and close. A file whose stamp
// differs from the font's is stale and is rewritten.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "font/outline.h"

namespace tovu::font {

struct CacheStamp {
  uint64_t hash = 0;
  std::optional<float> weight;
};

std::string glyph_cache_text(std::string_view font_name, uint32_t code, const GlyphOutline& g, const CacheStamp& stamp);

enum class CacheRead { Ok, Malformed, Stale };
// Reads a cache file's text; `out` is filled only for Ok.
CacheRead read_glyph_cache(std::string_view text, const CacheStamp& stamp, GlyphOutline& out);

// Control characters, blanks and backslashes of a header field as \u{HEX},
// so the header stays one line of blank-separated fields.
std::string escape_header_field(std::string_view s);

}  // namespace tovu::font
