// Per-vertex values read from grid fields, and planar texture coordinates.
#pragma once

#include <vector>

#include "body/grid.h"

namespace tovu::body {

// (a(p) - b(p)) * 1000 at each vertex p of positions (3 floats a vertex):
// the offset of one surface from another in millimetres.
std::vector<float> vertex_displacement_mm(const std::vector<float>& positions, const GridGeometry& g,
                                          const std::vector<float>& a, const std::vector<float>& b);
// field(p) * scale at each vertex p.
std::vector<float> vertex_field_scaled(const std::vector<float>& positions, const GridGeometry& g,
                                       const std::vector<float>& field, float scale);
// ((x - min x) / size x, (y - min y) / size y) per vertex; a size that is not
// positive maps that coordinate to 0 rather than to infinities.
std::vector<float> planar_uvs(const std::vector<float>& positions, const float min[2], const float size[2]);

}  // namespace tovu::body
