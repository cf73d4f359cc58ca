// A regular 3-D grid: point (x, y, z) lies at origin + cell * (x, y, z) and
// its value sits at x + nx * (y + ny * z) of a flat list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tovu::body {

struct GridGeometry {
    std::uint64_t nx = 0, ny = 0, nz = 0;
    float origin[3] = {0, 0, 0};
    float cell = 1;
    std::uint64_t points() const { return nx * ny * nz; }
};

// Trilinear value at grid coordinates, each clamped into the grid.
float grid_sample_clamped(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, const std::vector<float>& field,
                          float gx, float gy, float gz);
// The field at a world point.
float grid_sample_world(const GridGeometry& g, const std::vector<float>& field, const float p[3]);

// Runs task(i) for i < n on the shared worker pool and returns when all are done.
void parallel_for(std::size_t n, const std::function<void(std::size_t)>& task);

}  // namespace tovu::body
