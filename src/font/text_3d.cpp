/*
 * Converts a line of text to world-space segments by walking its characters and passing outline
 * points through one GlyphPlacer. The placer carries the pen, so each glyph's edges and hatch
 * lines must be emitted before the pen moves on. Glyph data stays in ems until the placer scales
 * it.
 */
#include "font/text_3d.h"

#include <algorithm>
#include <cmath>

#include "text/utf8.h"

namespace tovu::font {
namespace {

// Glyph point (em units, y up) to world coordinates.
struct GlyphPlacer {
  const TextPlane& plane;
  float ascent = 0;
  float pen = 0;
  // With size 2, ascent 0.8 and the default axes, a point at height 0.8 keeps the origin's y and a
  // baseline point lands 1.6 below it.
  WorldPoint operator()(float px, float py) const {
    const float across = (px + pen) * plane.size;
    const float up = (py - ascent) * plane.size;
    return {plane.origin[0] + plane.u[0] * across + plane.v[0] * up,
            plane.origin[1] + plane.u[1] * across + plane.v[1] * up,
            plane.origin[2] + plane.u[2] * across + plane.v[2] * up};
  }
};

// More fill lines than this per glyph are no longer visible as lines; the
// cap keeps a hostile count from asking for billions of segments.
constexpr int32_t kMaxHatch = 65536;

void add_hatch(const std::vector<std::vector<Point>>& contours, int32_t hatch, const GlyphPlacer& place,
               std::vector<WorldSegment>& out) {
  float lo = INFINITY, hi = -INFINITY;
  for (const auto& line : contours)
    for (const Point& p : line) {
      if (std::isnan(p.y)) continue;
      lo = std::min(lo, p.y);
      hi = std::max(hi, p.y);
    }
  // Also false when there were no usable points, as lo and hi are then still infinite.
  if (!(hi > lo)) return;
  hatch = std::min(hatch, kMaxHatch);
  std::vector<float> xs;
  for (int32_t i = 0; i < hatch; ++i) {
    // Lines sit at the middle of equal bands: a height of 0 to 1 with 4 lines gives 0.125, 0.375,
    // 0.625 and 0.875.
    const float yy = lo + (static_cast<float>(i) + 0.5f) * (hi - lo) / static_cast<float>(hatch);
    xs.clear();
    for (const auto& line : contours) {
      const size_t n = line.size();
      if (n < 2) continue;
      for (size_t k = 0; k < n; ++k) {
        const Point a = line[k];
        const Point b = line[(k + 1) % n];
        if (k + 1 == n && std::fabs(b.x - a.x) < 0.000001f && std::fabs(b.y - a.y) < 0.000001f) continue;
        // The half-open test counts a vertex shared by two rising edges once, and it skips
        // horizontal edges, which would divide by zero.
        if ((a.y <= yy && yy < b.y) || (b.y <= yy && yy < a.y))
          xs.push_back(a.x + (yy - a.y) / (b.y - a.y) * (b.x - a.x));
      }
    }
    std::sort(xs.begin(), xs.end());
    // Crossings 0.1, 0.3, 0.6 and 0.8 fill 0.1 to 0.3 and 0.6 to 0.8, leaving the hole open.
    for (size_t k = 0; k + 1 < xs.size(); k += 2) out.push_back({place(xs[k], yy), place(xs[k + 1], yy)});
  }
}

}  // namespace

std::vector<WorldSegment> text_segments_3d(FontTable& t, size_t font, const TextPlane& plane, std::string_view text,
                                           int32_t hatch) {
  std::vector<WorldSegment> out;
  GlyphPlacer place{plane, t.at(font).ascender, 0};
  for (size_t i = 0; i < text.size();) {
    const char32_t c = text::utf8_decode(text, i);
    const GlyphContours g = font_glyph_outline(t, font, c, 0.01f);
    for (const auto& line : g.contours)
      for (size_t k = 1; k < line.size(); ++k)
        out.push_back({place(line[k - 1].x, line[k - 1].y), place(line[k].x, line[k].y)});
    if (hatch > 0) add_hatch(g.contours, hatch, place, out);
    place.pen += g.advance;
  }
  return out;
}

}  // namespace tovu::font
