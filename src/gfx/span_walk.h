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

// Coverage is decided on exact edge values: the corners are placed on a
// grid of 2^-32 pixel (which holds every float from 2^-9 up exactly) and each
// edge is evaluated in 128-bit integers, so a pixel centre lying on an edge
// two triangles share gives exactly zero in both of them (the two evaluations
// are exact negatives of each other) and neither triangle can lose it to
// rounding. Corners beyond 2^29 pixels, too far out for the grid, fall back
// to the floating values.
inline constexpr double kEdgeGrid = 4294967296.0;
inline constexpr double kEdgeGridLimit = 536870912.0;

struct ExactEdge {
  __int128 value;  // at the current pixel centre, in grid units squared
  __int128 step;   // change per column to the right
  static int64_t snap(float v) { return static_cast<int64_t>(std::nearbyint(static_cast<double>(v) * kEdgeGrid)); }
  // Edge from (ax, ay) to (bx, by) at the centre (px, py), all in grid units.
  void start(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t px, int64_t py) {
    value = static_cast<__int128>(py - ay) * (bx - ax) - static_cast<__int128>(px - ax) * (by - ay);
    step = static_cast<__int128>(by - ay) * static_cast<int64_t>(kEdgeGrid);
  }
};

inline bool on_edge_grid(float x0, float y0, float x1, float y1, float x2, float y2) {
  const float m = std::max({std::fabs(x0), std::fabs(y0), std::fabs(x1), std::fabs(y1), std::fabs(x2), std::fabs(y2)});
  return static_cast<double>(m) < kEdgeGridLimit;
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
  const bool exact = on_edge_grid(x0, y0, x1, y1, x2, y2);
  const int64_t gx0 = ExactEdge::snap(x0), gy0 = ExactEdge::snap(y0), gx1 = ExactEdge::snap(x1),
                gy1 = ExactEdge::snap(y1), gx2 = ExactEdge::snap(x2), gy2 = ExactEdge::snap(y2);
  const int64_t half = static_cast<int64_t>(kEdgeGrid) / 2;
  for (int32_t y = box.y0; y <= box.y1; ++y) {
    const float py = static_cast<float>(y) + 0.5f;
    const float px = static_cast<float>(box.x0) + 0.5f;
    float e01 = (py - y0) * (x1 - x0) - (px - x0) * d01;
    float e12 = (py - y1) * (x2 - x1) - (px - x1) * d12;
    float e20 = (py - y2) * (x0 - x2) - (px - x2) * d20;
    ExactEdge k01{}, k12{}, k20{};
    if (exact) {
      const int64_t gpx = static_cast<int64_t>(box.x0) * static_cast<int64_t>(kEdgeGrid) + half;
      const int64_t gpy = static_cast<int64_t>(y) * static_cast<int64_t>(kEdgeGrid) + half;
      k01.start(gx0, gy0, gx1, gy1, gpx, gpy);
      k12.start(gx1, gy1, gx2, gy2, gpx, gpy);
      k20.start(gx2, gy2, gx0, gy0, gpx, gpy);
    }
    bool started = false;
    for (int32_t x = box.x0; x <= box.x1; ++x) {
      bool covered;
      if (exact) {
        covered = (k01.value >= 0 && k12.value >= 0 && k20.value >= 0) ||
                  (k01.value <= 0 && k12.value <= 0 && k20.value <= 0);
        k01.value -= k01.step;
        k12.value -= k12.step;
        k20.value -= k20.step;
      } else {
        covered = (e01 >= 0 && e12 >= 0 && e20 >= 0) || (e01 <= 0 && e12 <= 0 && e20 <= 0);
      }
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
