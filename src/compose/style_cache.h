// The cache file of one song in the style library: its story on the first
// line, its fields on the second and its length in bars on the third. The
// file lies in the song folder, where anything may have written it, so the
// reader takes any bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovu::compose {

struct StyleCacheEntry {
    std::string story;
    std::string fields;
    double bars = 0;
    bool operator==(const StyleCacheEntry&) const = default;
};

// Nothing unless the text holds two line breaks and, after the second, a
// finite decimal number (white space around it allowed).
std::optional<StyleCacheEntry> read_style_cache(std::string_view text);
// The text read_style_cache reads back (a story or fields holding a line
// break do not come back whole).
std::string style_cache_text(const StyleCacheEntry& entry);

}  // namespace tovu::compose
