// Cells per second of the body wave grid: wave_grid_step (velocity,
// pressure and smoothing passes on the worker pool, sources and
// microphones on the caller) beside the same update written as one plain
// loop on one thread, so the ratio shows what the pool and layout buy.
#include <benchmark/benchmark.h>

#include "body/wave_grid.h"

namespace {

using tovu::body::BodySource;
using tovu::body::GridGeometry;
using tovu::body::WaveGrid;

WaveGrid bench_grid(std::uint64_t n) {
    GridGeometry g;
    g.nx = g.ny = g.nz = n;
    g.cell = 0.04f;
    std::vector<std::uint8_t> solid(g.points(), 0);
    // Marks every seventh cell solid, scattering obstacles through the whole grid.
    for (std::size_t i = 0; i < solid.size(); i += 7) solid[i] = 1;
    tovu::body::WaveMedium m;
    m.dt = 1.0f / 16000;
    BodySource s;
    s.waveform = 2;
    // Half the edge length, since a cell is 0.04 wide: for n = 64 the source sits at 1.28 of 2.56
    // on each axis.
    s.pos[0] = s.pos[1] = s.pos[2] = 0.02f * static_cast<float>(n);
    return tovu::body::wave_grid_new(g, solid, m, {s}, {{0.3f, 0.3f, 0.3f}, {0.5f, 0.5f, 0.5f}});
}

// Velocities are updated over the whole grid before any pressure, because the pressure pass reads
// the new velocities of lower neighbours. Source and microphone work is not part of this loop.
void serial_step(WaveGrid& w) {
    const std::size_t nx = w.geometry.nx, ny = w.geometry.ny, nz = w.geometry.nz, slab = nx * ny;
    float* P = w.pressure.data();
    float *VX = w.vel_x.data(), *VY = w.vel_y.data(), *VZ = w.vel_z.data();
    const float *R = w.density.data(), *K = w.bulk.data(), *D = w.damp.data();
    const float c = w.dt_over_dx;
    for (std::size_t i = 0; i < nx * ny * nz; ++i) {
        // Recovers coordinates from the flat index, x running fastest. With nx = ny = 64, i = 4161
        // gives x = 1, y = 1, z = 1.
        std::size_t x = i % nx, y = (i / nx) % ny, z = i / slab;
        // The velocity belongs to the face between a cell and its next neighbour, hence the mean
        // of both densities. The last face is held at zero, which also avoids reading beyond the
        // row.
        VX[i] = x + 1 < nx ? D[i] * (VX[i] - c * 2 / (R[i] + R[i + 1]) * (P[i + 1] - P[i])) : 0.0f;
        VY[i] = y + 1 < ny ? D[i] * (VY[i] - c * 2 / (R[i] + R[i + nx]) * (P[i + nx] - P[i])) : 0.0f;
        VZ[i] = z + 1 < nz ? D[i] * (VZ[i] - c * 2 / (R[i] + R[i + slab]) * (P[i + slab] - P[i])) : 0.0f;
    }
    for (std::size_t i = 0; i < nx * ny * nz; ++i) {
        std::size_t x = i % nx, y = (i / nx) % ny, z = i / slab;
        // Outflow through the upper faces minus inflow through the lower ones. Cells at coordinate
        // 0 have no lower face, and the test prevents an index below zero.
        float div = VX[i] + VY[i] + VZ[i] - (x ? VX[i - 1] : 0) - (y ? VY[i - nx] : 0) - (z ? VZ[i - slab] : 0);
        P[i] = D[i] * (P[i] - c * K[i] * div);
        // A running mean of the squared new pressure.
        w.pressure_sq_avg[i] += w.smooth * (P[i] * P[i] - w.pressure_sq_avg[i]);
    }
    ++w.step;
}

void BM_WaveGridPool(benchmark::State& st) {
    WaveGrid w = bench_grid(static_cast<std::uint64_t>(st.range(0)));
    for (auto _ : st) tovu::body::wave_grid_step(w, 1);
    st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations() * w.geometry.points()));
}

void BM_WaveGridSerialLoop(benchmark::State& st) {
    WaveGrid w = bench_grid(static_cast<std::uint64_t>(st.range(0)));
    for (auto _ : st) serial_step(w);
    st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations() * w.geometry.points()));
}

// Wall time is needed because the default CPU time would miss the pool's threads.
BENCHMARK(BM_WaveGridPool)->Arg(64)->Arg(128)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveGridSerialLoop)->Arg(64)->Arg(128)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
