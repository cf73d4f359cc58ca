#include "gfx/textured.h"

namespace tovu::gfx {

void fill_triangle_textured(const PixelWindow&, const DepthWindow*, float, const DrawCmd&) {}

}  // namespace tovu::gfx
