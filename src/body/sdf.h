// Signed distances on a grid: the exact Euclidean distance transform, a
// mask's signed distance, dilation, smoothing, and the voxelisation of a
// triangle soup that closes small gaps before telling inside from outside.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "body/grid.h"

namespace tovu::body {

// Lower envelope of parabolas: d[q] = min over p of (q - p)^2 + f[p].
void distance_transform_1d(const float* f, float* d, std::size_t n, std::vector<std::int64_t>& v,
                           std::vector<float>& z);
// The scratch of one run of rows of the x pass: the output row and the
// envelope's apexes and boundaries, reused for every row of the run.
struct SdfRowScratch {
    std::vector<float> out;  // one row
    std::vector<std::int64_t> apex;
    std::vector<float> bounds;
};
// Transforms each of the whole rows in `rows` in place; the row length is
// the length of the scratch's output row.
SdfRowScratch& sdf_row_pass(SdfRowScratch& scratch, std::span<float> rows);
// Distance in cells to the nearest set node (1e10 everywhere without one).
std::vector<float> distance_transform_3d(const std::vector<std::uint8_t>& mask, const GridGeometry& g);
std::vector<float> signed_distance_from_mask(const std::vector<std::uint8_t>& inside, const GridGeometry& g);
void dilate_mask(std::vector<std::uint8_t>& mask, const GridGeometry& g, std::uint64_t steps);
void smooth_field(std::vector<float>& field, const GridGeometry& g, std::uint64_t passes);
// Nine floats per triangle; negative inside, world units.
std::vector<float> mesh_to_sdf_grid(const std::vector<float>& soup, const GridGeometry& g, std::uint64_t seal);

}  // namespace tovu::body
