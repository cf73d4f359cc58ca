/*
 * Fills polygons and draws arcs straight into a pixel window. Both fillers turn contours into
 * edges with build_edges, gather the crossings of a sample line with collect, and walk them left
 * to right with a running winding sum, filling where it is not zero. fill_contours adds up
 * fractional coverage from four sample lines per row and blends, while fill_segment_shape samples
 * once per row and writes whole pixels. Arcs are split into chords for the line drawers.
 */
#include "gfx/contour.h"

#include <algorithm>
#include <cmath>

#include "gfx/span.h"

namespace tovu::gfx {
namespace {

// An edge is stored from its smaller y to its larger one, whichever way the contour ran; winding
// keeps that direction, 1 for growing y and -1 for falling y.
struct Edge {
  float y_min, y_max, x_at_min, dxdy;
  int32_t winding;
};
struct Crossing {
  float x;
  int32_t winding;
};
// Starts inside out, so the first finite segment sets all four limits.
struct Bounds {
  float min_x = INFINITY, max_x = -INFINITY, min_y = INFINITY, max_y = -INFINITY;
};

std::vector<Edge> build_edges(const std::vector<Contour>& contours, Bounds& b) {
  std::vector<Edge> edges;
  for (const Contour& c : contours) {
    for (size_t i = 0; i + 1 < c.size(); ++i) {
      const PointF p = c[i], q = c[i + 1];
      // A segment with a NaN or infinite end is left out before it can reach the bounds.
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y)) continue;
      b.min_x = std::min({b.min_x, p.x, q.x});
      b.max_x = std::max({b.max_x, p.x, q.x});
      b.min_y = std::min({b.min_y, p.y, q.y});
      b.max_y = std::max({b.max_y, p.y, q.y});
      // A level segment has no usable slope and separates no sample rows, so it yields no edge,
      // though it has already widened the bounds.
      if (std::fabs(static_cast<double>(p.y) - q.y) < 1e-9) continue;
      const bool down = p.y < q.y;
      const PointF top = down ? p : q, bottom = down ? q : p;
      // A segment from (4, 10) to (0, 2) is stored with y 2 to 10, x_at_min 0, dxdy 0.5 and
      // winding -1.
      edges.push_back({top.y, bottom.y, top.x, (bottom.x - top.x) / (bottom.y - top.y), down ? 1 : -1});
    }
  }
  return edges;
}

bool x_less(const Crossing& a, const Crossing& b) { return a.x < b.x; }  // false when either is NaN

// Insertion sort up to 20 crossings, bottom-up merge sort above. Both are stable and stay within
// the vector even when a NaN makes x_less inconsistent, which std::sort does not promise. tmp is
// scratch space that callers keep from row to row to save allocations.
void sort_crossings(std::vector<Crossing>& v, std::vector<Crossing>& tmp) {
  if (v.size() < 2) return;
  if (v.size() <= 20) {
    for (size_t i = 1; i < v.size(); ++i) {
      const Crossing c = v[i];
      size_t j = i;
      while (j > 0 && x_less(c, v[j - 1])) {
        v[j] = v[j - 1];
        --j;
      }
      v[j] = c;
    }
    return;
  }
  tmp.resize(v.size());
  for (size_t width = 1; width < v.size(); width *= 2) {
    for (size_t lo = 0; lo < v.size(); lo += 2 * width) {
      const size_t mid = std::min(lo + width, v.size()), hi = std::min(lo + 2 * width, v.size());
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) tmp[k++] = x_less(v[j], v[i]) ? v[j++] : v[i++];
      while (i < mid) tmp[k++] = v[i++];
      while (j < hi) tmp[k++] = v[j++];
    }
    // Each pass merges from v into tmp, so swapping leaves the newest order in v however many
    // passes run.
    v.swap(tmp);
  }
}

void collect(const std::vector<Edge>& edges, float ys, std::vector<Crossing>& out, std::vector<Crossing>& tmp) {
  out.clear();
  // The range includes y_min but not y_max, so a vertex joining edges 0 to 5 and 5 to 9 is counted
  // once at ys = 5, by the second edge.
  for (const Edge& e : edges)
    if (e.y_min <= ys && ys < e.y_max) out.push_back({(ys - e.y_min) * e.dxdy + e.x_at_min, e.winding});
  sort_crossings(out, tmp);
}

uint32_t chan(float v) {
  if (!(v > 0)) return 0;
  return v >= 255.0f ? 255u : static_cast<uint32_t>(v);
}

}  // namespace

void fill_contours(const PixelWindow& w, uint32_t colour, bool additive, const std::vector<Contour>& contours) {
  if (w.width == 0 || w.height == 0) return;
  Bounds b;
  const std::vector<Edge> edges = build_edges(contours, b);
  if (edges.empty()) return;
  // The box is rounded outwards so partly covered border pixels are included, then cut to the
  // window. cov holds one entry per column of this box, not of the window.
  const int64_t cx0 = std::max<int64_t>(sat_i32(std::floor(b.min_x)), 0);
  const int64_t cx1 = std::min<int64_t>(sat_i32(std::ceil(b.max_x)), static_cast<int64_t>(w.width));
  const int64_t ry0 = std::max<int64_t>(sat_i32(std::floor(b.min_y)), 0);
  const int64_t ry1 = std::min<int64_t>(sat_i32(std::ceil(b.max_y)), static_cast<int64_t>(w.height));
  if (!(cx0 < cx1 && ry0 < ry1)) return;
  const size_t n = static_cast<size_t>(cx1 - cx0);
  const float fn = static_cast<float>(n), fcx0 = static_cast<float>(cx0);
  std::vector<float> cov(n);
  std::vector<Crossing> xs, tmp;
  xs.reserve(16);
  const float sr = static_cast<float>((colour >> 16) & 0xFF), sg = static_cast<float>((colour >> 8) & 0xFF),
              sb = static_cast<float>(colour & 0xFF);
  for (int64_t y = ry0; y < ry1; ++y) {
    std::fill(cov.begin(), cov.end(), 0.0f);
    for (int s = 0; s < 4; ++s) {
      // The four sample lines lie at y + 0.125, 0.375, 0.625 and 0.875, and each can add at most
      // 0.25 to a pixel.
      collect(edges, static_cast<float>(y) + (static_cast<float>(s) + 0.5f) * 0.25f, xs, tmp);
      if (xs.size() < 2) continue;
      int32_t wind = 0;
      for (size_t k = 0; k + 1 < xs.size(); ++k) {
        // The sum after crossing k holds for the span up to crossing k + 1. It must be updated
        // before any skip, or later spans would see a wrong winding.
        wind += xs[k].winding;
        if (wind == 0 || !(xs[k].x < xs[k + 1].x)) continue;
        const float p = std::max(xs[k].x - fcx0, 0.0f);
        const float q = std::min(xs[k + 1].x - fcx0, fn);
        if (!(p < q)) continue;
        const size_t l = sat_usize(std::floor(p));
        const size_t r = std::min(n, sat_usize(std::ceil(q)));
        if (l >= n) continue;
        // Here r is greater than l, so r - l cannot wrap. A span from 2.25 to 4.5 has l = 2 and r
        // = 5: column 2 gains 0.1875, column 3 gains 0.25 and column 4 gains 0.125.
        if (r - l == 1) {
          cov[l] += (q - p) * 0.25f;
        } else {
          cov[l] += (static_cast<float>(l + 1) - p) * 0.25f;
          for (size_t i = l + 1; i + 1 < r; ++i) cov[i] += 0.25f;
          if (r - 1 > l) cov[r - 1] += (q - static_cast<float>(r - 1)) * 0.25f;
        }
      }
    }
    for (size_t k = 0; k < n; ++k) {
      const float c = cov[k];
      const size_t x = static_cast<size_t>(cx0) + k;
      if (!(c > 0) || x >= w.width) continue;
      const size_t i = static_cast<size_t>(y) * w.width + x;
      if (i >= w.count) continue;
      // Four full sample lines add up to 1; the limit keeps 1 - a from falling below zero through
      // rounding.
      const float a = std::min(c, 1.0f);
      const uint32_t d = w.pixels[i];
      const float dr = static_cast<float>((d >> 16) & 0xFF), dg = static_cast<float>((d >> 8) & 0xFF),
                  db = static_cast<float>(d & 0xFF);
      uint32_t r, g, bl;
      // Additive mode scales only the new colour by coverage and keeps the old one whole;
      // otherwise coverage weighs one against the other.
      if (additive) {
        r = chan(std::min(a * sr + dr, 255.0f));
        g = chan(std::min(a * sg + dg, 255.0f));
        bl = chan(std::min(a * sb + db, 255.0f));
      } else {
        r = chan(a * sr + (1 - a) * dr);
        g = chan(a * sg + (1 - a) * dg);
        bl = chan(a * sb + (1 - a) * db);
      }
      w.pixels[i] = rgb(r, g, bl) | kKeepMarker;
    }
  }
}

void fill_segment_shape(const PixelWindow& w, uint32_t colour, bool additive, const std::vector<Contour>& contours) {
  if (w.width == 0 || w.height == 0) return;
  Bounds b;
  const std::vector<Edge> edges = build_edges(contours, b);
  if (edges.empty()) return;
  // Only rows are bounded here, as each span is cut to the window's width on its own below.
  const int64_t ry0 = std::max<int64_t>(sat_i32(std::floor(b.min_y)), 0);
  const int64_t ry1 = std::min<int64_t>(sat_i32(std::ceil(b.max_y)), static_cast<int64_t>(w.height));
  if (!(ry0 < ry1)) return;
  std::vector<Crossing> xs, tmp;
  xs.reserve(16);
  for (int64_t y = ry0; y < ry1; ++y) {
    collect(edges, static_cast<float>(y) + 0.5f, xs, tmp);
    int32_t wind = 0;
    for (size_t k = 0; k + 1 < xs.size(); ++k) {
      wind += xs[k].winding;
      if (wind == 0) continue;
      // The right end is exclusive, and neighbouring spans round their shared crossing to the same
      // column. They therefore neither leave a gap nor touch a pixel twice, which would show in
      // additive mode.
      const int64_t xs0 = std::max<int64_t>(round_i32(xs[k].x), 0);
      const int64_t xe = std::min<int64_t>(round_i32(xs[k + 1].x), static_cast<int64_t>(w.width));
      for (int64_t x = xs0; x < xe; ++x) {
        const size_t i = static_cast<size_t>(y) * w.width + static_cast<size_t>(x);
        // The index only grows along the row, so the rest of the span lies outside too.
        if (i >= w.count) break;
        uint32_t& p = w.pixels[i];
        if (additive) {
          const uint32_t r = std::min(((p >> 16) & 0xFF) + ((colour >> 16) & 0xFF), 255u);
          const uint32_t g = std::min(((p >> 8) & 0xFF) + ((colour >> 8) & 0xFF), 255u);
          const uint32_t bl = std::min((p & 0xFF) + (colour & 0xFF), 255u);
          p = rgb(r, g, bl) | kKeepMarker;
        } else {
          p = colour | kKeepMarker;
        }
      }
    }
  }
}

void draw_arc(const PixelWindow& w, uint32_t colour, bool anti_alias, bool additive, float cx, float cy, float radius,
              float start, float end, uint32_t segments) {
  if (w.width == 0 || w.height == 0) return;
  if (!(radius > 0) || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(radius) || !std::isfinite(start) ||
      !std::isfinite(end))
    return;
  const uint32_t count = segments == 0 ? 1 : segments;
  // The step keeps its sign, so an end below start draws the arc the other way round.
  const float step = (end - start) / static_cast<float>(count);
  float px = cx + radius * std::cos(start), py = cy + radius * std::sin(start);
  for (uint32_t i = 1; i <= count; ++i) {
    // Each angle is taken from start rather than from the previous one, so rounding errors do not
    // pile up along the arc.
    const float a = start + static_cast<float>(i) * step;
    const float nx = cx + radius * std::cos(a), ny = cy + radius * std::sin(a);
    if (anti_alias)
      draw_line_wu(w, colour, additive, px, py, nx, ny);
    else if (additive)
      draw_line_blend(w, colour, kBlendAdd, 1.0f, px, py, nx, ny);
    else
      draw_line_clipped(w, colour, px, py, nx, ny);
    px = nx;
    py = ny;
  }
}

// About one piece per unit of arc length, held to 8..1024. Radius 100 over half a turn has length
// 314.16 and gets 315 pieces.
uint32_t arc_default_segments(float radius, float start, float end) {
  // In f32, as the angles and radius arrive: a product that lands on a whole
  // number in f32 must not gain a piece from f64 rounding.
  const float raw = std::ceil(std::fabs((end - start) * radius));
  if (!(raw >= 8.0f)) return 8;  // also NaN
  return raw > 1024.0f ? 1024u : static_cast<uint32_t>(raw);
}

// Four pieces per unit of radius, from 28 at radius 7 to 512 at 128 and above; smaller, zero and
// negative radii get 24. The 64-bit product cannot overflow.
uint32_t circle_segments(int32_t radius) {
  const int64_t r = std::max<int64_t>(radius, 1);
  if (r < 7) return 24;
  return static_cast<uint32_t>(std::min<int64_t>(4 * r, 512));
}

}  // namespace tovu::gfx
