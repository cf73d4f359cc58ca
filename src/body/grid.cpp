#include "body/grid.h"

#include <algorithm>
#include <cmath>

#include "gfx/worker_pool.h"

namespace tovu::body {

float grid_sample_clamped(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, const std::vector<float>& f,
                          float x, float y, float z) {
    if (nx == 0 || ny == 0 || nz == 0 || f.size() < nx * ny * nz) return 0.0f;
    auto clampc = [](float c, std::uint64_t n) {
        float hi = static_cast<float>(n - 1);
        if (!(c > 0)) c = 0;  // NaN too
        return c > hi ? hi : c;
    };
    x = clampc(x, nx);
    y = clampc(y, ny);
    z = clampc(z, nz);
    std::uint64_t x0 = static_cast<std::uint64_t>(std::floor(x)), y0 = static_cast<std::uint64_t>(std::floor(y)),
                  z0 = static_cast<std::uint64_t>(std::floor(z));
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

void parallel_for(std::size_t n, const std::function<void(std::size_t)>& task) {
    if (n == 0) return;
    if (n == 1) {
        task(0);
        return;
    }
    gfx::shared_pool().run(n, task);
}

}  // namespace tovu::body
