/*
 * Restyles a packed-colour frame in place, one step after another, with the pixel buffer as the
 * state the steps share. Occlusion darkens pixels and outlines paint over them, both guided by
 * depth; the tone step then flattens brightness into bands, and bloom and smoothing work on the
 * banded result. The link between steps is kKeepMarker: outlines set it on the pixels they paint,
 * and the tone step leaves marked pixels unbanded and strips the marker, so outlines have to run
 * first. Steps whose writes stay inside their own rows are split over the worker pool.
 */
#include "gfx/toon_pass.h"

#include <algorithm>
#include <cmath>

#include "gfx/pixels.h"

namespace tovu::gfx {
namespace {

// std::clamp hands a NaN back unchanged, so NaN is turned into 0 first.
float toon_pass_clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
// Smoothstep: 0, 0.5 and 1 map to themselves and the slope is flat at both ends. The argument must
// already lie in 0..1.
float smooth(float a) { return (3.0f - 2.0f * a) * a * a; }

uint32_t ch(uint32_t p, int shift) { return (p >> shift) & 0xFFu; }

// Estimates at half resolution, blurs 3x3, then scales up bilinearly onto the frame. The second
// and third runs read neighbouring rows of the buffer filled by the run before, which is why they
// are separate runs with separate buffers.
void occlusion(const PostPassSettings& s, std::vector<uint32_t>& px, const std::vector<float>& depth, size_t w,
               size_t h, WorkerPool& pool) {
  if (w <= 3 || h <= 3) return;
  // Rounds up so that an odd size keeps its last column: w = 5 gives hw = 3, sampling columns 0, 2
  // and 4.
  const size_t hw = w - w / 2, hh = h - h / 2;
  const float r = std::max(s.occlusion_radius, 1.0f), g = std::max(s.occlusion_range, 0.001f);
  const float k = s.occlusion_strength;
  static constexpr float kDirs[8][2] = {{1, 0},  {0.707f, 0.707f},  {0, 1},  {-0.707f, 0.707f},
                                        {-1, 0}, {-0.707f, -0.707f}, {0, -1}, {0.707f, -0.707f}};
  std::vector<float> raw(hw * hh), blurred(hw * hh);
  pool.run(hh, [&](size_t yq) {
    for (size_t xq = 0; xq < hw; ++xq) {
      const size_t x = std::min(2 * xq, w - 1), y = std::min(2 * yq, h - 1);
      const float d = depth[y * w + x];
      float value = 1.0f;
      // Pixels without a finite depth keep the value 1, which means no darkening.
      if (std::isfinite(d)) {
        float sum = 0.0f;
        for (const auto& dir : kDirs) {
          const float sx = std::trunc(static_cast<float>(x) + dir[0] * r);
          const float sy = std::trunc(static_cast<float>(y) + dir[1] * r);
          if (sx < 0 || sy < 0 || sx >= static_cast<float>(w) || sy >= static_cast<float>(h)) continue;
          const float sd = depth[static_cast<size_t>(sy) * w + static_cast<size_t>(sx)];
          if (!std::isfinite(sd)) continue;
          const float e = d - sd;
          // Counts a sample that is nearer than this pixel by more than a bias growing with
          // distance, but by less than the range. At d = 100 the bias is 0.55; with g = 3 a sample
          // 1.5 nearer adds 0.5. Larger gaps are taken as separate objects and add nothing.
          if (e > 0.35f + 0.002f * d && e < g) sum += 1.0f - e / g;
        }
        // The factor 0.125 averages over the eight directions, including those skipped. A sum of 4
        // at strength 0.5 gives 1 - 4 * 0.125 * 0.5 * 1.6 = 0.6.
        value = std::clamp(1.0f - sum * 0.125f * k * 1.6f, 0.0f, 1.0f);
      }
      raw[yq * hw + xq] = value;
    }
  });
  pool.run(hh, [&](size_t yq) {
    for (size_t xq = 0; xq < hw; ++xq) {
      float sum = 0.0f;
      int n = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          // Signed coordinates let cells before row or column 0 be detected. n counts the cells
          // inside, 4 in a corner and 9 in the interior, so borders are not darkened by missing
          // neighbours.
          const int64_t yy = static_cast<int64_t>(yq) + dy, xx = static_cast<int64_t>(xq) + dx;
          if (yy < 0 || xx < 0 || yy >= static_cast<int64_t>(hh) || xx >= static_cast<int64_t>(hw)) continue;
          sum += raw[static_cast<size_t>(yy) * hw + static_cast<size_t>(xx)];
          ++n;
        }
      blurred[yq * hw + xq] = sum / static_cast<float>(n);
    }
  });
  pool.run(h, [&](size_t y) {
    for (size_t x = 0; x < w; ++x) {
      uint32_t& p = px[y * w + x];
      if (p & kKeepMarker) continue;
      // Cell xq was sampled at pixel 2 * xq, so halving x lines the two grids up: pixel 5 reads
      // position 2.5, midway between cells 2 and 3.
      const float fx = static_cast<float>(x) * 0.5f, fy = static_cast<float>(y) * 0.5f;
      const size_t x0 = std::min(static_cast<size_t>(fx), hw - 1), y0 = std::min(static_cast<size_t>(fy), hh - 1);
      const size_t x1 = std::min(x0 + 1, hw - 1), y1 = std::min(y0 + 1, hh - 1);
      const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
      const float top = blurred[y0 * hw + x0] + (blurred[y0 * hw + x1] - blurred[y0 * hw + x0]) * tx;
      const float bottom = blurred[y1 * hw + x0] + (blurred[y1 * hw + x1] - blurred[y1 * hw + x0]) * tx;
      const float v = top + (bottom - top) * ty;
      // Nearly unoccluded pixels are left untouched; the negated test also skips a NaN.
      if (!(v < 0.995f)) continue;
      auto m = [v](uint32_t c) { return static_cast<uint32_t>(static_cast<float>(c) * v); };
      p = rgb(m(ch(p, 16)), m(ch(p, 8)), m(ch(p, 0)));
    }
  });
}

// Stamps a soft disc at each pixel whose depth differs enough from a direct neighbour. It runs
// serially because a disc reaches up to R rows away and, where discs overlap, the first in scan
// order wins.
void outlines(const PostPassSettings& s, std::vector<uint32_t>& px, const std::vector<float>& depth, size_t w,
              size_t h) {
  const float e = std::clamp(s.outline_thickness, 0.5f, 6.0f);
  const int64_t R = static_cast<int64_t>(std::ceil(e));
  // Keeps lines thinner than one pixel faint instead of solid: thickness 0.5 gives its single
  // pixel a coverage of 0.5 / 1.
  const float e1 = std::max(e, 1.0f);
  const int64_t W = static_cast<int64_t>(w), H = static_cast<int64_t>(h);
  const uint32_t oc = s.outline_colour & 0xFFFFFFu;
  // R is at least 1, so the margin keeps the four neighbour reads inside the buffer. With signed
  // bounds a frame smaller than the margin simply runs no iterations.
  for (int64_t i = R; i < H - R; ++i) {
    for (int64_t j = R; j < W - R; ++j) {
      const float d = depth[static_cast<size_t>(i * W + j)];
      if (!std::isfinite(d)) continue;
      const float nb[4] = {depth[static_cast<size_t>((i - 1) * W + j)], depth[static_cast<size_t>((i + 1) * W + j)],
                           depth[static_cast<size_t>(i * W + j - 1)], depth[static_cast<size_t>(i * W + j + 1)]};
      float m = 0.0f;
      bool any = false;
      for (float n : nb) {
        // d is finite here, so an infinite neighbour gives an infinite difference and passes any
        // finite threshold, which outlines shapes against empty depth. NaN neighbours are ignored.
        const float diff = std::fabs(d - n);
        if (std::isnan(diff)) continue;
        any = true;
        m = std::max(m, diff);
      }
      if (any && !(m >= s.outline_threshold)) continue;
      for (int64_t k = -R; k <= R; ++k) {
        for (int64_t l = -R; l <= R; ++l) {
          const float r2 = static_cast<float>(k * k + l * l);
          if (r2 > e * e) continue;
          const int64_t ti = i + k, tj = j + l;
          if (ti < 0 || tj < 0 || ti >= H || tj >= W) continue;
          uint32_t& p = px[static_cast<size_t>(ti * W + tj)];
          if (p & kKeepMarker) continue;
          // Coverage falls from the disc's centre to its rim. At thickness 2 the centre gets 1, an
          // offset of (1, 0) gets sqrt(3) / 2 = 0.87 and (2, 0) gets 0.
          const float c = std::min(1.0f, std::sqrt(e * e - r2) / e1);
          if (c >= 0.999f) {
            p = oc;
          } else {
            auto mix = [c](uint32_t a, uint32_t b) {
              return static_cast<uint32_t>(static_cast<float>(a) * (1.0f - c) + static_cast<float>(b) * c);
            };
            p = rgb(mix(ch(p, 16), ch(oc, 16)), mix(ch(p, 8), ch(oc, 8)), mix(ch(p, 0), ch(oc, 0)));
          }
          // The marker stops later discs from blending the same pixel again and exempts it from
          // the tone step.
          p |= kKeepMarker;
        }
      }
    }
  }
}

// Scales each pixel's colour so that its luminance follows the tone ramp. Blocks of 32 rows form
// one work item; h = 70 makes three items, the last cut off at row 70.
void tone_step(const PostPassSettings& s, std::vector<uint32_t>& px, size_t w, size_t h, WorkerPool& pool) {
  constexpr size_t kRows = 32;
  pool.run((h + kRows - 1) / kRows, [&](size_t item) {
    const size_t end = std::min(h, (item + 1) * kRows) * w;
    for (size_t i = item * kRows * w; i < end; ++i) {
      uint32_t& p = px[i];
      // This comes before the check for empty bands, so markers are cleared even when no banding
      // takes place.
      if (p & kKeepMarker) {
        p &= 0xFFFFFFu;
        continue;
      }
      if (s.bands.empty()) continue;
      const float r = static_cast<float>(ch(p, 16)), g = static_cast<float>(ch(p, 8)), b = static_cast<float>(ch(p, 0));
      const float L = 0.299f * r + 0.587f * g + 0.114f * b;
      // Near-black pixels are left alone, which also keeps the division by L below well behaved.
      if (L < 1.5f) continue;
      float f = tone_ramp_eval(s, L / 255.0f);
      if (s.highlight_keep > 0.0f) {
        // Above 0.72 luminance the ramp gives way to the original brightness, fully at 0.92 if
        // highlight_keep is 1. At 0.82, t and its smoothstep are both 0.5, so a highlight_keep of
        // 0.65 moves f by 32.5% toward the original.
        const float t = toon_pass_clamp01((L / 255.0f - 0.72f) / 0.2f);
        f = f + (L / 255.0f - f) * (3.0f - 2.0f * t) * t * t * s.highlight_keep;
      }
      // Limits how far dark pixels are lifted, since scaling also amplifies their colour
      // differences. L = 20 with f = 0.5 asks for a factor of 6.4 and gets 4.
      const float cap = L < 14.0f ? 2.2f : 4.0f;
      const float sc = std::min(cap, std::max(0.0f, f * 255.0f / L));
      auto out = [sc](float c) { return static_cast<uint32_t>(std::min(c * sc, 255.0f)); };
      p = rgb(out(r), out(g), out(b));
    }
  });
}

// Collects bright areas in quarter-size planes, blurs them and adds them back. The planes are
// filled completely before the frame is written, so added light does not feed on itself.
void bloom(const PostPassSettings& s, std::vector<uint32_t>& px, size_t w, size_t h, WorkerPool& pool) {
  if (w < 8 || h < 8) return;
  const size_t qw = (w + 3) / 4, qh = (h + 3) / 4;
  // The cap on T keeps the divisor 1 - T at 0.01 or more.
  const float T = std::min(s.bloom_threshold, 0.99f), k = s.bloom_strength;
  std::vector<float> planes[3], scratch(qw * qh);
  for (auto& p : planes) p.assign(qw * qh, 0.0f);
  for (size_t yq = 0; yq < qh; ++yq) {
    const size_t ys[2] = {std::min(4 * yq + 1, h - 1), std::min(4 * yq + 3, h - 1)};
    for (size_t xq = 0; xq < qw; ++xq) {
      const size_t xs[2] = {std::min(4 * xq + 1, w - 1), std::min(4 * xq + 3, w - 1)};
      float c[3] = {0, 0, 0};
      for (size_t y : ys)
        for (size_t x : xs) {
          const uint32_t p = px[y * w + x];
          c[0] += static_cast<float>(ch(p, 16)) * 0.25f;
          c[1] += static_cast<float>(ch(p, 8)) * 0.25f;
          c[2] += static_cast<float>(ch(p, 0)) * 0.25f;
        }
      const float l = (0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]) / 255.0f;
      // Squaring softens the onset: with T = 0.6, a luminance of 0.8 gives 0.5 and so a weight of
      // 0.25.
      float b = toon_pass_clamp01((l - T) / (1.0f - T));
      b *= b;
      for (int i = 0; i < 3; ++i) planes[i][yq * qw + xq] = c[i] * b;
    }
  }
  // Repeats the edge value outside the plane, so the five weights of 0.2 still sum to one at the
  // borders.
  auto tap = [](const std::vector<float>& p, int64_t i, int64_t n, size_t stride, size_t base) {
    i = std::clamp<int64_t>(i, 0, n - 1);
    return p[base + static_cast<size_t>(i) * stride];
  };
  for (auto& plane : planes) {
    // Each pass is a five-wide box blur, across into scratch and then down back into the plane.
    // The second pass rounds off the box shape.
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t y = 0; y < qh; ++y)
        for (size_t x = 0; x < qw; ++x) {
          float sum = 0.0f;
          for (int d = -2; d <= 2; ++d)
            sum += tap(plane, static_cast<int64_t>(x) + d, static_cast<int64_t>(qw), 1, y * qw);
          scratch[y * qw + x] = sum * 0.2f;
        }
      for (size_t y = 0; y < qh; ++y)
        for (size_t x = 0; x < qw; ++x) {
          float sum = 0.0f;
          for (int d = -2; d <= 2; ++d) sum += tap(scratch, static_cast<int64_t>(y) + d, static_cast<int64_t>(qh), qw, x);
          plane[y * qw + x] = sum * 0.2f;
        }
    }
  }
  pool.run(h, [&](size_t y) {
    for (size_t x = 0; x < w; ++x) {
      const float fx = static_cast<float>(x) * 0.25f, fy = static_cast<float>(y) * 0.25f;
      const size_t x0 = std::min(static_cast<size_t>(fx), qw - 1), y0 = std::min(static_cast<size_t>(fy), qh - 1);
      const size_t x1 = std::min(x0 + 1, qw - 1), y1 = std::min(y0 + 1, qh - 1);
      const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
      uint32_t add[3];
      for (int i = 0; i < 3; ++i) {
        const auto& p = planes[i];
        const float top = p[y0 * qw + x0] + (p[y0 * qw + x1] - p[y0 * qw + x0]) * tx;
        const float bottom = p[y1 * qw + x0] + (p[y1 * qw + x1] - p[y1 * qw + x0]) * tx;
        const float v = (top + (bottom - top) * ty) * k;
        // Only a positive value is converted, since a negative or NaN float has no valid unsigned
        // result.
        add[i] = v > 0.0f ? static_cast<uint32_t>(v) : 0u;
      }
      if (add[0] == 0 && add[1] == 0 && add[2] == 0) continue;
      uint32_t& p = px[y * w + x];
      p = rgb(std::min(ch(p, 16) + add[0], 255u), std::min(ch(p, 8) + add[1], 255u), std::min(ch(p, 0) + add[2], 255u));
    }
  });
}

// Softens pixels that contrast with a direct neighbour by blending in the neighbours' average. The
// outermost rows and columns are not changed.
void smoothing(std::vector<uint32_t>& px, size_t w, size_t h, WorkerPool& pool) {
  if (w < 3 || h < 3) return;
  // Rows run in parallel and read the rows around them, so they read from a copy that no worker
  // changes.
  const std::vector<uint32_t> src = px;
  auto luma = [](uint32_t p) { return static_cast<int32_t>((77 * ch(p, 16) + 150 * ch(p, 8) + 29 * ch(p, 0)) >> 8); };
  pool.run(h - 2, [&](size_t row) {
    const size_t y = row + 1;
    for (size_t x = 1; x + 1 < w; ++x) {
      const uint32_t p = src[y * w + x];
      const uint32_t nb[4] = {src[(y - 1) * w + x], src[(y + 1) * w + x], src[y * w + x - 1], src[y * w + x + 1]};
      const int32_t lp = luma(p);
      int32_t c = 0;
      for (uint32_t n : nb) c = std::max(c, std::abs(lp - luma(n)));
      if (c < 24) continue;
      // Blend weight out of 256, from 64 at contrast 24 to 115 at 114 and above. A grey pixel of
      // 214 among neighbours of 100 becomes (214 * 141 + 115 * 100) >> 8 = 162.
      const uint32_t H = static_cast<uint32_t>(
          256.0f * std::min(0.45f, 0.25f + 0.2f * std::min(1.0f, static_cast<float>(c - 24) / 90.0f)));
      uint32_t out[3];
      for (int i = 0; i < 3; ++i) {
        const int shift = 16 - 8 * i;
        uint32_t sum = 0;
        for (uint32_t n : nb) sum += ch(n, shift);
        out[i] = (ch(p, shift) * (256 - H) + H * (sum >> 2)) >> 8;
      }
      px[y * w + x] = rgb(out[0], out[1], out[2]);
    }
  });
}

}  // namespace

float tone_ramp_eval(const PostPassSettings& s, float x) {
  x = toon_pass_clamp01(x);
  if (s.curve_on) {
    const float u = 1.0f - x;
    // A cubic Bezier from 0 to 1 with x as its parameter; control values of 1/3 and 2/3 leave x
    // unchanged. Control values outside 0..1 can overshoot, hence the second clamp.
    x = toon_pass_clamp01(x * x * x + 3.0f * x * x * u * s.curve_c2 + 3.0f * x * u * u * s.curve_c1);
  }
  const auto& b = s.bands;
  if (b.empty()) return x;
  const size_t n = b.size();
  if (x <= b[0].threshold) return b[0].level;
  if (x >= b[n - 1].threshold) return b[n - 1].level;
  // Finds the first band above x, so x lies between thresholds i - 1 and i. This relies on the
  // bands being sorted.
  size_t i = 1;
  while (i < n && !(x < b[i].threshold)) ++i;
  if (i >= n) return b[n - 1].level;
  if (s.linear) {
    const float gap = b[i].threshold - b[i - 1].threshold;
    // Two thresholds that practically coincide would divide by zero, so the upper level is taken.
    const float u = gap <= 1e-6f ? 1.0f : (x - b[i - 1].threshold) / gap;
    return b[i - 1].level + (b[i].level - b[i - 1].level) * u;
  }
  const float soft = s.softness;
  if (soft > 0.0f) {
    float gap = b[i].threshold - b[i - 1].threshold;
    if (i + 1 < n) gap = std::min(gap, b[i + 1].threshold - b[i].threshold);
    // Half-width of the blend round threshold i, taken from the smaller gap beside it so that
    // neighbouring blends do not overlap for softness up to 1. Thresholds 0.2, 0.5, 0.6 with
    // softness 0.32 give 0.016 round 0.5; x = 0.492 then has a = 0.25.
    const float wu = 0.5f * soft * gap;
    if (wu > 1e-6f && x > b[i].threshold - wu) {
      const float a = toon_pass_clamp01((x - (b[i].threshold - wu)) / (2.0f * wu));
      return b[i - 1].level + (b[i].level - b[i - 1].level) * smooth(a);
    }
    // The upper half of the blend round threshold i - 1, with the same width as its lower half so
    // the two meet there. Threshold 0 has no band below to blend from.
    if (i >= 2) {
      const float wl =
          0.5f * soft * std::min(b[i].threshold - b[i - 1].threshold, b[i - 1].threshold - b[i - 2].threshold);
      if (wl > 1e-6f && x < b[i - 1].threshold + wl) {
        const float a = toon_pass_clamp01((x - (b[i - 1].threshold - wl)) / (2.0f * wl));
        return b[i - 2].level + (b[i - 1].level - b[i - 2].level) * smooth(a);
      }
    }
  }
  return b[i - 1].level;
}

void toon_post_pass(const PostPassSettings& s, std::vector<uint32_t>& px, const std::vector<float>& depth,
                    size_t w, size_t h, WorkerPool& pool) {
  if (w == 0 || h == 0) return;
  // Dividing avoids the overflow that w * h could suffer; the zero test above must come first.
  if (px.size() / w < h) return;
  // Occlusion and outlines read the depth of every pixel; a 2-D frame has
  // none, and still gets the tone step and the steps after it.
  const bool depth_covers = depth.size() / w >= h;
  if (depth_covers && s.occlusion_strength > 0.0f) occlusion(s, px, depth, w, h, pool);
  if (depth_covers && s.outline_thickness > 0.0f) outlines(s, px, depth, w, h);
  tone_step(s, px, w, h, pool);
  if (s.bloom_strength > 0.0f) bloom(s, px, w, h, pool);
  if (s.smoothing == 1) smoothing(px, w, h, pool);
}

void tone_pass_only(std::vector<uint32_t>& px, size_t w, size_t h, const PostPassSettings& s, WorkerPool& pool) {
  if (w == 0 || h == 0 || px.size() / w < h) return;
  tone_step(s, px, w, h, pool);
}

void tone_ramp_add(PostPassSettings& s, float threshold, float level) {
  // Clamping removes NaN, which would break the ordering the sort needs. Of two bands with the
  // same threshold, the one added later sets the level above it.
  s.bands.push_back({toon_pass_clamp01(threshold), toon_pass_clamp01(level)});
  std::stable_sort(s.bands.begin(), s.bands.end(),
                   [](const ToneBand& a, const ToneBand& b) { return a.threshold < b.threshold; });
}

void tone_ramp_reset(PostPassSettings& s) {
  // The default bands come from a freshly built settings object. The curve's control values are
  // kept, but tone_ramp_eval ignores them while curve_on is 0.
  const PostPassSettings fresh;
  s.bands = fresh.bands;
  s.curve_on = 0;
  s.linear = 0;
  s.softness = 0.32f;
  s.highlight_keep = 0.65f;
}

}  // namespace tovu::gfx
