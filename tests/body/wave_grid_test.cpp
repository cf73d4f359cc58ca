/*
 * Builds small cubic wave grids and checks the damping layer, silence without sources, microphone
 * recording and source end times. Each test makes a grid with wave_grid_new, most advance it with
 * wave_grid_step, and then they read the WaveGrid fields directly.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "body/wave_grid.h"

namespace tovu::body {
namespace {

// Cells are 0.05 wide, so a grid of 6 points spans 0 to 0.25 on each axis.
GridGeometry wave_test_grid(std::uint64_t n) {
    GridGeometry g;
    g.nx = g.ny = g.nz = n;
    g.cell = 0.05f;
    return g;
}

TEST(BodyWaveGrid, SpongeDamping) {
    WaveMedium m;
    m.sponge = 8;
    m.damping = 0.002f;
    WaveGrid w = wave_grid_new(wave_test_grid(20), {}, m, {}, {});
    EXPECT_NEAR(w.damp[0], 0.874f, 1e-6);
    // Point (9, 9, 9) of 20 lies beyond the 8-cell sponge on each side, so just the plain loss
    // remains: 1 - 0.002 / 2 = 0.999.
    std::size_t inner = 9 + 20 * (9 + 20 * 9);
    EXPECT_NEAR(w.damp[inner], 0.999f, 1e-6);
    EXPECT_FLOAT_EQ(w.bulk[0], 343.0f * 343.0f);
}

TEST(BodyWaveGrid, NoSourcesStaysSilentAndMicsRecord) {
    WaveMedium m;
    WaveGrid w = wave_grid_new(wave_test_grid(6), {}, m, {}, {{0.1f, 0.1f, 0.1f}});
    wave_grid_step(w, 5);
    EXPECT_EQ(w.step, 5u);
    ASSERT_EQ(w.recordings[0].size(), 5u);
    for (float v : w.pressure) ASSERT_EQ(v, 0.0f);
    // a mic on the last point is held 0.001 cell inside: eight corners
    PointStencil s = grid_sample_trilinear(wave_test_grid(6), {0.25f, 0.25f, 0.25f});
    float sum = 0;
    for (float x : s.weight) sum += x;
    EXPECT_NEAR(sum, 1.0f, 1e-5);
    // 5 + 6 * (5 + 6 * 5) = 215, the last of the 216 points.
    EXPECT_EQ(s.index[7], 5u + 6 * (5 + 6 * 5));
}

TEST(BodyWaveGrid, SourcesInjectAndEnd) {
    WaveMedium m;
    m.dt = 1.0f / 8000;
    BodySource impulse;
    impulse.waveform = 2;
    impulse.pos[0] = impulse.pos[1] = impulse.pos[2] = 0.125f;
    BodySource quiet = impulse;
    quiet.amp = 0;
    WaveGrid silent = wave_grid_new(wave_test_grid(6), {}, m, {quiet}, {});
    wave_grid_step(silent, 20);
    for (float v : silent.pressure) ASSERT_EQ(v, 0.0f);
    WaveGrid w = wave_grid_new(wave_test_grid(6), {}, m, {impulse}, {{0.125f, 0.125f, 0.125f}});
    // Twenty steps outlast the impulse, which ends after 12.
    wave_grid_step(w, 20);
    float peak = 0;
    for (float v : w.recordings[0]) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.01f);
    EXPECT_NEAR(wave_sources_end_time(w), 12 * m.dt, 1e-9);
    BodySource burst;
    burst.waveform = 1;
    burst.freq = 0.2f;  // raised to 1 Hz: lasts two periods
    burst.dur = 0.1f;
    WaveGrid b = wave_grid_new(wave_test_grid(4), {}, m, {burst}, {});
    EXPECT_FLOAT_EQ(b.sources[0].freq, 1.0f);
    EXPECT_FLOAT_EQ(wave_sources_end_time(b), 2.0f);
}

}  // namespace
}  // namespace tovu::body
