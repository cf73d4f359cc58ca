#pragma once
// Image-sampled triangles. The image sampler is not built yet: until it is,
// these commands draw nothing.
#include "gfx/draw_list.h"
#include "gfx/pixels.h"

namespace tovu::gfx {

void fill_triangle_textured(const PixelWindow& pixels, const DepthWindow* depth, float y_offset, const DrawCmd& cmd);

}  // namespace tovu::gfx
