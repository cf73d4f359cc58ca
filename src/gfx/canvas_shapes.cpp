/*
 * Draws circles, discs, polygons and pulsing sparkles straight into a pixel window. Circles and
 * discs set pixels through put, which checks bounds and applies the mode. Polygons are closed and
 * clipped by polygon_for_fill before fill_contours rasterises them, and sparkles are built from
 * draw_line_wu strokes. Nothing is kept between calls.
 */
#include "gfx/canvas_shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gfx/span.h"

namespace tovu::gfx {
namespace {

void put(const PixelWindow& w, int64_t x, int64_t y, uint32_t colour, uint8_t mode) {
  if (x < 0 || y < 0 || static_cast<uint64_t>(x) >= w.width || static_cast<uint64_t>(y) >= w.height) return;
  const size_t i = static_cast<size_t>(y) * w.width + static_cast<size_t>(x);
  // The buffer may hold fewer pixels than width x height, so the index is checked as well.
  if (i >= w.count) return;
  if (mode == 0) {
    w.pixels[i] = colour;
    return;
  }
  const uint32_t d = w.pixels[i];
  // Adds one channel at a time so a sum cannot carry into its neighbour: 200 + 100 is held at 255.
  auto ch = [&](int shift) { return std::min(((d >> shift) & 0xFF) + ((colour >> shift) & 0xFF), 255u); };
  w.pixels[i] = rgb(ch(16), ch(8), ch(0));
}

// Requires at least one full row of pixels, and a non-zero width that draw_disc can divide by.
bool usable(const PixelWindow& w) { return w.width > 0 && w.height > 0 && w.pixels && w.count >= w.width; }

}  // namespace

void draw_circle_outline(const PixelWindow& w, int32_t cx, int32_t cy, int32_t r, uint32_t colour, uint8_t mode) {
  if (r <= 0 || !usable(w)) return;
  r = std::min(r, kMaxCircleRadius);
  // d tells whether the next step keeps y or lowers it. Radius 3 visits (0,3), (1,3) and (2,2),
  // then stops as x passes y; mirroring that eighth gives the whole circle. The 64-bit values keep
  // a centre near the int32 limits from overflowing.
  int64_t x = 0, y = r, d = 3 - 2 * static_cast<int64_t>(r);
  const int64_t X = cx, Y = cy;
  while (y >= x) {
    put(w, X + x, Y + y, colour, mode);
    put(w, X - x, Y + y, colour, mode);
    put(w, X + x, Y - y, colour, mode);
    put(w, X - x, Y - y, colour, mode);
    put(w, X + y, Y + x, colour, mode);
    put(w, X - y, Y + x, colour, mode);
    put(w, X + y, Y - x, colour, mode);
    put(w, X - y, Y - x, colour, mode);
    if (d < 0) {
      d += 4 * x + 6;
    } else {
      d += 4 * (x - y) + 10;
      y -= 1;
    }
    x += 1;
  }
}

void draw_disc(const PixelWindow& w, int32_t cx, int32_t cy, int32_t r, uint32_t colour, uint8_t mode) {
  if (r < 1 || !usable(w)) return;
  const int64_t R = r, X = cx, Y = cy;
  // Counts only rows the buffer holds in full, which may be fewer than the height.
  const int64_t rows = static_cast<int64_t>(std::min<size_t>(w.height, w.count / w.width));
  const int64_t cols = static_cast<int64_t>(w.width);
  // Only the rows and columns on the canvas are visited.
  const int64_t dy0 = std::max(-R, -Y), dy1 = std::min(R, rows - 1 - Y);
  for (int64_t dy = dy0; dy <= dy1; ++dy) {
    const int64_t y = Y + dy;
    // Half the row's width is the root of R² - dy², rounded down: for R = 5 and dy = 3 it is
    // sqrt(2 x 8) = 4. The factored product fits 64 bits even for the largest radius.
    const double prod = static_cast<double>((R - dy) * (R + dy));
    const int64_t half = static_cast<int64_t>(std::sqrt(prod));
    const int64_t dx0 = std::max(-half, -X), dx1 = std::min(half, cols - 1 - X);
    for (int64_t dx = dx0; dx <= dx1; ++dx) put(w, X + dx, y, colour, mode);
  }
}

// Tests the bounding box first, so a polygon wholly outside or inside skips the cutting. Otherwise
// the ring is cut against one edge of the rectangle after another, each pass working on the
// previous result.
Contour polygon_for_fill(std::vector<PointF> pts, const std::optional<ClipRect>& clip) {
  if (pts.size() < 3) return {};
  const PointF first = pts.front(), last = pts.back();
  if (!(first.x == last.x) || !(first.y == last.y)) pts.push_back(first);
  if (!clip) return pts;
  const float x0 = static_cast<float>(clip->x0), y0 = static_cast<float>(clip->y0);
  const float x1 = static_cast<float>(clip->x1), y1 = static_cast<float>(clip->y1);
  float minx = std::numeric_limits<float>::infinity(), miny = minx, maxx = -minx, maxy = -minx;
  for (const PointF& p : pts) {
    // NaN coordinates are left out of the bounds. If every x or every y is NaN, the infinities
    // remain and the outside test below returns empty.
    if (!std::isnan(p.x)) minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
    if (!std::isnan(p.y)) miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
  }
  if (maxx < x0 || maxy < y0 || minx > x1 || miny > y1) return {};
  if (minx >= x0 && miny >= y0 && maxx <= x1 && maxy <= y1) return pts;
  // Four half-planes in order: x >= x0, x <= x1, y >= y0, y <= y1.
  auto cut = [](const std::vector<PointF>& in, auto dist) {
    std::vector<PointF> out;
    out.reserve(in.size() + 4);
    for (size_t i = 0; i < in.size(); ++i) {
      const PointF p = in[i], q = in[(i + 1) % in.size()];
      const float dp = dist(p), dq = dist(q);
      if (dp >= 0) out.push_back(p);
      if ((dp >= 0) != (dq >= 0)) {
        // With dp = 2 and dq = -6 the crossing lies a quarter of the way from p to q. Differing
        // sides mean the divisor is not zero.
        const float t = dp / (dp - dq);
        out.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
      }
    }
    return out;
  };
  pts = cut(pts, [&](PointF p) { return p.x - x0; });
  if (pts.size() < 3) return {};
  pts = cut(pts, [&](PointF p) { return x1 - p.x; });
  if (pts.size() < 3) return {};
  pts = cut(pts, [&](PointF p) { return p.y - y0; });
  if (pts.size() < 3) return {};
  pts = cut(pts, [&](PointF p) { return y1 - p.y; });
  if (pts.size() < 3) return {};
  // Cutting may have removed the closing copy, so the ring is closed again; a repeated point only
  // adds an edge of no length.
  pts.push_back(pts.front());
  return pts;
}

void draw_polygon(const PixelWindow& w, uint32_t colour, bool additive, std::vector<PointF> points,
                  const std::optional<ClipRect>& clip) {
  Contour c = polygon_for_fill(std::move(points), clip);
  if (c.empty()) return;
  fill_contours(w, colour, additive, {std::move(c)});
}

void draw_sparkles(const PixelWindow& w, uint32_t colour, bool additive, float x, float y, float width, float height,
                   int32_t count, float time) {
  if (count <= 0) return;
  count = std::min(count, kMaxSparkles);
  const float R = static_cast<float>((colour >> 16) & 0xFF), G = static_cast<float>((colour >> 8) & 0xFF),
              B = static_cast<float>(colour & 0xFF);
  // Each glint pulses once every 2π / 3, about 2.09 units of time.
  const float phase0 = 3.0f * time;
  const float two_pi = 6.28318530717958647692f;
  for (int32_t i = 0; i < count; ++i) {
    // Position and starting phase come only from the index, so a glint stays in place from frame
    // to frame while time changes its brightness and size. For index 0 the x bits are 889, placing
    // it at 0.869 of the width.
    const uint32_t k = 0x9E3779B9u + static_cast<uint32_t>(i) * 0x9E3779B1u;
    const float px = x + static_cast<float>((k >> 8) & 1023) / 1023.0f * width;
    const float py = y + static_cast<float>((k >> 18) & 1023) / 1023.0f * height;
    const float s = 0.5f + 0.5f * std::sin(static_cast<float>(i) + static_cast<float>(k & 255) / 255.0f * two_pi + phase0);
    // Squaring shortens the bright peaks: halfway through the swing, s = 0.5 gives a quarter of
    // the colour.
    const float b = s * s;
    auto ch = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f)); };
    const uint32_t c = rgb(ch(b * R), ch(b * G), ch(b * B));
    // Arms grow from 1.5 to 6.5 pixels with s; the 0.55 keeps the diagonal strokes shorter than
    // the upright ones.
    const float L = 5.0f * s + 1.5f, D = 0.55f * L;
    draw_line_wu(w, c, additive, px - L, py, px + L, py);
    draw_line_wu(w, c, additive, px, py - L, px, py + L);
    draw_line_wu(w, c, additive, px - D, py - D, px + D, py + D);
    draw_line_wu(w, c, additive, px - D, py + D, px + D, py - D);
  }
}

}  // namespace tovu::gfx
