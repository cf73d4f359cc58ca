/*
 * Evolves a signed field on a 3D grid under a sampled drive, smoothing its displacement and
 * pulling it back towards a reference. membrane_new evens out the distances and keeps a copy as
 * that reference, aux; membrane_advance then moves field, and membrane_displacement_range measures
 * how far it has gone. Advancing and reinitialising both run as sweeps that read field, write next
 * and swap the two, so a cell sees only values from the previous sweep.
 */
#include "body/membrane.h"

#include <algorithm>
#include <cmath>

namespace tovu::body {

namespace {

// std::fmax and std::fmin return the other operand when one is NaN, so a NaN difference becomes 0
// in the upwind choice.
float fmax_nan(float a, float b) { return std::fmax(a, b); }
float fmin_nan(float a, float b) { return std::fmin(a, b); }

// Both sweeps move only cells at least two cells inside every face and
// within the band; every other cell keeps its value.
template <class Cell>
void band_slice_sweep(const GridSpec& g, const float* phi, float band, std::size_t z, std::span<float> out, Cell cell) {
    const std::size_t nx = g.nx, ny = g.ny;
    for (std::size_t y = 0; y < ny; ++y)
        for (std::size_t x = 0; x < nx; ++x) {
            std::size_t i = x + nx * (y + ny * z);
            float v = phi[i];
            // Writing x + 2 >= nx avoids the unsigned wraparound of nx - 2 on tiny grids. An axis
            // with fewer than 5 nodes freezes the whole grid. Frozen cells are still written,
            // because out becomes the current field after the swap.
            bool frozen = z < 2 || y < 2 || std::fabs(v) > band || x < 2 || x + 2 >= g.nx || y + 2 >= g.ny ||
                          z + 2 >= g.nz;
            out[x + nx * y] = frozen ? v : cell(x, y, z, i, v);
        }
}

// One sweep: every z slice of `next` on the pool, then the buffers swap.
template <class Chunk>
void sweep_slices(MembraneState& m, Chunk chunk) {
    const std::size_t slab = m.geometry.nx * m.geometry.ny;
    m.next.resize(m.field.size());
    float* next = m.next.data();
    // Each slice writes only its own slab, so slices cannot collide; the swap has to wait for the
    // last of them.
    parallel_for(m.geometry.nz, [&](std::size_t k) { chunk(k, std::span<float>(next + k * slab, slab)); });
    std::swap(m.field, m.next);
}

}  // namespace

void membrane_update_chunk(const MembraneUpdateContext& c, std::size_t k, std::span<float> out) {
    const MembraneState& m = c.membrane;
    const GridSpec& g = m.geometry;
    const float h = g.cell, inv_h2 = 1.0f / (h * h);
    const std::size_t nx = g.nx, slab = g.nx * g.ny;
    const float* p = m.field.data();
    const float* r = m.aux.data();
    const MembraneParams& prm = c.params;
    band_slice_sweep(g, p, c.band, k, out, [&](std::size_t x, std::size_t y, std::size_t z, std::size_t i, float v) {
        // Displacement from the reference, positive where field has dropped below aux.
        auto psi = [&](std::size_t q) { return r[q] - p[q]; };
        float L = (psi(i + 1) + psi(i - 1) + psi(i + nx) + psi(i - nx) + psi(i + slab) + psi(i - slab) - 6 * psi(i)) *
                  inv_h2;
        float wpos[3] = {static_cast<float>(x) * h + g.origin[0], static_cast<float>(y) * h + g.origin[1],
                         static_cast<float>(z) * h + g.origin[2]};
        float W = grid_sample_world(c.drive_grid, c.drive, wpos);
        float F = c.rate * L + prm.relief * prm.coupling * (W - prm.threshold) - c.pull * psi(i);
        float gx = p[i + 1] - p[i - 1], gy = p[i + nx] - p[i - nx], gz = p[i + slab] - p[i - slab];
        float G = std::sqrt(gz * gz + gy * gy + gx * gx) / (2 * h);
        // Lowering field by G * F * dt raises psi by as much, so the L term diffuses the
        // displacement, a drive above the threshold increases it (for positive relief and
        // coupling) and the pull term shrinks it.
        return v - G * F * c.dt;
    });
}

void membrane_reinit_chunk(const MembraneReinitContext& c, std::size_t k, std::span<float> out) {
    const float h = c.grid.cell;
    const std::size_t nx = c.grid.nx, slab = c.grid.nx * c.grid.ny;
    const float* p = c.phi;
    band_slice_sweep(c.grid, p, c.band, k, out, [&](std::size_t, std::size_t, std::size_t, std::size_t i, float v) {
        // Smoothed sign of the starting field: phi0 = h gives about 0.71, and phi0 = 0 gives 0,
        // which leaves that cell unmoved.
        float S = c.phi0[i] / std::sqrt(c.phi0[i] * c.phi0[i] + h * h);
        float gsum = 0;
        for (std::size_t st : {std::size_t{1}, nx, slab}) {
            float dp = (p[i + st] - v) / h, dm = (v - p[i - st]) / h;
            float a, b;
            // Upwind choice: differences count only when they look back towards the zero level, so
            // corrections spread outwards from the surface.
            if (S > 0) {
                a = fmax_nan(dm, 0);
                b = fmin_nan(dp, 0);
            } else {
                a = fmin_nan(dm, 0);
                b = fmax_nan(dp, 0);
            }
            gsum += fmax_nan(a * a, b * b);
        }
        // Drives the slope to 1: with S near 1 and a slope of 2, a step of 0.3 h lowers the value
        // by about 0.3 h.
        return v - c.dt * S * (std::sqrt(gsum) - 1);
    });
}

MembraneState membrane_new(const GridSpec& g, std::vector<float> distance) {
    MembraneState m;
    m.geometry = g;
    m.next = distance;
    m.field = std::move(distance);
    membrane_reinit(m, 12, 8.0f);
    // Copied after the reinitialisation, so the displacement starts at exactly zero.
    m.aux = m.field;
    return m;
}

void membrane_reinit(MembraneState& m, std::uint64_t iterations, float band_cells) {
    const GridSpec& g = m.geometry;
    if (g.points() == 0) return;
    const std::vector<float> phi0 = m.field;
    for (std::uint64_t it = 0; it < iterations; ++it) {
        // Rebuilt for each sweep because the swap changes which buffer field.data() points to;
        // phi0 stays fixed so the signs do not drift.
        MembraneReinitContext c{g, m.field.data(), phi0.data(), band_cells * g.cell, 0.3f * g.cell};
        sweep_slices(m, [&](std::size_t k, std::span<float> out) { membrane_reinit_chunk(c, k, out); });
    }
}

void membrane_advance(MembraneState& m, const MembraneParams& prm, float T, const GridSpec& dg,
                      const std::vector<float>& drive) {
    const GridSpec& g = m.geometry;
    if (g.points() == 0) return;
    const float h = g.cell;
    const float a = 0.12f * h * h;
    const float D = std::max(prm.tension * prm.relief, 1e-9f);
    const float c = 0.5f / std::max(prm.stiffness, 1e-6f);
    float dt_max = std::isnan(c) ? a / D : std::min(a / D, c);
    float steps = std::ceil(T / dt_max);
    std::uint64_t n = steps > 0 ? static_cast<std::uint64_t>(std::min(steps, 1e9f)) : 0;
    // The cap bounds the cost but can leave dt above dt_max. With T = 1, h = 0.1, D = 0.5 and a
    // low stiffness, a / D = 0.0024 asks for 417 steps and gets 96.
    n = std::clamp<std::uint64_t>(n, 1, 96);
    const float dt = T / static_cast<float>(n);
    // Weakens the smoothing when dt is too long, keeping rate * dt / h² at or below 0.12; in that
    // example rate falls from 0.5 to about 0.115. The pull is limited likewise, to 0.9 per step.
    const float rate = std::min(a / dt, D);
    float pull = std::min(prm.stiffness, 0.9f / dt);
    if (std::isnan(0.9f / dt)) pull = prm.stiffness;
    for (std::uint64_t s = 0; s < n; ++s) {
        MembraneUpdateContext ctx{m, prm, dg, drive, dt, rate, pull, prm.band * h};
        sweep_slices(m, [&](std::size_t k, std::span<float> out) { membrane_update_chunk(ctx, k, out); });
    }
}

std::pair<float, float> membrane_displacement_range(const MembraneState& m) {
    float lo = 0, hi = 0;
    std::size_t n = std::min(m.field.size(), m.aux.size());
    float lim = 2 * m.geometry.cell;
    for (std::size_t i = 0; i < n; ++i) {
        float r = m.aux[i];
        // Only nodes within two cells of the reference surface count; the negated test also drops
        // NaN. As lo and hi start at 0, the range always contains 0.
        if (!(std::fabs(r) < lim)) continue;
        float d = r - m.field[i];
        if (std::isnan(d)) continue;
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    return {lo, hi};
}

}  // namespace tovu::body
