/*
 * Builds the point lists and colours that widgets are made of, and paints a finished WidgetDraw.
 * Shapes collect in two lists, and list order is paint order within each. The colour helpers work
 * channel by channel through the same two small conversions, so they truncate and saturate alike
 * and drop the top byte.
 */
#include "ui/widget_draw.h"

#include <algorithm>
#include <cmath>

#include "gfx/contour.h"
#include "gfx/span.h"

namespace tovu::ui {
namespace {

uint32_t chan(float v) {
  // Written as a negation so that NaN also gives 0; converting NaN to an integer is undefined.
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint32_t>(v);
}
float ch_of(uint32_t c, int shift) { return static_cast<float>((c >> shift) & 0xFF); }

}  // namespace

void WidgetDraw::fill_rect(uint32_t colour, float x, float y, float w, float h) {
  fill(colour, {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}});
}

void WidgetDraw::outline_rect(uint32_t colour, float x, float y, float w, float h) {
  // The first corner is repeated because strokes are not closed when painted.
  stroke(colour, {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}});
}

std::vector<Pt> arc_points(float cx, float cy, float r, float a0, float a1, uint32_t n) {
  std::vector<Pt> out;
  out.reserve(static_cast<size_t>(n) + 1);
  // n must be at least 1, as it divides the sweep. From 0 to pi with n = 4, five points lie 45
  // degrees apart.
  const float step = (a1 - a0) / static_cast<float>(n);
  for (uint32_t i = 0; i <= n; ++i) {
    const float a = a0 + static_cast<float>(i) * step;
    out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return out;
}

std::vector<Pt> octagon(float x, float y, float w, float h, float c) {
  return {{x + c, y},     {x + w - c, y}, {x + w, y + c}, {x + w, y + h - c}, {x + w - c, y + h},
          {x + c, y + h}, {x, y + h - c}, {x, y + c},     {x + c, y}};
}

uint32_t scale_rgb(uint32_t c, float k) {
  // Scaling 0x00D2FF by 0.5 gives 0x00697F: 210 becomes 105 and 127.5 is cut to 127.
  return (chan(ch_of(c, 16) * k) << 16) | (chan(ch_of(c, 8) * k) << 8) | chan(ch_of(c, 0) * k);
}

uint32_t lighten(uint32_t c, float k) {
  // Moves each channel towards 255 by the share k: 100 with k = 0.5 becomes 177.
  auto one = [&](int s) { const float v = ch_of(c, s); return chan(v + (255.0f - v) * k); };
  return (one(16) << 16) | (one(8) << 8) | one(0);
}

uint32_t mix_rgb(uint32_t a, uint32_t b, float t) {
  // A NaN t counts as 0 and so returns the channels of a.
  t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
  auto one = [&](int s) { const float va = ch_of(a, s); return chan(va + (ch_of(b, s) - va) * t); };
  return (one(16) << 16) | (one(8) << 8) | one(0);
}

void paint_widget(const gfx::PixelWindow& w, const WidgetDraw& d, bool additive) {
  // One contour is reused for the fills, but each is filled in its own call, so overlapping shapes
  // don't affect each other's winding.
  std::vector<gfx::Contour> one(1);
  for (const WidgetShape& s : d.fills) {
    one[0].clear();
    for (const Pt& p : s.points) one[0].push_back({p.x, p.y});
    // A fill is a closed polygon; the filler joins consecutive points only.
    if (s.points.size() > 1) {
      const Pt& a = s.points.front();
      const Pt& b = s.points.back();
      if (a.x != b.x || a.y != b.y) one[0].push_back({a.x, a.y});
    }
    gfx::fill_contours(w, s.colour, additive, one);
  }
  if (w.width == 0 || w.height == 0) return;
  for (const WidgetShape& s : d.strokes)
    for (size_t i = 1; i < s.points.size(); ++i) {
      const Pt& a = s.points[i - 1];
      const Pt& b = s.points[i];
      gfx::draw_line_wu(w, s.colour, additive, a.x, a.y, b.x, b.y);
    }
}

}  // namespace tovu::ui
