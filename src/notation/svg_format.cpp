/*
 * Turns numbers, colours and labels into the text pieces of an SVG page; the functions share no
 * state, and svg_text formats its numbers with f1 and appends to the caller's string.
 */
#include "notation/svg_format.h"

#include "text/xml_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace tovu::daw::notation {

std::string f1(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::string f2(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

std::string shortest(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string hex_colour(std::uint32_t rgb) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%06x", unsigned(rgb & 0xFFFFFFu));
    return buf;
}

std::uint32_t mix_colour(std::uint32_t from, std::uint32_t to, float t) {
    std::uint32_t out = 0;
    // Runs from the top channel to the lowest; bits above 24 are dropped. Mixing 0x00 and 0xFF at
    // t = 0.5 gives 127.5, which becomes 0x80.
    for (int shift = 16; shift >= 0; shift -= 8) {
        float a = float((from >> shift) & 0xFF), b = float((to >> shift) & 0xFF);
        float c = std::clamp(std::round(a + t * (b - a)), 0.0f, 255.0f);
        out |= std::uint32_t(c) << shift;
    }
    return out;
}

void svg_text(std::string& out, double x, double y, double size, std::string_view fill, std::string_view anchor,
              std::string_view family, std::string_view text, std::string_view extra) {
    // Only text is escaped; fill, anchor, family and extra go in verbatim and must already be
    // valid markup.
    std::string e = "<text x=\"" + f1(x) + "\" y=\"" + f1(y) + "\" font-size=\"" + f1(size) + "\" fill=\"";
    e.append(fill).append("\" text-anchor=\"").append(anchor).append("\" font-family=\"").append(family);
    e.append("\" ").append(extra).append(">").append(text::xml_escape(text)).append("</text>\n");
    out += e;
}

std::size_t char_count(std::string_view text) {
    std::size_t n = 0;
    // Bytes of the form 10xxxxxx continue a character and are skipped, so C3 A9 adds one, not two.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

}  // namespace tovu::daw::notation
