#pragma once
// 2-D area rasterisers that write straight into the canvas: the
// anti-aliased non-zero contour filler, its aliased twin, and arcs.
#include <cstdint>
#include <vector>

#include "gfx/pixels.h"

namespace tovu::gfx {

struct PointF {
  float x, y;
};
// Edges join consecutive points only: a contour is not closed implicitly.
using Contour = std::vector<PointF>;

void fill_contours(const PixelWindow& w, uint32_t colour, bool additive, const std::vector<Contour>& contours);
void fill_segment_shape(const PixelWindow& w, uint32_t colour, bool additive, const std::vector<Contour>& contours);
void draw_arc(const PixelWindow& w, uint32_t colour, bool anti_alias, bool additive, float cx, float cy, float radius,
              float start, float end, uint32_t segments);

// Piece counts chosen by the arc and circle built-ins.
uint32_t arc_default_segments(float radius, float start, float end);
uint32_t circle_segments(int32_t radius);

}  // namespace tovu::gfx
