/*
 * Simulates sound waves through air and a body on a regular grid, with pressure in the cells and
 * velocity on the faces between them. Setup turns the solid mask into per-cell density, stiffness
 * and damping, and turns sources and microphones into eight-cell stencils. Each step then updates
 * velocity, pressure, sources, the running energy average and the recordings, in that order. Later
 * stages read the pressure left by earlier ones, so the order matters.
 */
#include "body/wave_grid.h"

#include <algorithm>
#include <cmath>

#include "body/signal_kernels.h"

namespace tovu::body {

// Points outside the grid are pulled to its edge. With 10 cells on an axis, a coordinate of 12
// becomes 8.999, so the cells are 8 and 9 with weight 0.999 on the second. The eight weights sum
// to 1.
PointStencil grid_sample_trilinear(const GridGeometry& g, const std::array<float, 3>& p) {
    const std::uint64_t n[3] = {g.nx, g.ny, g.nz};
    std::uint64_t i0[3], i1[3];
    float f[3];
    for (int a = 0; a < 3; ++a) {
        float c = (p[a] - g.origin[a]) / g.cell;
        float hi = static_cast<float>(n[a]) - 1.0f - 0.001f;
        // Written as a negated test so that NaN also becomes 0 before the cast to an integer.
        if (!(c > 0)) c = 0;
        if (c > hi) c = std::max(hi, 0.0f);
        i0[a] = std::min<std::uint64_t>(static_cast<std::uint64_t>(std::floor(c)), n[a] ? n[a] - 1 : 0);
        // On an axis of one cell both corners are cell 0, so no index leaves the grid.
        i1[a] = std::min<std::uint64_t>(i0[a] + 1, n[a] ? n[a] - 1 : 0);
        f[a] = c - static_cast<float>(i0[a]);
    }
    PointStencil s;
    // Bits 0, 1 and 2 of k choose the upper neighbour in x, y and z.
    for (int k = 0; k < 8; ++k) {
        std::uint64_t x = (k & 1) ? i1[0] : i0[0], y = (k & 2) ? i1[1] : i0[1], z = (k & 4) ? i1[2] : i0[2];
        s.index[k] = x + g.nx * (y + g.ny * z);
        s.weight[k] = ((k & 1) ? f[0] : 1 - f[0]) * ((k & 2) ? f[1] : 1 - f[1]) * ((k & 4) ? f[2] : 1 - f[2]);
    }
    return s;
}

std::vector<GridSource> grid_sources_build(const std::vector<BodySource>& sources, const GridSpec& g) {
    std::vector<GridSource> out;
    out.reserve(sources.size());
    for (const BodySource& s : sources) {
        GridSource ws;
        ws.at = grid_sample_trilinear(g, {s.pos[0], s.pos[1], s.pos[2]});
        // The pulse formulas divide by the frequency, so it is kept at 1 or more. std::max returns
        // its first argument when that is NaN, which is why the next line tests for it.
        ws.freq = std::max(s.freq, 1.0f);
        if (std::isnan(ws.freq)) ws.freq = 1;
        ws.amp = s.amp;
        ws.phase = s.phase;
        ws.start = s.start;
        ws.duration = s.dur;
        ws.kind = s.waveform;
        out.push_back(ws);
    }
    return out;
}

std::vector<TrilinearStencil> grid_stencils_build(const std::vector<std::array<float, 3>>& points, const GridSpec& g) {
    std::vector<TrilinearStencil> out;
    out.reserve(points.size());
    for (const auto& p : points) out.push_back(grid_sample_trilinear(g, p));
    return out;
}

// Air has density 1 and the body's density is relative to it; c_body is likewise a multiple of
// c_air. m.dt is used as given: an explicit scheme of this kind in three dimensions normally needs
// speed * dt / cell below about 0.577.
WaveGrid wave_grid_new(const GridGeometry& g, const std::vector<std::uint8_t>& solid, const WaveMedium& m,
                       const std::vector<BodySource>& sources, const std::vector<std::array<float, 3>>& mics) {
    WaveGrid w;
    std::size_t n = g.points();
    w.geometry = g;
    for (auto* v : {&w.pressure, &w.vel_x, &w.vel_y, &w.vel_z, &w.pressure_sq_avg}) v->assign(n, 0.0f);
    w.bulk.resize(n);
    w.density.resize(n);
    w.damp.resize(n);
    // A sponge of 0 counts as 1, which avoids dividing by zero and damps just the outermost cells.
    float S = m.sponge == 0 ? 1.0f : static_cast<float>(m.sponge);
    for (std::uint64_t z = 0; z < g.nz; ++z)
        for (std::uint64_t y = 0; y < g.ny; ++y)
            for (std::uint64_t x = 0; x < g.nx; ++x) {
                std::size_t i = x + g.nx * (y + g.ny * z);
                // Cells beyond the end of a short mask count as air.
                bool body = i < solid.size() && solid[i];
                float rho = body ? m.rho_body : 1.0f;
                float c = body ? m.c_body * m.c_air : m.c_air;
                w.density[i] = rho;
                w.bulk[i] = rho * c * c;
                std::uint64_t d = std::min({x, g.nx - 1 - x, y, g.ny - 1 - y, z, g.nz - 1 - z});
                float df = static_cast<float>(d);
                float sigma = m.damping;
                // Absorption rises quadratically towards the nearest face so that outgoing waves
                // fade with little reflection. For S = 8 it adds 0.25 at the border, 0.0625 four
                // cells in and nothing from eight cells on.
                if (df < S) sigma += 0.25f * ((S - df) / S) * ((S - df) / S);
                sigma = std::min(sigma, 1.0f);
                // A step multiplies both velocity and pressure by this factor, so each takes half
                // of sigma; the cap at 1 keeps the factor from falling below 0.5.
                w.damp[i] = 1 - sigma / 2;
            }
    w.sources = grid_sources_build(sources, g);
    w.mics = grid_stencils_build(mics, g);
    w.recordings.resize(w.mics.size());
    w.dt = m.dt;
    w.dt_over_dx = m.dt / g.cell;
    // Weight of the newest sample in an exponential average with time constant drive_tau. A weight
    // of 1 makes the average equal the latest squared pressure.
    w.smooth = m.drive_tau > 0 ? 1 - std::exp(-m.dt / m.drive_tau) : 1.0f;
    return w;
}

namespace {

// Kind 0 is a Ricker wavelet peaking 1.5 periods after start, kind 1 a tone under a sin² envelope
// lasting at least two periods, and anything else a narrow Gaussian click centred six steps after
// start. wave_sources_end_time repeats these cut-offs, so change both together.
float source_value(const WaveSource& s, float t, float dt) {
    const float pi = 3.14159265358979f;
    if (s.kind == 0) {
        float tau = t - (s.start + 1.5f / s.freq);
        if (std::fabs(tau) > 3 / s.freq) return 0;
        float u = (pi * s.freq * tau) * (pi * s.freq * tau);
        return s.amp * (1 - 2 * u) * std::exp(-u);
    }
    if (s.kind == 1) {
        float tau = t - s.start;
        float D = std::max(s.duration, 2 / s.freq);
        if (tau < 0 || tau > D) return 0;
        float e = std::sin(pi * tau / D);
        return s.amp * e * e * std::sin(2 * pi * s.freq * tau + s.phase);
    }
    float w = 1.5f * dt;
    float tau = t - (s.start + 6 * dt);
    if (std::fabs(tau) > 6 * dt) return 0;
    return s.amp * std::exp(-0.5f * (tau / w) * (tau / w));
}

}  // namespace

// Advances n steps. Velocities are finished for the whole grid before pressure is touched, because
// the pressure pass reads velocities of the neighbouring z slab; merging the two passes would mix
// old and new values.
void wave_grid_step(WaveGrid& w, std::uint64_t n) {
    const GridGeometry& g = w.geometry;
    const std::size_t nx = g.nx, ny = g.ny, nz = g.nz, slab = nx * ny;
    if (nx * ny * nz == 0) return;
    float* P = w.pressure.data();
    float* VX = w.vel_x.data();
    float* VY = w.vel_y.data();
    float* VZ = w.vel_z.data();
    const float* R = w.density.data();
    const float* K = w.bulk.data();
    const float* D = w.damp.data();
    const float c = w.dt_over_dx;
    for (std::uint64_t s = 0; s < n; ++s) {
        parallel_for(nz, [&](std::size_t z) {
            for (std::size_t y = 0; y < ny; ++y)
                for (std::size_t x = 0; x < nx; ++x) {
                    std::size_t i = x + nx * (y + ny * z);
                    // Velocity i lies between cells i and i + 1, so it uses the inverse of their
                    // mean density. The last face is held at 0, which acts as a rigid wall and
                    // keeps i + 1 inside the array.
                    VX[i] = x + 1 < nx ? D[i] * (VX[i] - c * 2 / (R[i] + R[i + 1]) * (P[i + 1] - P[i])) : 0.0f;
                    VY[i] = y + 1 < ny ? D[i] * (VY[i] - c * 2 / (R[i] + R[i + nx]) * (P[i + nx] - P[i])) : 0.0f;
                    VZ[i] = z + 1 < nz ? D[i] * (VZ[i] - c * 2 / (R[i] + R[i + slab]) * (P[i + slab] - P[i])) : 0.0f;
                }
        });
        parallel_for(nz, [&](std::size_t z) {
            for (std::size_t y = 0; y < ny; ++y)
                for (std::size_t x = 0; x < nx; ++x) {
                    std::size_t i = x + nx * (y + ny * z);
                    // Net outflow of the cell. On the lower border the absent neighbour counts as
                    // zero velocity, a rigid wall again.
                    float div = VX[i] + VY[i] + VZ[i];
                    if (x > 0) div -= VX[i - 1];
                    if (y > 0) div -= VY[i - nx];
                    if (z > 0) div -= VZ[i - slab];
                    P[i] = D[i] * (P[i] - c * K[i] * div);
                }
        });
        // Sources are evaluated at the time this step arrives at, hence step + 1.
        float t = static_cast<float>(w.step + 1) * w.dt;
        for (const WaveSource& src : w.sources) {
            float v = source_value(src, t, w.dt);
            if (v != 0)
                for (int k = 0; k < 8; ++k) P[src.at.index[k]] += src.at.weight[k] * v;
        }
        ++w.step;
        float* A = w.pressure_sq_avg.data();
        const float sm = w.smooth;
        parallel_for(nz, [&](std::size_t z) {
            // With sm = 0.1, an average of 0 and a pressure of 2 the average moves to 0.4.
            for (std::size_t i = z * slab; i < (z + 1) * slab; ++i) A[i] += sm * (P[i] * P[i] - A[i]);
        });
        std::size_t nm = std::min(w.mics.size(), w.recordings.size());
        // Each microphone gains one sample per step, so recordings run at a rate of 1 / dt.
        for (std::size_t m = 0; m < nm; ++m) {
            float v = 0;
            for (int k = 0; k < 8; ++k) v += w.mics[m].weight[k] * P[w.mics[m].index[k]];
            w.recordings[m].push_back(v);
        }
    }
}

std::vector<float> hann_window(std::size_t n) { return hann_window_values(n, 0, n); }

// Latest moment at which a source can still emit: for a Ricker wavelet the 1.5 period delay plus
// the 3 period cut-off gives 4.5 / freq. Without sources the result is 0.
float wave_sources_end_time(const WaveGrid& w) {
    float end = 0;
    for (const WaveSource& s : w.sources) {
        float e = s.kind == 0 ? s.start + 4.5f / s.freq
                  : s.kind == 1 ? s.start + std::max(s.duration, 2 / s.freq)
                                : s.start + 12 * w.dt;
        end = std::max(end, e);
    }
    return end;
}

}  // namespace tovu::body
