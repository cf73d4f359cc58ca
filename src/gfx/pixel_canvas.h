#pragma once
// Small pixel routines of the workstation's canvas family: clipped rectangle
// fills, coverage-blended pixels, and a per-thread canvas snapshot.
#include <cstdint>
#include <vector>

#include "gfx/context.h"

namespace tovu::gfx {

struct SpanContext {
  int32_t clip_x0 = 0, clip_y0 = 0, clip_x1 = 0, clip_y1 = 0;  // x0, y0 inclusive; x1, y1 exclusive
  uint32_t r = 0, g = 0, b = 0;
  uint32_t alpha = 256;       // raster_span_fill: 0..256, 256 opaque
  float coverage_alpha = 1;   // canvas_put_pixel
};

// The clip rectangle is also cut to the canvas, so a careless caller can
// never write outside the pixel buffer.
void raster_span_fill(Canvas& canvas, const SpanContext& ctx, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void canvas_put_pixel(Canvas& canvas, const SpanContext& ctx, int32_t x, int32_t y, double coverage);

// The calling thread's snapshot slot.
void snapshot_save(const Canvas& canvas);
bool snapshot_load(Canvas& canvas);

}  // namespace tovu::gfx
