/*
 * Reads grid fields at mesh vertices and derives flat texture coordinates, one pass over the
 * positions per call; an incomplete last vertex is dropped by the loops here.
 */
#include "body/vertex_sampling.h"

namespace tovu::body {

// Both fields must share the geometry g. Samples of 0.012 and 0.010 give 2.
std::vector<float> vertex_displacement_mm(const std::vector<float>& positions, const GridGeometry& g,
                                          const std::vector<float>& a, const std::vector<float>& b) {
    std::vector<float> out;
    out.reserve(positions.size() / 3);
    for (std::size_t i = 0; i + 2 < positions.size(); i += 3)
        out.push_back((grid_sample_world(g, a, &positions[i]) - grid_sample_world(g, b, &positions[i])) * 1000);
    return out;
}

std::vector<float> vertex_field_scaled(const std::vector<float>& positions, const GridGeometry& g,
                                       const std::vector<float>& field, float scale) {
    return grid_field_at_points(positions, g, field, scale);
}

// Only x and y are used, and results are not clamped: a vertex outside the rectangle gets a
// coordinate below 0 or above 1.
std::vector<float> planar_uvs(const std::vector<float>& positions, const float min[2], const float size[2]) {
    std::vector<float> out;
    out.reserve(positions.size() / 3 * 2);
    for (std::size_t i = 0; i + 2 < positions.size(); i += 3)
        for (std::size_t k = 0; k < 2; ++k) out.push_back(size[k] > 0 ? (positions[i + k] - min[k]) / size[k] : 0.0f);
    return out;
}

}  // namespace tovu::body
