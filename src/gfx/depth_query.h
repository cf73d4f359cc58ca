// The lens guard's test: is any of the remaining points nearer to the camera
// than a distance? The view depth of a point (after the camera's lens warp)
// comes from the caller, so the scan serves every camera model.
#pragma once

#include <array>

namespace tovu::gfx {

// Advances `it` through [it, end) and stops just past the first point whose
// depth is below `threshold` (true); a depth equal to it does not stop the
// scan. False, with `it` at `end`, when no point is nearer.
template <class It, class DepthOf>
bool any_point_nearer(It& it, It end, DepthOf&& depth_of, float threshold) {
  while (it != end) {
    const std::array<float, 3>& p = *it;
    ++it;
    if (depth_of(p) < threshold) return true;
  }
  return false;
}

}  // namespace tovu::gfx
