/*
 * Sine offsets are worked out once per row and once per column, so a pixel's displacement on each
 * axis is the sum of two table entries. The frame is first copied into the caller's work buffer
 * and reads go to that copy, so pixels already written do not feed into later ones. This also lets
 * the rows run on the shared pool in any order, while the block path stays on the calling thread.
 */
#include "gfx/distort.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "gfx/worker_pool.h"

namespace tovu::gfx {

namespace {

// Toward zero, NaN as 0, saturated to the signed 32-bit range.
int64_t trunc_i32(float v) {
  if (std::isnan(v)) return 0;
  // The range tests must precede the cast, because converting an out-of-range float is undefined.
  // As a float this constant is 2^31, so whatever passes both tests fits.
  if (v >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// One wrap: a position a period outside comes back in; one further out
// stays outside and reads as nothing.
int64_t wrap_once(int64_t v, int64_t period) {
  // With a period of 100, -30 becomes 70 and 130 becomes 30, but -130 becomes -30, which the
  // caller's range test turns into 0.
  if (v < 0) return v + period;
  if (v >= period) return v - period;
  return v;
}

}  // namespace

void screen_distort(const PixelWindow& w, std::vector<uint32_t>& work, float strength, float time, uint64_t block) {
  if (!(strength > 0.0f) || !w.pixels || w.width <= 1 || w.height <= 1) return;
  // Dividing instead of multiplying keeps a huge width from overflowing the size check.
  if (w.width > w.count / w.height) return;
  const size_t width = w.width, height = w.height;
  const float c = strength, t = time;
  std::vector<int64_t> shift_x(height), shift_y(height), wave_x(width), wave_y(width);
  for (size_t y = 0; y < height; ++y) {
    const float fy = static_cast<float>(y);
    shift_x[y] = trunc_i32(c * std::sin(0.018f * fy + 0.8f * t) + 0.6f * c * std::sin(0.005f * fy - 0.5f * t));
    shift_y[y] = trunc_i32(0.4f * c * std::sin(0.04f * fy + 1.1f * t));
  }
  for (size_t x = 0; x < width; ++x) {
    const float fx = static_cast<float>(x);
    wave_y[x] = trunc_i32(c * std::sin(0.02f * fx + 0.7f * t) + 0.6f * c * std::sin(0.006f * fx + 0.45f * t));
    wave_x[x] = trunc_i32(0.4f * c * std::sin(0.05f * fx + 0.9f * t));
  }
  work.assign(w.pixels, w.pixels + width * height);
  const int64_t W = static_cast<int64_t>(width), H = static_cast<int64_t>(height);
  auto source = [&](size_t x, size_t y) -> uint32_t {
    const int64_t sy = wrap_once(static_cast<int64_t>(y) + shift_y[y] + wave_y[x], H);
    const int64_t sx = wrap_once(static_cast<int64_t>(x) + shift_x[y] + wave_x[x], W);
    if (sx < 0 || sx >= W || sy < 0 || sy >= H) return 0;
    return work[static_cast<size_t>(sy) * width + static_cast<size_t>(sx)];
  };
  if (block <= 1) {
    shared_pool().run(height, [&](size_t y) {
      for (size_t x = 0; x < width; ++x) w.pixels[y * width + x] = source(x, y);
    });
    return;
  }
  // Each block takes the colour its top-left corner would have.
  const auto next = [block](size_t at, size_t end) { return block >= end - at ? end : at + block; };
  // Width 10 with block 4 gives corners at 0, 4 and 8, the last block being two pixels wide.
  for (size_t y0 = 0; y0 < height; y0 = next(y0, height))
    for (size_t x0 = 0; x0 < width; x0 = next(x0, width)) {
      const uint32_t px = source(x0, y0);
      for (size_t y = y0; y < next(y0, height); ++y)
        for (size_t x = x0; x < next(x0, width); ++x) w.pixels[y * width + x] = px;
    }
}

}  // namespace tovu::gfx
