/*
 * Reads and writes a three-part text cache: the first two line breaks delimit story and fields,
 * and what follows must be the bar count. The writer produces the layout the reader splits.
 */
#include "compose/style_cache.h"

#include <charconv>
#include <cmath>

#include "json/number_text.h"

namespace tovu::compose {

namespace {

bool cache_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::optional<StyleCacheEntry> read_style_cache(std::string_view text) {
    const std::size_t a = text.find('\n');
    if (a == std::string_view::npos) return std::nullopt;
    const std::size_t b = text.find('\n', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    // Everything after the second break counts as the number, so a trailing line break is trimmed
    // but further text makes the read fail.
    std::string_view rest = text.substr(b + 1);
    while (!rest.empty() && cache_space(rest.front())) rest.remove_prefix(1);
    while (!rest.empty() && cache_space(rest.back())) rest.remove_suffix(1);
    const std::optional<double> bars = json::parse_decimal(rest);
    if (!bars) return std::nullopt;
    return StyleCacheEntry{std::string(text.substr(0, a)), std::string(text.substr(a + 1, b - a - 1)), *bars};
}

std::string style_cache_text(const StyleCacheEntry& entry) {
    char buf[400];
    // Infinity and NaN are stored as 0, because the reader accepts finite numbers only.
    const double bars = std::isfinite(entry.bars) ? entry.bars : 0.0;
    // Fixed notation avoids exponents, and the shortest exact form writes 8.0 as "8". The longest
    // double in this form takes under 400 characters, so the buffer suffices.
    const auto r = std::to_chars(buf, buf + sizeof buf, bars, std::chars_format::fixed);
    return entry.story + "\n" + entry.fields + "\n" + std::string(buf, r.ptr);
}

}  // namespace tovu::compose
