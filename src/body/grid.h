// A regular 3-D grid: point (x, y, z) lies at origin + cell * (x, y, z) and
// its value sits at x + nx * (y + ny * z) of a flat list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tovu::body {

struct GridGeometry {
    std::uint64_t nx = 0, ny = 0, nz = 0;
    float origin[3] = {0, 0, 0};
    float cell = 1;
    std::uint64_t points() const { return nx * ny * nz; }
};

// The same placement under the name the meshing code uses.
using GridSpec = GridGeometry;

// Trilinear value at grid coordinates, each clamped into the grid.
float grid_sample_clamped(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, const std::vector<float>& field,
                          float gx, float gy, float gz);
// The field at a world point.
float grid_sample_world(const GridGeometry& g, const std::vector<float>& field, const float p[3]);

// gain * the field at each world point (three floats a point).
std::vector<float> grid_field_at_points(std::span<const float> points, const GridSpec& g,
                                        const std::vector<float>& field, float gain);
// The point with each coordinate clamped to [lo, max(lo, hi)] of its axis.
std::array<float, 3> clamp_point_to_box(const std::array<float, 3>& p, const std::array<float, 3>& lo,
                                        const std::array<float, 3>& hi);

// A plane of a field, row after row.
struct GridSlice {
    std::uint64_t w = 0, h = 0;
    std::vector<float> values;
};
// x = k: rows y, columns z.
GridSlice grid_slice_at_x(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, const std::vector<float>& field,
                          std::uint64_t k);
// y = k: rows z, columns x.
GridSlice grid_slice_at_y(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, const std::vector<float>& field,
                          std::uint64_t k);
// z = k: rows y, columns x.
GridSlice grid_slice_at_z(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, const std::vector<float>& field,
                          std::uint64_t k);

// Runs task(i) for i < n on the shared worker pool and returns when all are done.
void parallel_for(std::size_t n, const std::function<void(std::size_t)>& task);

}  // namespace tovu::body
