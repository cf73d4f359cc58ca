/*
 * Writes rectangles and single pixels into a canvas, and copies whole canvases to and from a
 * per-thread slot. Both drawing routines first intersect the caller's clip with the rows and
 * columns that really exist, then blend with integer weights out of 256.
 */
#include "gfx/pixel_canvas.h"

#include <algorithm>
#include <cmath>

namespace tovu::gfx {
namespace {

struct Snapshot {
  size_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};
// A snapshot saved on one thread cannot be loaded on another. The slot holds one canvas, so each
// save replaces the last.
thread_local Snapshot t_snapshot;

struct Clip {
  int64_t x0, y0, x1, y1;
};
Clip clip_of(const Canvas& c, const SpanContext& ctx) {
  // Rows are limited by the real buffer length as well as the stated height. A zero width gives no
  // rows and avoids the division.
  const int64_t rows = c.width ? static_cast<int64_t>(std::min(c.height, c.pixels.size() / c.width)) : 0;
  return {std::max<int64_t>(ctx.clip_x0, 0), std::max<int64_t>(ctx.clip_y0, 0),
          std::min<int64_t>(ctx.clip_x1, static_cast<int64_t>(c.width)), std::min<int64_t>(ctx.clip_y1, rows)};
}

}  // namespace

void raster_span_fill(Canvas& canvas, const SpanContext& ctx, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const Clip c = clip_of(canvas, ctx);
  const int64_t xa = std::max<int64_t>(x0, c.x0), xb = std::min<int64_t>(x1, c.x1);
  const int64_t ya = std::max<int64_t>(y0, c.y0), yb = std::min<int64_t>(y1, c.y1);
  if (xa >= xb || ya >= yb || ctx.alpha == 0) return;
  const uint32_t a = std::min<uint32_t>(ctx.alpha, 256);
  for (int64_t y = ya; y < yb; ++y) {
    uint32_t* row = canvas.pixels.data() + static_cast<size_t>(y) * canvas.width;
    for (int64_t x = xa; x < xb; ++x) {
      if (a >= 256) {
        row[x] = (ctx.r << 16) | (ctx.g << 8) | ctx.b;
        continue;
      }
      const uint32_t d = row[x];
      // The two weights add up to 256, so a channel cannot exceed 255. Source 200 over 100 with a
      // = 64 gives (12800 + 19200) >> 8 = 125. Repacking with rgb also drops the keep marker of
      // the old pixel.
      auto mix = [&](uint32_t s, uint32_t dc) { return ((s & 0xFF) * a + dc * (256 - a)) >> 8; };
      row[x] = rgb(mix(ctx.r, (d >> 16) & 0xFF), mix(ctx.g, (d >> 8) & 0xFF), mix(ctx.b, d & 0xFF));
    }
  }
}

void canvas_put_pixel(Canvas& canvas, const SpanContext& ctx, int32_t x, int32_t y, double coverage) {
  const Clip c = clip_of(canvas, ctx);
  if (x < c.x0 || x >= c.x1 || y < c.y0 || y >= c.y1) return;
  float v = static_cast<float>(coverage) * ctx.coverage_alpha;
  v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
  // Full coverage gives 256, not 255, so the old colour then contributes nothing.
  const uint32_t k = static_cast<uint32_t>(v * 256.0f);
  uint32_t& p = canvas.pixels[static_cast<size_t>(y) * canvas.width + static_cast<size_t>(x)];
  auto mix = [&](uint32_t s, uint32_t d) { return (std::min(s, 255u) * k + d * (256 - k)) >> 8; };
  p = rgb(mix(ctx.r, (p >> 16) & 0xFF), mix(ctx.g, (p >> 8) & 0xFF), mix(ctx.b, p & 0xFF));
}

void snapshot_save(const Canvas& canvas) {
  t_snapshot.width = canvas.width;
  t_snapshot.height = canvas.height;
  t_snapshot.pixels.assign(canvas.pixels.begin(), canvas.pixels.end());
}

bool snapshot_load(Canvas& canvas) {
  // Size and buffer length must both match. On a mismatch the canvas is left untouched, and after
  // a successful load the snapshot remains available for another one.
  if (t_snapshot.width != canvas.width || t_snapshot.height != canvas.height ||
      t_snapshot.pixels.size() != canvas.pixels.size())
    return false;
  std::copy(t_snapshot.pixels.begin(), t_snapshot.pixels.end(), canvas.pixels.begin());
  return true;
}

}  // namespace tovu::gfx
