/*
 * Paints gradient rectangles, gradient triangles and soft ellipses onto a pixel window, and blurs
 * a finished image by depth. The three painters work alike: reject unusable input, cut the shape's
 * bounding box to the rows and columns that exist, then pass a colour and coverage for each
 * covered pixel to blend_pixel. The depth blur writes pixels directly instead. It builds a
 * half-size blurred copy in separate planes and mixes it back over the sharp image, spreading each
 * pass over the shared worker pool.
 */
#include "gfx/gradient.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx/colour.h"
#include "gfx/span.h"
#include "gfx/worker_pool.h"

namespace tovu::gfx {
namespace {

// Written as a negated comparison so that NaN gives 0, which the painters then treat as nothing to
// draw.
float gradient_clamp01(float v) {
  if (!(v > 0.0f)) return 0.0f;
  return v > 1.0f ? 1.0f : v;
}

// Requires at least one complete row, which also makes the division by width in rows_of valid.
bool gradient_usable(const PixelWindow& w) { return w.width > 0 && w.height > 0 && w.pixels && w.count >= w.width; }

// Canvas rows that really exist (the buffer may be shorter than it claims).
int64_t rows_of(const PixelWindow& w) { return static_cast<int64_t>(std::min<size_t>(w.height, w.count / w.width)); }

// Both limits are tested before the cast because converting an out-of-range float to an integer is
// undefined; NaN ends up as 0.
uint32_t trunc_channel(float v) {
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255u : static_cast<uint32_t>(v);
}

float gradient_chan(uint32_t c, int shift) { return static_cast<float>((c >> shift) & 0xFF); }

// Float bound to a 32-bit integer, saturating (NaN 0).
int64_t bound(float v) { return sat_i32(v); }

}  // namespace

void grad_rect(const PixelWindow& w, const BlendSettings& s, float x, float y, float width, float height,
               uint32_t colour_a, uint32_t colour_b, bool vertical) {
  if (!gradient_usable(w) || !(width > 0.0f) || !(height > 0.0f)) return;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height)) return;
  const float opacity = gradient_clamp01(s.opacity);
  if (!(opacity > 0.0f)) return;
  // Columns and rows are half-open ranges that take in partly covered pixels at full opacity. With
  // x = 1.2 and width = 3.5 the columns are 1 to 4. The 64-bit bounds let a saturated coordinate
  // be compared with the window size without wrapping.
  const int64_t c0 = std::max<int64_t>(bound(std::floor(x)), 0);
  const int64_t c1 = std::min<int64_t>(bound(std::ceil(x + width)), static_cast<int64_t>(w.width));
  const int64_t r0 = std::max<int64_t>(bound(std::floor(y)), 0);
  const int64_t r1 = std::min<int64_t>(bound(std::ceil(y + height)), rows_of(w));
  if (c0 >= c1 || r0 >= r1) return;
  const Oklab la = oklab_from_rgb(colour_a), lb = oklab_from_rgb(colour_b);
  // Colour at t between colour_a (0) and colour_b (1), either along a straight line in Oklab or
  // channel by channel. The latter truncates: halfway from 0 to 255 is 127.
  auto colour_at = [&](float t) -> uint32_t {
    if (s.perceptual)
      return rgb_from_oklab({la.l + t * (lb.l - la.l), la.a + t * (lb.a - la.a), la.b + t * (lb.b - la.b)});
    auto mix = [&](int sh) {
      const float a = gradient_chan(colour_a, sh), b = gradient_chan(colour_b, sh);
      return trunc_channel(a + t * (b - a));
    };
    return rgb(mix(16), mix(8), mix(0));
  };
  for (int64_t row = r0; row < r1; ++row) {
    uint32_t row_colour = 0;
    // A vertical gradient has one colour a row, so it is worked out once here. The position is
    // taken at the pixel centre, and the clamp covers edge pixels whose centre lies outside the
    // rectangle: for y = 1.8, row 1 gives -0.3 before the division and so uses t = 0.
    if (vertical) row_colour = colour_at(std::clamp((static_cast<float>(row) + 0.5f - y) / height, 0.0f, 1.0f));
    for (int64_t col = c0; col < c1; ++col) {
      const uint32_t c =
          vertical ? row_colour : colour_at(std::clamp((static_cast<float>(col) + 0.5f - x) / width, 0.0f, 1.0f));
      blend_pixel(w, static_cast<int32_t>(col), static_cast<int32_t>(row), c, opacity, s.mode, s.linear);
    }
  }
}

void grad_triangle(const PixelWindow& w, const BlendSettings& s, const GradVertex& v0, const GradVertex& v1,
                   const GradVertex& v2) {
  if (!gradient_usable(w)) return;
  const float xs[3] = {v0.x, v1.x, v2.x}, ys[3] = {v0.y, v1.y, v2.y};
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) return;
  const float opacity = gradient_clamp01(s.opacity);
  if (!(opacity > 0.0f)) return;
  const float minx = std::min({v0.x, v1.x, v2.x}), maxx = std::max({v0.x, v1.x, v2.x});
  const float miny = std::min({v0.y, v1.y, v2.y}), maxy = std::max({v0.y, v1.y, v2.y});
  // The box is inclusive at both ends. A triangle wholly left of or above the window gets an upper
  // bound below 0 and is dropped by the test that follows.
  const int64_t bx0 = sat_i32(std::max(minx, 0.0f));
  const int64_t bx1 = sat_i32(std::min(maxx, static_cast<float>(w.width - 1)));
  const int64_t by0 = sat_i32(std::max(miny, 0.0f));
  const int64_t by1 = std::min<int64_t>(sat_i32(std::min(maxy, static_cast<float>(w.height - 1))), rows_of(w) - 1);
  if (bx0 > bx1 || by0 > by1) return;
  const Oklab l0 = oklab_from_rgb(v0.colour), l1 = oklab_from_rgb(v1.colour), l2 = oklab_from_rgb(v2.colour);
  for (int64_t y = by0; y <= by1; ++y) {
    const float py = static_cast<float>(y) + 0.5f;
    bool started = false;
    for (int64_t x = bx0; x <= bx1; ++x) {
      const float px = static_cast<float>(x) + 0.5f;
      // Each value tells on which side of one edge the pixel centre lies, and is 0 on the edge
      // itself. Accepting all three as non-negative or all three as non-positive makes the order
      // of the vertices irrelevant.
      const float e0 = (py - v0.y) * (v1.x - v0.x) - (px - v0.x) * (v1.y - v0.y);
      const float e1 = (py - v1.y) * (v2.x - v1.x) - (px - v1.x) * (v2.y - v1.y);
      const float e2 = (py - v2.y) * (v0.x - v2.x) - (px - v2.x) * (v0.y - v2.y);
      const bool inside = (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
      if (!inside) {
        // A triangle is convex, so a row that has left it cannot enter it again.
        if (started) break;
        continue;
      }
      started = true;
      // The sum is twice the signed area, whatever the pixel. A triangle collapsed to a line can
      // still pass the inside test, and this check keeps it from dividing by about zero.
      const float sum = e0 + e1 + e2;
      if (std::fabs(sum) <= 1e-6f) continue;
      // A vertex is weighted by the edge opposite to it, and the sign of the sum cancels. For (0,
      // 0), (4, 0), (0, 4) and the pixel centre (0.5, 0.5), e0, e1 and e2 are 2, 12 and 2, so the
      // weights are 0.75, 0.125 and 0.125.
      const float k0 = e1 / sum, k1 = e2 / sum, k2 = e0 / sum;
      uint32_t c;
      if (s.perceptual) {
        c = rgb_from_oklab({k0 * l0.l + k1 * l1.l + k2 * l2.l, k0 * l0.a + k1 * l1.a + k2 * l2.a,
                            k0 * l0.b + k1 * l1.b + k2 * l2.b});
      } else {
        auto mix = [&](int sh) {
          const float v = k0 * gradient_chan(v0.colour, sh) + k1 * gradient_chan(v1.colour, sh) + k2 * gradient_chan(v2.colour, sh);
          return trunc_channel(std::clamp(v, 0.0f, 255.0f));
        };
        c = rgb(mix(16), mix(8), mix(0));
      }
      blend_pixel(w, static_cast<int32_t>(x), static_cast<int32_t>(y), c, opacity, s.mode, s.linear);
    }
  }
}

void fill_ellipse_soft(const PixelWindow& w, float cx, float cy, float rx, float ry, uint32_t colour, float opacity,
                       float softness, uint8_t mode, bool linear) {
  if (!gradient_usable(w)) return;
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(rx) || !std::isfinite(ry)) return;
  opacity = gradient_clamp01(opacity);
  if (!(opacity > 0.0f)) return;
  // Zero and negative radii are raised to half a pixel, which also keeps the divisions by rx and
  // ry below valid.
  rx = std::max(rx, 0.5f);
  ry = std::max(ry, 0.5f);
  const int64_t x0 = std::max<int64_t>(bound(std::floor(cx - rx)), 0);
  const int64_t x1 = std::min<int64_t>(bound(std::ceil(cx + rx)), static_cast<int64_t>(w.width) - 1);
  const int64_t y0 = std::max<int64_t>(bound(std::floor(cy - ry)), 0);
  const int64_t y1 = std::min<int64_t>(bound(std::ceil(cy + ry)), rows_of(w) - 1);
  const float soft = gradient_clamp01(softness);
  for (int64_t y = y0; y <= y1; ++y) {
    for (int64_t x = x0; x <= x1; ++x) {
      // Distance scaled by the radii: 0 at the centre and 1 on the rim, whatever the ellipse's
      // proportions.
      const float dx = (static_cast<float>(x) + 0.5f - cx) / rx, dy = (static_cast<float>(y) + 0.5f - cy) / ry;
      const float d = std::sqrt(dx * dx + dy * dy);
      if (!(d < 1.0f)) continue;
      float cover = opacity;
      if (soft > 1e-6f) {
        // Softness is the share of the radius over which coverage fades to zero at the rim. With
        // soft = 0.5, d = 0.5 is still full and d = 0.75 gets half the opacity. A softness near 0
        // skips the division and leaves a hard edge.
        const float f = d <= 1.0f - soft ? 1.0f : (1.0f - d) / soft;
        cover = opacity * std::clamp(f, 0.0f, 1.0f);
      }
      blend_pixel(w, static_cast<int32_t>(x), static_cast<int32_t>(y), colour, cover, mode, linear);
    }
  }
}

namespace {

// One box-filtered line of `n` values with clamp-to-edge reads: a running
// window sum, started from the closed form of the clamped window so that any
// radius costs O(n). Sums in double keep long windows exact enough.
void box_line(const float* in, size_t stride, size_t n, uint64_t r, float norm, float* out, size_t out_stride) {
  auto at = [&](int64_t i) {
    const int64_t last = static_cast<int64_t>(n) - 1;
    return static_cast<double>(in[static_cast<size_t>(std::clamp<int64_t>(i, 0, last)) * stride]);
  };
  const int64_t R = static_cast<int64_t>(r), N = static_cast<int64_t>(n);
  // The window of output 0 spans -R..R, and its R + 1 positions up to 0 all read the first value.
  double sum = static_cast<double>(R + 1) * at(0);
  for (int64_t i = 1; i <= R; ++i) {
    if (i >= N) {
      // From here on the window reads the last value alone, so the rest is added in one step. With
      // n = 3 and R = 5 the weights are 6 + 1 + 1 + 3 = 11, which is 2 * R + 1.
      sum += static_cast<double>(R - i + 1) * at(N - 1);
      break;
    }
    sum += at(i);
  }
  for (int64_t i = 0; i < N; ++i) {
    out[static_cast<size_t>(i) * out_stride] = static_cast<float>(sum) * norm;
    // Slides the window by one. It reads inputs up to R places behind the output just written, so
    // in and out must not overlap.
    sum += at(i + R + 1) - at(i - R);
  }
}

}  // namespace

void depth_blur(const PixelWindow& w, const float* depth, size_t depth_count, float focus, float range,
                uint64_t radius, float fringe) {
  const size_t width = w.width, height = w.height;
  if (!w.pixels || !depth || width < 4 || height < 4 || radius == 0) return;
  // The division comes first so that width * height cannot overflow when it is computed. Both
  // buffers must match the image size exactly, otherwise nothing is changed.
  if (width > w.count / height || w.count != width * height || depth_count != w.count) return;
  radius = std::min(radius, kMaxBlurRadius);
  const float rng = range > 0.001f ? range : 0.001f;
  const float fr = gradient_clamp01(fringe);
  // The blur runs at half resolution, so the radius is halved, rounding up: 5 becomes 3, a window
  // of 7 samples. A radius of 1 stays 1.
  const uint64_t r = radius - radius / 2;
  const float norm = 1.0f / static_cast<float>(2 * r + 1);
  const size_t hw = width - width / 2, hh = height - height / 2;
  std::vector<float> planes[3], tmp[3];
  for (int k = 0; k < 3; ++k) planes[k].assign(hw * hh, 0.0f), tmp[k].assign(hw * hh, 0.0f);
  WorkerPool& pool = shared_pool();
  pool.run(hh, [&](size_t j) {
    // Averages 2 by 2 blocks. An odd size has no partner for the last row or column, which then
    // counts twice: with width 5, i = 2 reads column 4 for both. Each job writes its own row of
    // the planes.
    const size_t ya = std::min(2 * j, height - 1), yb = std::min(2 * j + 1, height - 1);
    for (size_t i = 0; i < hw; ++i) {
      const size_t xa = std::min(2 * i, width - 1), xb = std::min(2 * i + 1, width - 1);
      const uint32_t p[4] = {w.pixels[ya * width + xa], w.pixels[ya * width + xb], w.pixels[yb * width + xa],
                             w.pixels[yb * width + xb]};
      for (int k = 0; k < 3; ++k) {
        const int sh = 16 - 8 * k;
        float sum = 0;
        for (uint32_t v : p) sum += static_cast<float>((v >> sh) & 0xFF);
        planes[k][j * hw + i] = sum * 0.25f;
      }
    }
  });
  // A box blur splits into a horizontal and a vertical pass. They go from planes to tmp and back
  // because box_line cannot work in place, and each pass must be complete before the next reads
  // its result.
  pool.run(hh, [&](size_t j) {
    for (int k = 0; k < 3; ++k) box_line(&planes[k][j * hw], 1, hw, r, norm, &tmp[k][j * hw], 1);
  });
  pool.run(hw, [&](size_t i) {
    for (int k = 0; k < 3; ++k) box_line(&tmp[k][i], hw, hh, r, norm, &planes[k][i], hw);
  });
  // Bilinear read of a blurred plane at full-size coordinates. x = 5 becomes 2.5, halfway between
  // columns 2 and 3; positions beyond the border read the border.
  auto sample = [&](int k, float sx, float sy) {
    const float fx = std::clamp(sx / 2.0f, 0.0f, static_cast<float>(hw - 1));
    const float fy = std::clamp(sy / 2.0f, 0.0f, static_cast<float>(hh - 1));
    const size_t x0 = static_cast<size_t>(fx), y0 = static_cast<size_t>(fy);
    const size_t x1 = std::min(x0 + 1, hw - 1), y1 = std::min(y0 + 1, hh - 1);
    const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
    const std::vector<float>& p = planes[k];
    const float top = p[y0 * hw + x0] + (p[y0 * hw + x1] - p[y0 * hw + x0]) * tx;
    const float bot = p[y1 * hw + x0] + (p[y1 * hw + x1] - p[y1 * hw + x0]) * tx;
    return top + (bot - top) * ty;
  };
  // Rounds to nearest, unlike trunc_channel, so pixels barely touched by the blend are not
  // darkened by truncation.
  auto out = [](float v) {
    const float r = std::round(v);
    if (!(r > 0.0f)) return 0u;
    return r >= 255.0f ? 255u : static_cast<uint32_t>(r);
  };
  // Overwriting the image as it goes works because each pixel reads its own old value and
  // otherwise the planes, not its neighbours.
  pool.run(height, [&](size_t y) {
    for (size_t x = 0; x < width; ++x) {
      const size_t i = y * width + x;
      const float z = depth[i];
      // Share of blur: 0 at the focus depth, 1 at a distance of range or more, and 1 for a
      // non-finite depth. With focus 10 and range 5, depth 12 gives 0.4, so 60% of the sharp pixel
      // remains. A NaN focus passes through the clamp and is caught on the following line.
      float c = std::isfinite(z) ? std::clamp(std::fabs(z - focus) / rng, 0.0f, 1.0f) : 1.0f;
      if (std::isnan(c)) c = 1.0f;
      if (c <= 0.003f) continue;
      const uint32_t px = w.pixels[i];
      const float R = gradient_chan(px, 16), G = gradient_chan(px, 8), B = gradient_chan(px, 0);
      const float fxp = static_cast<float>(x), fyp = static_cast<float>(y);
      float r2, g2, b2;
      if (fr == 0.0f) {
        r2 = R * (1 - c) + sample(0, fxp, fyp) * c;
        g2 = G * (1 - c) + sample(1, fxp, fyp) * c;
        b2 = B * (1 - c) + sample(2, fxp, fyp) * c;
      } else {
        // Red is sampled to the left and blue to the right by up to 3 pixels, growing with the
        // blur, so the colours part more the further a pixel is from focus.
        const float sh = 3.0f * fr * c;
        const float rr = R * (1 - c) + sample(0, fxp - sh, fyp) * c;
        const float gg = G * (1 - c) + sample(1, fxp, fyp) * c;
        const float bb = B * (1 - c) + sample(2, fxp + sh, fyp) * c;
        // Lets up to 22% of one channel bleed into another. The shifted values stay in rr, gg and
        // bb so that no result feeds into the next one.
        const float k = 0.22f * c * fr;
        r2 = rr * (1 - k) + bb * k;
        g2 = gg * (1 - k) + rr * k;
        b2 = bb * (1 - k) + gg * k;
      }
      // The top byte of the old pixel is carried over; the blur applies to the three colour
      // channels.
      w.pixels[i] = (px & 0xFF000000u) | rgb(out(r2), out(g2), out(b2));
    }
  });
}

}  // namespace tovu::gfx
