/*
 * Draws lines and triangles into a window of packed-colour pixels, either opaque or blended, and
 * for triangles optionally against a depth buffer. Triangle fills hand walk_triangle a per-pixel
 * callback that turns edge values into weights, tests depth and then writes or blends. Lines work
 * in canvas coordinates and subtract row0 only when plotting, so a window may hold just some of
 * the canvas rows. The one piece of shared state is the perspective depth offset, which every
 * depth-tested pixel reads.
 */
#include "gfx/span.h"
#include "gfx/span_walk.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace tovu::gfx {
namespace {

// Relaxed ordering is enough because no other data is published through this value. It is read per
// pixel, so a change made during a fill affects the pixels still to come.
std::atomic<float> g_depth_offset{5.0f};

float span_clamp01(float v) {
  if (!(v > 0.0f)) return 0.0f;  // NaN and negatives
  return v > 1.0f ? 1.0f : v;
}

// Truncates: 254.9 gives 254. The two tests come first because converting NaN, a negative or an
// oversized float to an unsigned integer is undefined.
uint32_t chan_out(float v) {
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255u : static_cast<uint32_t>(v);
}

// Saturating per-channel add of an (optionally pre-scaled) colour.
uint32_t add_saturate(uint32_t dst, uint32_t src) {
  // Each channel is capped on its own, so 200 + 100 stops at 255 and does not carry into the next
  // channel.
  uint32_t r = std::min(((dst >> 16) & 0xFF) + ((src >> 16) & 0xFF), 255u);
  uint32_t g = std::min(((dst >> 8) & 0xFF) + ((src >> 8) & 0xFF), 255u);
  uint32_t b = std::min((dst & 0xFF) + (src & 0xFF), 255u);
  return rgb(r, g, b);
}

uint32_t scale_colour(uint32_t c, float k) {
  auto ch = [&](uint32_t v) { return static_cast<uint32_t>(static_cast<float>(v) * k); };
  return rgb(ch((c >> 16) & 0xFF), ch((c >> 8) & 0xFF), ch(c & 0xFF));
}

// The sRGB curve, taking a channel of 0 to 255 to linear light of 0 to 1.
float srgb_decode(float c) {
  float v = c / 255.0f;
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

uint32_t srgb_encode(float v) {
  v = std::clamp(v, 0.0f, 1.0f);
  float e = v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
  // Adding 0.5 turns chan_out's truncation into rounding: linear 0.5 encodes to about 188.
  return chan_out(std::clamp(e * 255.0f + 0.5f, 0.0f, 255.0f));
}

// The parameter one is the value of a full channel: 255 for stored values, 1 for linear light. m
// is the strength of the blend. Multiply with d = 200, s = 128, m = 1 and one = 255 gives about
// 100.4. A mode without a case of its own is an ordinary mix.
float blend_formula(float d, float s, float m, uint8_t mode, float one) {
  switch (mode) {
    case kBlendAdd: return std::min(d + s * m, one);
    case kBlendSubtract: return std::max(d - s * m, 0.0f);
    case kBlendMultiply: return d * (1 - m) + (d / one * s / one) * one * m;
    case kBlendScreen: return d * (1 - m) + (1 - (1 - d / one) * (1 - s / one)) * one * m;
    case kBlendOverlay: {
      float a = d / one, b = s / one;
      float o = a < 0.5f ? 2 * a * b : 1 - 2 * (1 - a) * (1 - b);
      return d * (1 - m) + o * one * m;
    }
    default: return d * (1 - m) + s * m;
  }
}

struct Weights {
  float w0, w1, w2;
};
// A corner's weight comes from the edge opposite it, so w0 uses e12. Edge values e01 = 1, e12 = 2,
// e20 = 1 give 0.5, 0.25, 0.25. Dividing by the signed sum makes either winding work, and a sliver
// with almost no area is refused before the division.
bool weights(float e01, float e12, float e20, Weights& out) {
  float s = e01 + e12 + e20;
  if (std::fabs(s) <= 1e-6f) return false;
  out = {e12 / s, e20 / s, e01 / s};
  return true;
}

// Depth is not linear across the screen under perspective, but 1 / (h + z) is, so that is what
// gets interpolated. With h = 5, halfway between depths 0 and 5 the result is about 1.67, not 2.5.
// If h is not finite or a corner is not in front of the viewpoint, the plain linear value stands.
float pixel_depth(const Weights& k, float z0, float z1, float z2) {
  float z = k.w0 * z0 + k.w1 * z1 + k.w2 * z2;
  float h = g_depth_offset.load(std::memory_order_relaxed);
  if (std::isfinite(h) && h + z0 > 1e-4f && h + z1 > 1e-4f && h + z2 > 1e-4f) {
    float r = k.w0 / (h + z0) + k.w1 / (h + z1) + k.w2 / (h + z2);
    if (r > 1e-12f) z = 1.0f / r - h;
  }
  return z;
}

// Expects non-negative window coordinates. The result may lie past the buffer, so callers compare
// it with count before using it.
size_t index_of(const PixelWindow& w, int32_t x, int32_t y) {
  return static_cast<size_t>(y) * w.width + static_cast<size_t>(x);
}

// The flat translucent pixel rule shared by the blend triangles.
void flat_translucent(const PixelWindow& w, int32_t x, int32_t y, uint32_t colour, uint32_t add_colour, uint8_t mode,
                      float m) {
  // add_colour already includes the opacity, worked out once per triangle, while the other modes
  // take the unscaled colour together with m. Mixing these up would apply the opacity twice or not
  // at all.
  if (mode == kBlendAdd) {
    size_t i = index_of(w, x, y);
    if (i < w.count) w.pixels[i] = add_saturate(w.pixels[i], add_colour);
  } else {
    blend_pixel(w, x, y, colour, m, mode, false);
  }
}

uint32_t gouraud_colour(const Weights& k, const ColourVertex& a, const ColourVertex& b, const ColourVertex& c,
                        const GouraudStyle& st) {
  auto ch = [&](int shift) {
    return k.w0 * static_cast<float>((a.colour >> shift) & 0xFF) + k.w1 * static_cast<float>((b.colour >> shift) & 0xFF) +
           k.w2 * static_cast<float>((c.colour >> shift) & 0xFF);
  };
  float r = ch(16), g = ch(8), bl = ch(0);
  // Band counts of 0 and 1 both leave the shading smooth.
  if (st.bands > 1) band_colour(r, g, bl, st.bands, st.band_softness);
  auto out = [](float v) { return chan_out(std::clamp(v, 0.0f, 255.0f)); };
  return rgb(out(r), out(g), out(bl));
}

// Shared by both Gouraud fills; a null d means no depth test.
void gouraud_common(const PixelWindow& w, const DepthWindow* d, const ColourVertex& a, const ColourVertex& b,
                    const ColourVertex& c, const GouraudStyle& st) {
  const bool translucent = st.mode != 0 || st.opacity < 0.999f;
  walk_triangle(w, a.x, a.y, b.x, b.y, c.x, c.y, [&](int32_t x, int32_t y, float e01, float e12, float e20) {
    Weights k;
    if (!weights(e01, e12, e20, k)) return;
    size_t i = index_of(w, x, y);
    if (i >= w.count) return;
    if (d) {
      if (i >= d->count) return;
      float z = pixel_depth(k, a.z, b.z, c.z);
      // Strictly nearer wins, so at equal depth the first pixel drawn stays. The negated form also
      // rejects a NaN depth.
      if (!(z < d->depth[i])) return;
      // Translucent pixels are tested but leave the depth alone, so they do not hide what is drawn
      // behind them later.
      if (!translucent) d->depth[i] = z;
    }
    uint32_t col = gouraud_colour(k, a, b, c, st);
    if (translucent) {
      blend_pixel(w, x, y, col, st.opacity, st.mode, false);
      // blend_pixel rewrites the whole pixel, so the marker is added after it.
      if (st.mark) w.pixels[i] |= kKeepMarker;
    } else {
      w.pixels[i] = col | (st.mark ? kKeepMarker : 0u);
    }
  });
}

}  // namespace

void set_perspective_depth_offset(float offset) { g_depth_offset.store(offset, std::memory_order_relaxed); }
float perspective_depth_offset() { return g_depth_offset.load(std::memory_order_relaxed); }

void blend_pixel(const PixelWindow& w, int32_t x, int32_t y, uint32_t colour, float opacity, uint8_t mode,
                 bool linear) {
  if (x < 0 || y < 0 || static_cast<size_t>(x) >= w.width || static_cast<size_t>(y) >= w.height) return;
  const float m = span_clamp01(opacity);
  // Zero, negative and NaN opacity leave the pixel untouched.
  if (!(m > 0.0f)) return;
  const size_t i = index_of(w, x, y);
  if (i >= w.count) return;
  const uint32_t dst = w.pixels[i];
  uint32_t out[3];
  for (int c = 0; c < 3; ++c) {
    const int shift = 16 - 8 * c;
    const float s = static_cast<float>((colour >> shift) & 0xFF);
    const float d = static_cast<float>((dst >> shift) & 0xFF);
    // The linear path decodes both colours, blends on a scale of 0 to 1 and rounds when encoding.
    // The direct path blends the stored values and truncates.
    if (linear) {
      out[c] = srgb_encode(blend_formula(srgb_decode(d), srgb_decode(s), m, mode, 1.0f));
    } else {
      out[c] = chan_out(blend_formula(d, s, m, mode, 255.0f));
    }
  }
  w.pixels[i] = rgb(out[0], out[1], out[2]);
}

void plot_coverage(const PixelWindow& w, const LineContext& line, int32_t major, int32_t minor, float coverage) {
  // Undoes the axis swap draw_line_wu makes for steep lines.
  const int32_t x = line.steep ? minor : major;
  const int32_t y = line.steep ? major : minor;
  if (x < 0 || y < 0 || static_cast<size_t>(x) >= line.width || static_cast<size_t>(y) >= line.height) return;
  // Rows above the window must be dropped before row0 is subtracted, because the unsigned
  // difference would wrap.
  if (static_cast<size_t>(y) < line.row0) return;
  const float f = span_clamp01(coverage);
  if (!(f > 0.0f)) return;
  const size_t i = (static_cast<size_t>(y) - line.row0) * line.width + static_cast<size_t>(x);
  if (i >= w.count) return;
  const uint32_t dst = w.pixels[i];
  uint32_t out[3];
  for (int c = 0; c < 3; ++c) {
    const int shift = 16 - 8 * c;
    const float s = static_cast<float>((line.colour >> shift) & 0xFF);
    const float d = static_cast<float>((dst >> shift) & 0xFF);
    out[c] = chan_out(line.additive ? std::min(d + s * f, 255.0f) : d * (1 - f) + s * f);
  }
  w.pixels[i] = rgb(out[0], out[1], out[2]) | kKeepMarker;
}

// Cohen-Sutherland clipping against 0..xl and 0..yl, both ends inclusive. The end points are
// changed in place, and may be partly moved even when the result is false.
bool clip_line_rect(float& x0, float& y0, float& x1, float& y1, float xl, float yl) {
  auto code = [&](float x, float y) {
    int c = 0;
    if (x < 0) c |= 1;
    if (x > xl) c |= 2;
    if (y < 0) c |= 4;
    if (y > yl) c |= 8;
    return c;
  };
  int c0 = code(x0, y0), c1 = code(x1, y1);
  // Each step puts one end on a boundary; a handful of steps always settles.
  for (int guard = 0; guard < 16; ++guard) {
    if ((c0 | c1) == 0) return true;
    // A shared bit means both ends lie beyond the same side, so no part can be visible.
    if (c0 & c1) return false;
    const bool first = c0 != 0;
    const int c = first ? c0 : c1;
    float x, y;
    // The other end cannot also be left of 0, or the test above would have returned, so x1 - x0 is
    // not zero. The line (-10, 0) to (10, 20) gets its first end moved to (0, 10).
    if (c & 1) {
      x = 0;
      y = y0 + (y1 - y0) * (0 - x0) / (x1 - x0);
    } else if (c & 2) {
      x = xl;
      y = y0 + (y1 - y0) * (xl - x0) / (x1 - x0);
    } else if (c & 4) {
      x = x0 + (x1 - x0) * (0 - y0) / (y1 - y0);
      y = 0;
    } else {
      x = x0 + (x1 - x0) * (yl - y0) / (y1 - y0);
      y = yl;
    }
    if (first) {
      x0 = x;
      y0 = y;
      c0 = code(x0, y0);
    } else {
      x1 = x;
      y1 = y;
      c1 = code(x1, y1);
    }
  }
  return false;
}

namespace {
// Plots both ends, and a single point once. Sums are 64-bit because the distance between two
// 32-bit coordinates may not fit in 32 bits. From (0, 0) to (4, 2) it plots (0, 0), (1, 1), (2,
// 1), (3, 2), (4, 2).
template <class Plot>
void bresenham(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Plot&& plot) {
  int64_t x = x0, y = y0;
  const int64_t dx = std::llabs(int64_t{x1} - x0), dy = -std::llabs(int64_t{y1} - y0);
  const int64_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int64_t err = dx + dy;
  for (;;) {
    plot(x, y);
    if (x == x1 && y == y1) break;
    // Both tests use the same e2, so one step can move along x and y together.
    const int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}
// Line drawing checks this first because NaN fails every comparison in clip_line_rect and would
// pass as inside.
bool finite4(float a, float b, float c, float d) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}
}  // namespace

void draw_line_blend(const PixelWindow& w, uint32_t colour, uint8_t mode, float opacity, float x0, float y0, float x1,
                     float y1) {
  if (w.width == 0 || w.height == 0 || !finite4(x0, y0, x1, y1)) return;
  // Clips to the whole canvas, not to the window, so windows over different rows of one canvas
  // trace the same pixels and the line meets at their borders.
  if (!clip_line_rect(x0, y0, x1, y1, static_cast<float>(w.width - 1), static_cast<float>(w.rows_total() - 1))) return;
  uint32_t add_colour = colour & 0xFFFFFF;
  if (mode == kBlendAdd && opacity < 0.999f) add_colour = scale_colour(add_colour, std::max(opacity, 0.0f));
  bresenham(sat_i32(x0), sat_i32(y0), sat_i32(x1), sat_i32(y1), [&](int64_t x, int64_t y) {
    y -= static_cast<int64_t>(w.row0);  // canvas row to window row
    if (x < 0 || y < 0 || static_cast<size_t>(x) >= w.width || static_cast<size_t>(y) >= w.height) return;
    const size_t i = static_cast<size_t>(y) * w.width + static_cast<size_t>(x);
    if (i >= w.count) return;
    if (mode == kBlendAdd) {
      w.pixels[i] = add_saturate(w.pixels[i], add_colour) | kKeepMarker;
    } else {
      blend_pixel(w, static_cast<int32_t>(x), static_cast<int32_t>(y), colour, opacity, mode, false);
      // The marker goes on last because blend_pixel replaces the pixel.
      w.pixels[i] |= kKeepMarker;
    }
  });
}

void draw_line_clipped(const PixelWindow& w, uint32_t colour, float x0, float y0, float x1, float y1) {
  if (w.width == 0 || w.height == 0 || !finite4(x0, y0, x1, y1)) return;
  if (!clip_line_rect(x0, y0, x1, y1, static_cast<float>(w.width - 1), static_cast<float>(w.rows_total() - 1))) return;
  bresenham(sat_i32(x0), sat_i32(y0), sat_i32(x1), sat_i32(y1), [&](int64_t x, int64_t y) {
    y -= static_cast<int64_t>(w.row0);  // canvas row to window row
    if (x < 0 || y < 0 || static_cast<size_t>(x) >= w.width || static_cast<size_t>(y) >= w.height) return;
    const size_t i = static_cast<size_t>(y) * w.width + static_cast<size_t>(x);
    if (i < w.count) w.pixels[i] = colour | kKeepMarker;
  });
}

void draw_line_wu(const PixelWindow& w, uint32_t colour, bool additive, float x0, float y0, float x1, float y1) {
  if (w.width == 0 || w.height == 0 || !finite4(x0, y0, x1, y1)) return;
  // Stepping along the longer axis keeps the slope between -1 and 1, so the line has no gaps.
  const bool steep = std::fabs(y1 - y0) > std::fabs(x1 - x0);
  float a0 = steep ? y0 : x0, b0 = steep ? x0 : y0;
  float a1 = steep ? y1 : x1, b1 = steep ? x1 : y1;
  if (a1 < a0) {
    std::swap(a0, a1);
    std::swap(b0, b1);
  }
  // The major axis is the longer one, so a tiny length here means the line is practically a point;
  // the fixed slope avoids dividing by zero.
  const float g = std::fabs(a1 - a0) < 1e-6f ? 1.0f : (b1 - b0) / (a1 - a0);
  const int32_t s = round_i32(a0), e = round_i32(a1);
  const LineContext lc{steep, w.width, std::min(w.rows_total(), w.row0 + w.height), colour, additive, w.row0};
  auto minor_of = [](float b) { return sat_i32(std::floor(b)); };
  plot_coverage(w, lc, s, minor_of(b0), 1.0f);
  plot_coverage(w, lc, e, minor_of(b1), 1.0f);
  // Moves b from the exact start to the rounded one: if a0 = 0.6 and s = 1, b advances by 0.4 of
  // the slope.
  float b = b0 + (static_cast<float>(s) - a0) * g;
  // Steps before the canvas and after it plot nothing; skipping them keeps a
  // far-away end point from costing a walk of billions of steps.
  int64_t i = int64_t{s} + 1;
  int64_t last = int64_t{e} - 1;
  const int64_t limit = static_cast<int64_t>(steep ? w.row0 + w.height : w.width) - 1;
  if (last > limit) last = limit;
  if (i < 0) {
    if (last < 0) return;  // the whole run lies before the canvas
    // b still belongs to the step before i, and the loop adds g before plotting. Starting at i =
    // -3, three slopes are added here and the fourth in the loop, which is right for step 0.
    b += static_cast<float>(-i) * g;
    i = 0;
  }
  for (; i <= last; ++i) {
    b += g;
    const float fl = std::floor(b);
    const float f = b - fl;
    const int32_t m = sat_i32(fl);
    // The two pixels astride the line share its coverage: b = 2.25 gives pixel 2 a share of 0.75
    // and pixel 3 the other 0.25.
    plot_coverage(w, lc, static_cast<int32_t>(i), m, 1.0f - f);
    // The check keeps m + 1 from overflowing when the conversion has saturated.
    if (m < INT32_MAX) plot_coverage(w, lc, static_cast<int32_t>(i), m + 1, f);
  }
}

void fill_triangle(const PixelWindow& w, uint32_t colour, float x0, float y0, float x1, float y1, float x2, float y2) {
  walk_triangle(w, x0, y0, x1, y1, x2, y2, [&](int32_t x, int32_t y, float, float, float) {
    const size_t i = index_of(w, x, y);
    if (i < w.count) w.pixels[i] = colour;
  });
}

void fill_triangle_blend(const PixelWindow& w, uint32_t colour, uint8_t mode, float opacity, float x0, float y0,
                         float x1, float y1, float x2, float y2) {
  const float m = span_clamp01(opacity);
  if (!(m > 0.0f)) return;
  // Scaled once here so that additive pixels need only integer sums.
  const uint32_t add_colour = m < 0.999f ? scale_colour(colour & 0xFFFFFF, m) : (colour & 0xFFFFFF);
  walk_triangle(w, x0, y0, x1, y1, x2, y2, [&](int32_t x, int32_t y, float, float, float) {
    flat_translucent(w, x, y, colour, add_colour, mode, m);
  });
}

void fill_triangle_depth(const PixelWindow& w, const DepthWindow& d, uint32_t colour, float x0, float y0, float z0,
                         float x1, float y1, float z1, float x2, float y2, float z2) {
  walk_triangle(w, x0, y0, x1, y1, x2, y2, [&](int32_t x, int32_t y, float e01, float e12, float e20) {
    Weights k;
    if (!weights(e01, e12, e20, k)) return;
    const size_t i = index_of(w, x, y);
    // The same index addresses both buffers, so the depth window must have the layout of the pixel
    // window.
    if (i >= w.count || i >= d.count) return;
    const float z = pixel_depth(k, z0, z1, z2);
    if (!(z < d.depth[i])) return;
    d.depth[i] = z;
    w.pixels[i] = colour;
  });
}

void fill_triangle_depth_blend(const PixelWindow& w, const DepthWindow& d, uint32_t colour, uint8_t mode,
                               float opacity, float x0, float y0, float z0, float x1, float y1, float z1, float x2,
                               float y2, float z2) {
  const float m = span_clamp01(opacity);
  if (!(m > 0.0f)) return;
  const uint32_t add_colour = m < 0.999f ? scale_colour(colour & 0xFFFFFF, m) : (colour & 0xFFFFFF);
  walk_triangle(w, x0, y0, x1, y1, x2, y2, [&](int32_t x, int32_t y, float e01, float e12, float e20) {
    Weights k;
    if (!weights(e01, e12, e20, k)) return;
    const size_t i = index_of(w, x, y);
    if (i >= w.count || i >= d.count) return;
    // The depth is read but not written, so overlapping translucent triangles all show, and their
    // drawing order matters.
    if (!(pixel_depth(k, z0, z1, z2) < d.depth[i])) return;
    flat_translucent(w, x, y, colour, add_colour, mode, m);
  });
}

void fill_triangle_gouraud(const PixelWindow& w, const ColourVertex& a, const ColourVertex& b, const ColourVertex& c,
                           const GouraudStyle& style) {
  gouraud_common(w, nullptr, a, b, c, style);
}

void fill_triangle_gouraud_depth(const PixelWindow& w, const DepthWindow& d, const ColourVertex& a,
                                 const ColourVertex& b, const ColourVertex& c, const GouraudStyle& style) {
  gouraud_common(w, &d, a, b, c, style);
}

// Snaps the brightness to the middle of one of the bands and scales all channels alike to keep the
// hue. With 4 bands, brightness 0.6 falls in band 2, whose middle is 0.625, so the factor is about
// 1.04. bands must not be 0.
void band_colour(float& r, float& g, float& b, uint32_t bands, float softness) {
  const float n = static_cast<float>(bands);
  const float ur = r / 255.0f, ug = g / 255.0f, ub = b / 255.0f;
  const float y = 0.299f * ur + 0.587f * ug + 0.114f * ub;
  // Near-black colours stay as they are, since the division by y below would blow up.
  if (!(y >= 1e-5f)) return;
  // The minimum keeps full brightness in the last band instead of one past it.
  const float q = (std::min(std::floor(y * n), n - 1) + 0.5f) / n;
  // The cap of 4 limits how far dark colours are lifted: brightness 0.01 with 4 bands would
  // otherwise be multiplied by 12.5.
  const float k = std::clamp(q / y, 0.0f, 4.0f);
  float br = std::min(ur * k, 1.0f), bg = std::min(ug * k, 1.0f), bb = std::min(ub * k, 1.0f);
  // Softness 0 keeps hard bands and 1 returns the original colour.
  const float s = span_clamp01(softness);
  if (s > 0) {
    br = br + (ur - br) * s;
    bg = bg + (ug - bg) * s;
    bb = bb + (ub - bb) * s;
  }
  r = br * 255.0f;
  g = bg * 255.0f;
  b = bb * 255.0f;
}

uint32_t mix_colour(uint32_t base, uint32_t red, uint32_t green, uint32_t blue, float amount) {
  // The share is in 256ths, so an amount of 1 gives exactly the new colour and 0 the old. Half of
  // 100 and 200 is (128 * 200 + 100 * 128) >> 8 = 150.
  const uint32_t f = static_cast<uint32_t>(span_clamp01(amount) * 256.0f);
  auto ch = [&](uint32_t nw, uint32_t old) { return (f * std::min(nw, 255u) + old * (256 - f)) >> 8; };
  return rgb(ch(red, (base >> 16) & 0xFF), ch(green, (base >> 8) & 0xFF), ch(blue, base & 0xFF));
}

}  // namespace tovu::gfx
