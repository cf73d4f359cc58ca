#pragma once
// Immediate 2-D shapes of the canvas built-ins that are not plain rasteriser
// calls: the integer midpoint circle, the filled disc, the clipped polygon
// and the star glints.
#include <cstdint>
#include <optional>
#include <vector>

#include "gfx/contour.h"
#include "gfx/pixels.h"

namespace tovu::gfx {

// Radius above which the midpoint circle is drawn at this radius instead.
inline constexpr int32_t kMaxCircleRadius = 20000;
// Most glints one sparkle call draws; a larger count draws this many.
inline constexpr int32_t kMaxSparkles = 1 << 20;

// Mode 0 writes the colour word; any other mode adds per channel, capped at
// 255. Both shapes are clipped to the canvas before their loops run.
void draw_circle_outline(const PixelWindow& w, int32_t cx, int32_t cy, int32_t r, uint32_t colour, uint8_t mode);
void draw_disc(const PixelWindow& w, int32_t cx, int32_t cy, int32_t r, uint32_t colour, uint8_t mode);

// Inclusive-exclusive clip rectangle of the pixel-canvas family.
struct ClipRect {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The polygon as the fill will see it: closed with a copy of the first point
// when it is open, cut to the clip rectangle when one is given. Empty when
// nothing is left to draw (fewer than three points, or wholly clipped away).
Contour polygon_for_fill(std::vector<PointF> points, const std::optional<ClipRect>& clip);
// Anti-aliased non-zero fill of that polygon.
void draw_polygon(const PixelWindow& w, uint32_t colour, bool additive, std::vector<PointF> points,
                  const std::optional<ClipRect>& clip);

// `count` four-ray glints of the colour scattered over the rectangle, their
// brightness pulsing with time.
void draw_sparkles(const PixelWindow& w, uint32_t colour, bool additive, float x, float y, float width, float height,
                   int32_t count, float time);

}  // namespace tovu::gfx
