#include "body/membrane.h"

#include <algorithm>
#include <cmath>

namespace tovu::body {

namespace {

float fmax_nan(float a, float b) { return std::fmax(a, b); }
float fmin_nan(float a, float b) { return std::fmin(a, b); }

bool frozen(std::size_t x, std::size_t y, std::size_t z, const GridGeometry& g, float p, float band) {
    return z < 2 || y < 2 || std::fabs(p) > band || x < 2 || x + 2 >= g.nx || y + 2 >= g.ny || z + 2 >= g.nz;
}

}  // namespace

MembraneState level_set_new(const GridGeometry& g, std::vector<float> distance) {
    MembraneState m;
    m.geometry = g;
    m.next = distance;
    m.field = std::move(distance);
    level_set_reinit(m, 12, 8.0f);
    m.aux = m.field;
    return m;
}

void level_set_reinit(MembraneState& m, std::uint64_t passes, float band_cells) {
    const GridGeometry& g = m.geometry;
    const float h = g.cell, band = band_cells * h, dt = 0.3f * h;
    const std::size_t nx = g.nx, ny = g.ny, slab = nx * ny;
    if (g.points() == 0) return;
    const std::vector<float> phi0 = m.field;
    m.next.resize(m.field.size());
    for (std::uint64_t it = 0; it < passes; ++it) {
        const float* p = m.field.data();
        float* out = m.next.data();
        parallel_for(g.nz, [&](std::size_t z) {
            for (std::size_t y = 0; y < ny; ++y)
                for (std::size_t x = 0; x < nx; ++x) {
                    std::size_t i = x + nx * (y + ny * z);
                    float v = p[i];
                    if (frozen(x, y, z, g, v, band)) {
                        out[i] = v;
                        continue;
                    }
                    float S = phi0[i] / std::sqrt(phi0[i] * phi0[i] + h * h);
                    float gsum = 0;
                    for (std::size_t st : {std::size_t{1}, nx, slab}) {
                        float dp = (p[i + st] - v) / h, dm = (v - p[i - st]) / h;
                        float a, b;
                        if (S > 0) {
                            a = fmax_nan(dm, 0);
                            b = fmin_nan(dp, 0);
                        } else {
                            a = fmin_nan(dm, 0);
                            b = fmax_nan(dp, 0);
                        }
                        gsum += fmax_nan(a * a, b * b);
                    }
                    out[i] = v - dt * S * (std::sqrt(gsum) - 1);
                }
        });
        std::swap(m.field, m.next);
    }
}

void membrane_advance(MembraneState& m, const MembraneParams& prm, float T, const GridGeometry& dg,
                      const std::vector<float>& drive) {
    const GridGeometry& g = m.geometry;
    if (g.points() == 0) return;
    const float h = g.cell;
    const float a = 0.12f * h * h;
    const float D = std::max(prm.tension * prm.relief, 1e-9f);
    const float c = 0.5f / std::max(prm.stiffness, 1e-6f);
    float dt_max = std::isnan(c) ? a / D : std::min(a / D, c);
    float steps = std::ceil(T / dt_max);
    std::uint64_t n = steps > 0 ? static_cast<std::uint64_t>(std::min(steps, 1e9f)) : 0;
    n = std::clamp<std::uint64_t>(n, 1, 96);
    const float dt = T / static_cast<float>(n);
    const float rate = std::min(a / dt, D);
    float pull = std::min(prm.stiffness, 0.9f / dt);
    if (std::isnan(0.9f / dt)) pull = prm.stiffness;
    const float band = prm.band * h, inv_h2 = 1.0f / (h * h);
    const std::size_t nx = g.nx, ny = g.ny, slab = nx * ny;
    m.next.resize(m.field.size());
    for (std::uint64_t s = 0; s < n; ++s) {
        const float* p = m.field.data();
        const float* r = m.aux.data();
        float* out = m.next.data();
        parallel_for(g.nz, [&](std::size_t z) {
            for (std::size_t y = 0; y < ny; ++y)
                for (std::size_t x = 0; x < nx; ++x) {
                    std::size_t i = x + nx * (y + ny * z);
                    float v = p[i];
                    if (frozen(x, y, z, g, v, band)) {
                        out[i] = v;
                        continue;
                    }
                    auto psi = [&](std::size_t k) { return r[k] - p[k]; };
                    float L = (psi(i + 1) + psi(i - 1) + psi(i + nx) + psi(i - nx) + psi(i + slab) + psi(i - slab) -
                               6 * psi(i)) * inv_h2;
                    float wpos[3] = {static_cast<float>(x) * h + g.origin[0], static_cast<float>(y) * h + g.origin[1],
                                     static_cast<float>(z) * h + g.origin[2]};
                    float W = grid_sample_world(dg, drive, wpos);
                    float F = rate * L + prm.relief * prm.coupling * (W - prm.threshold) - pull * psi(i);
                    float gx = p[i + 1] - p[i - 1], gy = p[i + nx] - p[i - nx], gz = p[i + slab] - p[i - slab];
                    float G = std::sqrt(gz * gz + gy * gy + gx * gx) / (2 * h);
                    out[i] = v - G * F * dt;
                }
        });
        std::swap(m.field, m.next);
    }
}

std::pair<float, float> membrane_displacement_range(const MembraneState& m) {
    float lo = 0, hi = 0;
    std::size_t n = std::min(m.field.size(), m.aux.size());
    float lim = 2 * m.geometry.cell;
    for (std::size_t i = 0; i < n; ++i) {
        float r = m.aux[i];
        if (!(std::fabs(r) < lim)) continue;
        float d = r - m.field[i];
        if (std::isnan(d)) continue;
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    return {lo, hi};
}

}  // namespace tovu::body
