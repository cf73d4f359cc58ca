/*
 * Draws the px family of 2D shapes into a canvas, each call taking a clip, a colour and an
 * opacity. Axis-aligned shapes are rounded to whole pixels and handed to raster_span_fill, and
 * lines go through canvas_put_pixel; both clip again by themselves. Discs, rounded rectangles and
 * hatches compute coverage per pixel and write through mix_at, which does no bounds check, so
 * their clip must already lie within the canvas, as px_effective_clip makes it. The plural
 * routines loop over data arrays and build on these primitives.
 */
#include "gfx/px_draw.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "gfx/pixel_canvas.h"

namespace tovu::gfx {
namespace {

// Round half away from zero, saturating to i32 (NaN 0).
int32_t rnd(double v) { return sat_i32(std::round(v)); }
int32_t flo(double v) { return sat_i32(std::floor(v)); }
int32_t cei(double v) { return sat_i32(std::ceil(v)); }
// max(hi, lo + 1) without passing the i32 range.
int32_t at_least_one_past(int32_t hi, int32_t lo) {
  // The sum is formed in 64 bits because lo + 1 would overflow at INT32_MAX. For lo = 5 and hi = 5
  // the result is 6.
  return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(hi, int64_t{lo} + 1), INT32_MAX));
}

SpanContext span_ctx(const ClipRect& clip, uint32_t colour, uint32_t weight) {
  SpanContext s;
  s.clip_x0 = clip.x0;
  s.clip_y0 = clip.y0;
  s.clip_x1 = clip.x1;
  s.clip_y1 = clip.y1;
  s.r = (colour >> 16) & 0xFF;
  s.g = (colour >> 8) & 0xFF;
  s.b = colour & 0xFF;
  s.alpha = weight;
  return s;
}

// Mixes one pixel known to lie inside the clip.
void mix_at(Canvas& c, int64_t x, int64_t y, uint32_t colour, uint32_t k) {
  // Returning early leaves the pixel untouched, keep marker included. Any other weight clears that
  // marker.
  if (k == 0) return;
  uint32_t& p = c.pixels[static_cast<size_t>(y) * c.width + static_cast<size_t>(x)];
  if (k >= 256) {
    p = colour & 0xFFFFFF;
    return;
  }
  // Shifting down by 8 before shifting back by s drops the fraction, so no channel leaks into the
  // one below it.
  auto mix = [&](int s) { return ((((colour >> s) & 0xFF) * k + ((p >> s) & 0xFF) * (256 - k)) >> 8) << s; };
  p = mix(16) | mix(8) | mix(0);
}

uint32_t coverage_weight(float coverage, float alpha) {
  float v = coverage * alpha;
  v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
  // Truncation turns a product below 1/256 into weight 0, which mix_at then skips.
  return static_cast<uint32_t>(v * 256.0f);
}

struct Box {
  int64_t x0, y0, x1, y1;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};
// Works in 64 bits and intersects with the clip only, not with the canvas. Crossed bounds are
// allowed and count as empty.
Box cut(const ClipRect& clip, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  return {std::max<int64_t>(x0, clip.x0), std::max<int64_t>(y0, clip.y0), std::min<int64_t>(x1, clip.x1),
          std::min<int64_t>(y1, clip.y1)};
}

}  // namespace

uint32_t px_colour(double number, bool theme) {
  // NaN and out-of-range numbers are dealt with first because converting them to an integer is
  // undefined. Only the low 24 bits are kept.
  const double v = std::isnan(number) ? 0.0 : std::clamp(number, 0.0, 4294967295.0);
  const uint32_t c = static_cast<uint32_t>(v) & 0xFFFFFF;
  if (!theme) return c;
  static constexpr uint32_t kSwap[][2] = {{0x16171A, 0x040405}, {0x1B1B1B, 0x000000}, {0x1E1E22, 0x0A0A0C},
                                          {0x2D2D2D, 0x101010}, {0x3C3C3C, 0x1A1A1A}, {0x46464E, 0x303036},
                                          {0x4A4A4A, 0x262626}, {0x8C9098, 0xA8ACB4}, {0xCDD0D8, 0xF5F5F5}};
  // Only exact matches are replaced, and the first match returns at once, so a replacement is
  // never looked up again.
  for (const auto& s : kSwap)
    if (s[0] == c) return s[1];
  return c;
}

ClipRect px_effective_clip(const Canvas& c, const std::optional<ClipRect>& clip) {
  // Uses the rows the buffer really holds, so a canvas whose pixel vector is shorter than its
  // stated height is still drawn within bounds.
  const int64_t rows = c.width ? static_cast<int64_t>(std::min(c.height, c.pixels.size() / c.width)) : 0;
  const int64_t cols = rows ? static_cast<int64_t>(c.width) : 0;
  ClipRect r{0, 0, static_cast<int32_t>(std::min<int64_t>(cols, INT32_MAX)),
             static_cast<int32_t>(std::min<int64_t>(rows, INT32_MAX))};
  // Clips that do not overlap leave x0 at or beyond x1, or y0 beyond y1. That is passed on as it
  // is, and the drawing routines treat it as nothing to draw.
  if (clip) {
    r.x0 = std::max(r.x0, clip->x0);
    r.y0 = std::max(r.y0, clip->y0);
    r.x1 = std::min(r.x1, clip->x1);
    r.y1 = std::min(r.y1, clip->y1);
  }
  return r;
}

ClipRect px_clip_from(double x, double y, double w, double h) {
  // Rounds outward so that partly covered pixels stay inside: x = 1.5 with w = 2 becomes 1 to 4.
  return {flo(x), flo(y), cei(x + w), cei(y + h)};
}

uint32_t px_weight(float alpha) {
  const float a = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
  return static_cast<uint32_t>(a * 256.0f);
}

void px_rect(Canvas& c, const ClipRect& clip, double x, double y, double w, double h, uint32_t colour, float alpha) {
  const int32_t x0 = rnd(x), y0 = rnd(y);
  // The far edge is rounded from x + w rather than adding a rounded width, so rectangles that
  // share an edge meet without gap or overlap. Anything thinner than a pixel still gets one.
  const int32_t x1 = at_least_one_past(rnd(x + w), x0), y1 = at_least_one_past(rnd(y + h), y0);
  // Truncation would turn 0.999 into weight 255 and let a trace of the background through, so
  // nearly opaque values are taken as fully opaque.
  const uint32_t k = alpha >= 0.999f ? 256 : px_weight(alpha);
  raster_span_fill(c, span_ctx(clip, colour, k), x0, y0, x1, y1);
}

void px_outline(Canvas& c, const ClipRect& clip, double x, double y, double w, double h, uint32_t colour, float alpha) {
  const int32_t x0 = rnd(x), y0 = rnd(y), x1 = rnd(x + w), y1 = rnd(y + h);
  const uint32_t k = alpha >= 0.999f ? 256 : px_weight(alpha);
  const SpanContext s = span_ctx(clip, colour, k);
  // The edges are computed in 64 bits, since stepping one pixel from an extreme i32 value would
  // overflow, and are brought back into range here.
  auto span = [&](int64_t a, int64_t b, int64_t cc, int64_t d) {
    auto s32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    raster_span_fill(c, s, s32(a), s32(b), s32(cc), s32(d));
  };
  span(x0, y0, x1, int64_t{y0} + 1);
  span(x0, int64_t{y1} - 1, x1, y1);
  // The vertical sides leave out the top and bottom rows, so translucent corners are not blended a
  // second time.
  span(x0, int64_t{y0} + 1, int64_t{x0} + 1, int64_t{y1} - 1);
  span(int64_t{x1} - 1, int64_t{y0} + 1, x1, int64_t{y1} - 1);
}

void px_line(Canvas& c, const ClipRect& clip, double x0, double y0, double x1, double y1, uint32_t colour, float alpha) {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  // Walks along the longer axis, so the other coordinate moves by at most one pixel a step and the
  // line has no gaps. s and e are the ends on that axis, ms and me those on the other.
  const bool steep = std::fabs(y1 - y0) > std::fabs(x1 - x0);
  double s = steep ? y0 : x0, ms = steep ? x0 : y0;
  double e = steep ? y1 : x1, me = steep ? x1 : y1;
  if (e < s) {
    std::swap(s, e);
    std::swap(ms, me);
  }
  // For a line of practically no length the quotient would be 0 / 0 or meaningless, so a fixed
  // slope is used.
  const double gradient = std::fabs(e - s) < 1e-9 ? 1.0 : (me - ms) / (e - s);
  const int64_t rs = rnd(s), re = rnd(e);
  // Limits the walk to the clip plus two pixels on either side, so a very long line costs no more
  // than the clip's extent. The exact clipping is left to canvas_put_pixel.
  const int64_t lo = int64_t{steep ? clip.y0 : clip.x0} - 2, hi = int64_t{steep ? clip.y1 : clip.x1} + 2;
  const int64_t m0 = std::max(rs, lo), m1 = std::min(re, hi);
  if (m0 > m1) return;
  // The walk starts on a whole pixel, so the cross coordinate is moved back to match. From (0.4,
  // 0) to (10.4, 5) the slope is 0.5, rs is 0 and m starts at -0.2.
  double m = ms + gradient * (static_cast<double>(rs) - s);
  // Jumps over the steps cut off in front of the clip, keeping m in line with M.
  if (m0 > rs) m += gradient * static_cast<double>(m0 - rs);
  SpanContext sc = span_ctx(clip, colour, 256);
  // canvas_put_pixel reads coverage_alpha and not the weight, so the opacity goes here.
  sc.coverage_alpha = alpha;
  for (int64_t M = m0; M <= m1; ++M) {
    const double f = std::floor(m);
    const double frac = m - f;
    const int32_t fi = sat_i32(f);
    const int32_t Mi = static_cast<int32_t>(M);
    if (steep) {
      // Splits the opacity between the two pixels either side of the true position: m = 3.25 gives
      // 0.75 to pixel 3 and 0.25 to pixel 4.
      canvas_put_pixel(c, sc, fi, Mi, 1.0 - frac);
      if (fi < INT32_MAX) canvas_put_pixel(c, sc, fi + 1, Mi, frac);
    } else {
      canvas_put_pixel(c, sc, Mi, fi, 1.0 - frac);
      if (fi < INT32_MAX) canvas_put_pixel(c, sc, Mi, fi + 1, frac);
    }
    m += gradient;
  }
}

void px_disc(Canvas& c, const ClipRect& clip, double cx, double cy, double r, uint32_t colour, float alpha, bool ring) {
  // The extra pixel on each side leaves room for the soft edge, which reaches beyond r.
  const Box b = cut(clip, flo(cx - r - 1), flo(cy - r - 1), cei(cx + r + 1), cei(cy + r + 1));
  if (b.empty()) return;
  const float fcx = static_cast<float>(cx), fcy = static_cast<float>(cy), fr = static_cast<float>(r);
  for (int64_t y = b.y0; y < b.y1; ++y)
    for (int64_t x = b.x0; x < b.x1; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - fcx, dy = static_cast<float>(y) + 0.5f - fcy;
      const float d = std::sqrt(dx * dx + dy * dy);
      // Distances are measured from pixel centres. A disc of radius 5 has coverage 1 at 4.5, 0.5
      // at 5 and 0 at 5.5. A ring peaks at the radius and fades out one pixel to either side.
      const float cov = ring ? std::clamp(1.0f - std::fabs(d - fr), 0.0f, 1.0f) : std::clamp(fr + 0.5f - d, 0.0f, 1.0f);
      // A NaN coverage fails this comparison as well, so such pixels are skipped.
      if (!(cov > 1.4e-45f)) continue;
      mix_at(c, x, y, colour, coverage_weight(cov, alpha));
    }
}

void px_rrect(Canvas& c, const ClipRect& clip, double x, double y, double w, double h, double radius, uint32_t colour,
              float alpha, bool outline) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y), fw = static_cast<float>(w),
              fh = static_cast<float>(h);
  // Caps the radius at half the shorter side, so a 10 x 6 box asked for 8 gets 3. Because fmin
  // ignores a NaN operand, a NaN radius becomes that cap, and a negative one becomes 0.
  const float r = std::max(0.0f, std::fmin(static_cast<float>(radius), std::fmin(fw / 2, fh / 2)));
  const Box b = cut(clip, flo(x), flo(y), cei(x + w), cei(y + h));
  if (b.empty()) return;
  const float cx = fx + fw / 2, cy = fy + fh / 2;
  // Columns from span_x0 up to span_x1 are at least 1.5 pixels clear of the corner zones. On inner
  // rows they are fully covered, so a fill can skip the distance formula there.
  const int64_t span_x0 = std::max<int64_t>(int64_t{flo(x)} + cei(r) + 2, b.x0);
  const int64_t span_x1 = std::min<int64_t>(int64_t{cei(x + w)} - cei(r) - 2, b.x1);
  const uint32_t span_k = px_weight(alpha);
  for (int64_t y_ = b.y0; y_ < b.y1; ++y_) {
    const float py = static_cast<float>(y_) + 0.5f;
    const bool inner_row = std::fabs(py - cy) <= fh / 2 - r - 1.5f;
    // An outline has no coverage this deep inside, so it draws nothing here, yet the loop below
    // still skips these columns.
    if (inner_row && !outline && span_x0 < span_x1)
      for (int64_t x_ = span_x0; x_ < span_x1; ++x_) mix_at(c, x_, y_, colour, span_k);
    for (int64_t x_ = b.x0; x_ < b.x1; ++x_) {
      if (inner_row && x_ >= span_x0 && x_ < span_x1) {
        // Moves to the last column of the span, and the loop's own increment then steps past it.
        x_ = span_x1 - 1;
        continue;
      }
      const float px = static_cast<float>(x_) + 0.5f;
      // qx and qy measure how far the pixel lies beyond the inner box left after taking the radius
      // off each side. Combined below they give the signed distance to the rounded edge, negative
      // inside.
      const float qx = std::fabs(px - cx) - (fw / 2 - r), qy = std::fabs(py - cy) - (fh / 2 - r);
      const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
      float sd = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
      // Recentres on a line half a pixel inside the edge, so the coverage falls to zero at the
      // edge itself and one pixel further in.
      if (outline) sd = std::fabs(sd + 0.5f);
      const float cov = std::clamp(0.5f - sd, 0.0f, 1.0f);
      if (!(cov > 1.4e-45f)) continue;
      mix_at(c, x_, y_, colour, coverage_weight(cov, alpha));
    }
  }
}

void px_hatch(Canvas& c, const ClipRect& clip, double x, double y, double w, double h, uint32_t colour, double angle,
              double spacing, double alpha) {
  const double a = std::min(alpha, 1.0);
  // The negated tests also reject NaN sizes and a NaN alpha, which std::min lets through.
  if (!(w >= 1) || !(h >= 1) || !(a > 0)) return;
  const double rad = angle * std::numbers::pi / 180.0;
  const double s = std::sin(rad), co = std::cos(rad);
  spacing = std::max(spacing, 1.0);
  // std::max returns a NaN first argument unchanged, so it needs this separate test. Spacing is
  // then at least 1 and can be divided by.
  if (std::isnan(spacing)) spacing = 1.0;
  const Box b = cut(clip, flo(x), flo(y), cei(x + w), cei(y + h));
  if (b.empty()) return;
  // Finds the smallest projection of the four corners onto the line normal. Lines are counted from
  // there, the first half a spacing in, so the pattern moves along with the rectangle.
  double base = std::numeric_limits<double>::infinity();
  for (double X : {x, x + w})
    for (double Y : {y, y + h}) base = std::min(base, X * s + Y * co);
  base += spacing / 2;
  for (int64_t j = b.y0; j < b.y1; ++j)
    for (int64_t i = b.x0; i < b.x1; ++i) {
      // Position of the pixel centre along the normal. At angle 0 this is j + 0.5, which makes the
      // lines horizontal.
      const double p = (static_cast<double>(j) + 0.5) * co + (static_cast<double>(i) + 0.5) * s;
      const double t = (p - base) / spacing;
      const double dist = spacing * std::fabs(t - std::round(t));
      if (!(dist < 1)) continue;
      // Weight falls linearly from the line's centre to zero one pixel away: a distance of 0.25 at
      // full alpha gives 192.
      const double v = (1 - dist) * a * 256.0;
      mix_at(c, i, j, colour, v >= 256 ? 256 : static_cast<uint32_t>(std::max(v, 0.0)));
    }
}

void px_bars(Canvas& c, const ClipRect& clip, double x, double y, double step, double scale,
             const std::vector<std::optional<double>>& values, uint32_t colour, double alpha) {
  const double a = std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 1.0);
  const uint32_t k = static_cast<uint32_t>(a * 256.0);
  const SpanContext sc = span_ctx(clip, colour, k);
  for (size_t i = 0; i < values.size(); ++i) {
    // A missing value draws nothing but keeps its slot, because positions come from the index.
    if (!values[i]) continue;
    const double hgt = scale * *values[i];
    if (!(hgt > 0)) continue;
    const double at = x + static_cast<double>(i) * step;
    const int32_t left = rnd(at);
    const int32_t right = at_least_one_past(rnd(at + std::max(step, 1.0)), left);
    const int32_t top = rnd(y - hgt);
    // The bar is mirrored about y: with y = 50 and a height of 10 it fills rows 40 to 59.
    const int32_t bottom = at_least_one_past(rnd(y + std::max(hgt, 0.5)), top);
    raster_span_fill(c, sc, left, top, right, bottom);
  }
}

void px_notes(Canvas& c, const ClipRect& clip, const std::vector<PxNote>& notes, const PxRollView& v) {
  const double range = std::max(v.key_range, 1.0);
  // Leaves room for the two-pixel note bars, so the lowest key still ends inside the view.
  const double draw_h = v.height - 3;
  const double right_edge = v.x0 + v.width;
  int64_t r0 = 0, r1 = 1;
  const bool looped = v.loop_length > 0.5;
  if (looped) {
    // Works out which repetitions of the loop are in sight. With x0 = 0, 10 pixels a beat, a loop
    // of 4 beats and 100 to 250 visible, r runs from 2 to 6.
    const double a = std::floor((v.visible_left - v.x0) / v.pixels_per_beat / v.loop_length);
    const double b = std::ceil((v.visible_right - v.x0) / v.pixels_per_beat / v.loop_length);
    // The upper bound keeps the conversion defined and leaves headroom for adding
    // kMaxRollRepetitions below. The lower one rules out repetitions before x0.
    r0 = std::isnan(a) ? 0 : static_cast<int64_t>(std::clamp(a, 0.0, 9.0e15));
    r1 = std::isnan(b) ? 0 : static_cast<int64_t>(std::clamp(b, 0.0, 9.0e15));
    r1 = std::min(r1, r0 + kMaxRollRepetitions);
  }
  for (int64_t r = r0; r < r1; ++r)
    for (size_t j = 0; j < notes.size(); ++j) {
      const PxNote& n = notes[j];
      if (looped && n.start >= v.loop_length) continue;
      const double vel = n.velocity ? *n.velocity * 200 + 30 : 30;
      const double left = v.pixels_per_beat * (n.start + static_cast<double>(r) * v.loop_length) + v.x0;
      if (left >= v.visible_right) continue;
      // Short notes are widened to 1.5 pixels to stay visible, and long ones are cut at the right
      // edge of the view.
      const double right = left + std::min(std::max(v.pixels_per_beat * n.length, 1.5), right_edge - left);
      if (right <= v.visible_left) continue;
      const double top = (1 - (n.key - v.lowest_key) / range) * draw_h + v.y0;
      const int32_t l = rnd(left);
      const int32_t rr = at_least_one_past(rnd(right), l);
      const uint32_t colour = (j % 2 == 0) ? v.colour_a : v.colour_b;
      // Opacity follows velocity within 40 to 230 of 255: a velocity of 0.5 gives 130, and a note
      // without one is raised from 30 to 40.
      const double cl = std::isnan(vel) ? 40.0 : std::clamp(vel, 40.0, 230.0);
      const uint32_t k = static_cast<uint32_t>(cl / 255.0 * 256.0);
      raster_span_fill(c, span_ctx(clip, colour, k), l, rnd(top), rr, rnd(top + 2));
    }
}

void px_dots(Canvas& c, const ClipRect& clip, const std::vector<double>& xs, const std::vector<double>& ys,
             const std::vector<double>& values, const std::vector<double>& selected, const PxDotsStyle& st) {
  // Uses the shortest of the three arrays. The selection may be shorter still, and dots beyond its
  // end count as unselected.
  const size_t n = std::min({xs.size(), ys.size(), values.size()});
  for (size_t j = 0; j < n; ++j) {
    if (!(values[j] > 0.05)) continue;
    if (j < selected.size() && selected[j] > 0.5) {
      // The hot colour is reached only by a dot that is also selected.
      const uint32_t col = static_cast<double>(j) == st.hot_index ? st.hot_colour : st.selected_colour;
      // Five pixels starting two before the point centre the square on it, and the plain dot does
      // the same with three.
      px_rect(c, clip, xs[j] - 2, ys[j] - 2, 5, 5, col, 1.0f);
    } else {
      px_rect(c, clip, xs[j] - 1, ys[j] - 1, 3, 3, st.colour, 1.0f);
    }
  }
}

void px_lines(Canvas& c, const ClipRect& clip, const std::vector<double>& from, const std::vector<double>& to,
              const std::vector<double>& xs, const std::vector<double>& ys, const std::vector<double>& visible,
              const std::vector<double>& selected, const PxLinesStyle& st) {
  const size_t n = std::min(from.size(), to.size());
  const size_t nodes = std::min({xs.size(), ys.size(), visible.size()});
  for (size_t j = 0; j < n; ++j) {
    const size_t a = sat_usize(from[j]), b = sat_usize(to[j]);
    // Oversized indices saturate in the conversion and are then rejected here, before any node
    // array is read.
    if (a >= nodes || b >= nodes) continue;
    if (!(visible[a] > 0.05) || !(visible[b] > 0.05)) continue;
    if (j < selected.size() && selected[j] > 0.5) {
      px_line(c, clip, xs[a], ys[a], xs[b], ys[b], st.selected_colour, 1.0f);
      // A fainter copy one pixel to the right thickens the selected line.
      px_line(c, clip, xs[a] + 1, ys[a], xs[b] + 1, ys[b], st.selected_colour, 0.6f);
    } else {
      px_line(c, clip, xs[a], ys[a], xs[b], ys[b], st.colour, st.alpha);
    }
  }
}

}  // namespace tovu::gfx
