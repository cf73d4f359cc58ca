#pragma once
// The pixel walk shared by the triangle routines: the clipped bounding box
// and the edge values at each covered pixel centre, both windings accepted.
// Internal to the rasteriser.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gfx/pixels.h"

namespace tovu::gfx {

inline bool finite6(float x0, float y0, float x1, float y1, float x2, float y2) {
  return std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) &&
         std::isfinite(y2);
}

struct TriBox {
  int32_t x0, x1, y0, y1;
};

inline bool triangle_box(const PixelWindow& w, float x0, float y0, float x1, float y1, float x2, float y2, TriBox& box) {
  if (w.width == 0 || w.height == 0 || !finite6(x0, y0, x1, y1, x2, y2)) return false;
  float minx = std::min({x0, x1, x2}), maxx = std::max({x0, x1, x2});
  float miny = std::min({y0, y1, y2}), maxy = std::max({y0, y1, y2});
  box.x0 = sat_i32(std::max(minx, 0.0f));
  box.x1 = sat_i32(std::min(maxx, static_cast<float>(w.width - 1)));
  const float top = static_cast<float>(w.row0);
  box.y0 = sat_i32(std::max(miny, top));
  box.y1 = sat_i32(std::min(maxy, top + static_cast<float>(w.height - 1)));
  return box.x0 <= box.x1 && box.y0 <= box.y1;
}

// Walks the covered pixels of a triangle (canvas coordinates) row by row;
// `visit` gets the pixel's column, its row within the window and the three
// edge values e01, e12, e20 at its centre.
template <class Visit>
void walk_triangle(const PixelWindow& w, float x0, float y0, float x1, float y1, float x2, float y2, Visit&& visit) {
  TriBox box;
  if (!triangle_box(w, x0, y0, x1, y1, x2, y2, box)) return;
  const float d01 = y1 - y0, d12 = y2 - y1, d20 = y0 - y2;
  const int32_t row0 = static_cast<int32_t>(w.row0);
  for (int32_t y = box.y0; y <= box.y1; ++y) {
    const float py = static_cast<float>(y) + 0.5f;
    const float px = static_cast<float>(box.x0) + 0.5f;
    float e01 = (py - y0) * (x1 - x0) - (px - x0) * d01;
    float e12 = (py - y1) * (x2 - x1) - (px - x1) * d12;
    float e20 = (py - y2) * (x0 - x2) - (px - x2) * d20;
    bool started = false;
    for (int32_t x = box.x0; x <= box.x1; ++x) {
      bool covered = (e01 >= 0 && e12 >= 0 && e20 >= 0) || (e01 <= 0 && e12 <= 0 && e20 <= 0);
      if (covered) {
        started = true;
        visit(x, y - row0, e01, e12, e20);
      } else if (started) {
        break;
      }
      e01 -= d01;
      e12 -= d12;
      e20 -= d20;
    }
  }
}

}  // namespace tovu::gfx
