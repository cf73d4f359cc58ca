#pragma once
// The process-wide rendering backend (the processor, named "CPU") with its
// depth-tested flat triangle rasteriser, and the process-wide collector of
// triangles that program-side meshes hand to it.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "gfx/pixels.h"

namespace tovu::gfx {

std::string_view gpu_name();
bool gpu_active();

struct RasterJob {
  const float* triangles = nullptr;  // nine floats a triangle: x, y, z of each corner (larger z is nearer)
  size_t triangle_floats = 0;
  const uint32_t* colours = nullptr;  // 0xRRGGBB, one a triangle
  size_t colour_count = 0;
  size_t width = 0, height = 0;
  float origin_x = 0, origin_y = 0;  // subtracted from every corner
};

// Clears width x height pixels to 0 and draws the triangles, keeping the
// nearest; a drawn pixel is its colour with the top byte 0xFF.
void raster_triangles(const RasterJob& job, std::vector<uint32_t>& pixels);

// The collector: empties it; adds a polygon as a fan of one colour (x, y
// pairs with one depth per vertex); draws what it holds into the canvas
// rectangle [x, x + w) x [y, y + h) cut to the canvas and the clip, copying
// covered pixels. Answers how many triangles were drawn (0 when none).
void collector_clear();
void collector_add_fan(const std::vector<float>& xy, const std::vector<float>& depth, uint32_t colour);
size_t collector_draw(const PixelWindow& canvas, int64_t x, int64_t y, int64_t w, int64_t h,
                      int64_t clip_x0, int64_t clip_y0, int64_t clip_x1, int64_t clip_y1);

}  // namespace tovu::gfx
