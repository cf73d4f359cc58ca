/*
 * Samples and slices scalar fields stored as flat lists with x running fastest, and hands loops to
 * the shared worker pool. World points are turned into grid coordinates by grid_sample_world and
 * end in grid_sample_clamped, which does the blending. The slice functions differ only in the
 * index formula they pass to collect_slice.
 */
#include "body/grid.h"

#include <algorithm>
#include <cmath>

#include "gfx/worker_pool.h"

namespace tovu::body {

// Blends the eight nodes around the point along x, then y, then z. With x = 2.25 and nx = 4 the x
// step takes 0.75 of node 2 and 0.25 of node 3. An empty grid, or a list shorter than the grid,
// gives 0.
float grid_sample_clamped(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, const std::vector<float>& f,
                          float x, float y, float z) {
    if (nx == 0 || ny == 0 || nz == 0 || f.size() < nx * ny * nz) return 0.0f;
    auto clampc = [](float c, std::uint64_t n) {
        // n - 1 would wrap for n = 0, so the check for empty axes must come first.
        float hi = static_cast<float>(n - 1);
        if (!(c > 0)) c = 0;  // NaN too
        return c > hi ? hi : c;
    };
    x = clampc(x, nx);
    y = clampc(y, ny);
    z = clampc(z, nz);
    std::uint64_t x0 = static_cast<std::uint64_t>(std::floor(x)), y0 = static_cast<std::uint64_t>(std::floor(y)),
                  z0 = static_cast<std::uint64_t>(std::floor(z));
    // On the last node, or on an axis of one node, the upper neighbour falls back to the node
    // itself instead of running off the list.
    std::uint64_t x1 = std::min(x0 + 1, nx - 1), y1 = std::min(y0 + 1, ny - 1), z1 = std::min(z0 + 1, nz - 1);
    float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0), fz = z - static_cast<float>(z0);
    auto c = [&](std::uint64_t a, std::uint64_t b, std::uint64_t d) { return f[a + nx * (b + ny * d)]; };
    float lower = (c(x0, y1, z0) * (1 - fx) + c(x1, y1, z0) * fx) * fy + (c(x0, y0, z0) * (1 - fx) + c(x1, y0, z0) * fx) * (1 - fy);
    float upper = ((1 - fx) * c(x0, y1, z1) + fx * c(x1, y1, z1)) * fy + (1 - fy) * (c(x0, y0, z1) * (1 - fx) + c(x1, y0, z1) * fx);
    return upper * fz + (1 - fz) * lower;
}

float grid_sample_world(const GridGeometry& g, const std::vector<float>& field, const float p[3]) {
    return grid_sample_clamped(g.nx, g.ny, g.nz, field, (p[0] - g.origin[0]) / g.cell, (p[1] - g.origin[1]) / g.cell,
                               (p[2] - g.origin[2]) / g.cell);
}

// Leftover floats that do not make a whole point are ignored: seven floats give two values.
std::vector<float> grid_field_at_points(std::span<const float> points, const GridSpec& g,
                                        const std::vector<float>& field, float gain) {
    std::vector<float> out;
    out.reserve(points.size() / 3);
    for (std::size_t i = 0; i + 2 < points.size(); i += 3) out.push_back(gain * grid_sample_world(g, field, &points[i]));
    return out;
}

std::array<float, 3> clamp_point_to_box(const std::array<float, 3>& p, const std::array<float, 3>& lo,
                                        const std::array<float, 3>& hi) {
    std::array<float, 3> out;
    // std::clamp requires its low bound not to exceed the high one; a reversed pair such as lo 2,
    // hi 1 yields 2.
    for (int a = 0; a < 3; ++a) out[a] = std::clamp(p[a], lo[a], std::max(lo[a], hi[a]));
    return out;
}

namespace {

// Rows r < h, columns c < w, the value of node at(r, c).
template <class At>
GridSlice collect_slice(std::uint64_t w, std::uint64_t h, const std::vector<float>& f, At at) {
    GridSlice s{w, h, {}};
    s.values.reserve(w * h);
    for (std::uint64_t r = 0; r < h; ++r)
        for (std::uint64_t c = 0; c < w; ++c) s.values.push_back(f[at(r, c)]);
    return s;
}

}  // namespace

// The node index is not checked, so k must be below nx and f must hold the whole grid. With nx =
// 4, ny = 3 and k = 1, row 2, column 1 reads 1 + 4 * (2 + 3 * 1) = 21.
GridSlice grid_slice_at_x(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, const std::vector<float>& f,
                          std::uint64_t k) {
    return collect_slice(nz, ny, f, [&](std::uint64_t r, std::uint64_t c) { return k + nx * (r + ny * c); });
}

GridSlice grid_slice_at_y(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, const std::vector<float>& f,
                          std::uint64_t k) {
    return collect_slice(nx, nz, f, [&](std::uint64_t r, std::uint64_t c) { return c + nx * (k + ny * r); });
}

GridSlice grid_slice_at_z(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, const std::vector<float>& f,
                          std::uint64_t k) {
    (void)nz;  // the plane is chosen by k alone
    return collect_slice(nx, ny, f, [&](std::uint64_t r, std::uint64_t c) { return c + nx * (r + ny * k); });
}

// Tasks may run at the same time and in any order, so they must not write to the same data. A
// single task runs on the calling thread without the pool.
void parallel_for(std::size_t n, const std::function<void(std::size_t)>& task) {
    if (n == 0) return;
    if (n == 1) {
        task(0);
        return;
    }
    gfx::shared_pool().run(n, task);
}

}  // namespace tovu::body
