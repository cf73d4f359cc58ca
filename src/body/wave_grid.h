// The acoustic wave grid: a staggered finite-difference scheme with
// pressure at the points and velocities on the faces, an absorbing border,
// point sources and trilinear microphones.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "body/grid.h"
#include "body/params.h"

namespace tovu::body {

struct WaveMedium {
    std::uint64_t sponge = 8;
    float c_air = 343, c_body = 1, rho_body = 4, damping = 0.002f, dt = 1.0f / 22050, drive_tau = 0.01f;
};

struct PointStencil {
    std::uint64_t index[8] = {};
    float weight[8] = {};
};

struct WaveSource {
    PointStencil at;
    float freq = 1, amp = 1, phase = 0, start = 0, duration = 0;
    std::uint8_t kind = 0;
};

// The names the meshing code uses for a stencil and a bound source.
using TrilinearStencil = PointStencil;
using GridSource = WaveSource;

struct WaveGrid {
    std::vector<float> pressure, vel_x, vel_y, vel_z, pressure_sq_avg, bulk, density, damp;
    std::vector<WaveSource> sources;
    std::vector<PointStencil> mics;
    std::vector<std::vector<float>> recordings;
    GridGeometry geometry;
    std::uint64_t step = 0;
    float dt = 0, dt_over_dx = 0, smooth = 1;
};

PointStencil grid_sample_trilinear(const GridGeometry& g, const std::array<float, 3>& p);
// One bound source per body source, in order: the stencil at its position,
// freq raised to at least 1, the rest copied.
std::vector<GridSource> grid_sources_build(const std::vector<BodySource>& sources, const GridSpec& g);
std::vector<TrilinearStencil> grid_stencils_build(const std::vector<std::array<float, 3>>& points, const GridSpec& g);
WaveGrid wave_grid_new(const GridGeometry& g, const std::vector<std::uint8_t>& solid, const WaveMedium& medium,
                       const std::vector<BodySource>& sources, const std::vector<std::array<float, 3>>& mics);
void wave_grid_step(WaveGrid& w, std::uint64_t n);
float wave_sources_end_time(const WaveGrid& w);
// The periodic Hann window of n points.
std::vector<float> hann_window(std::size_t n);

}  // namespace tovu::body
