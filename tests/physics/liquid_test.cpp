/*
 * Pins the liquid solver to exact numbers on small grids: a test paints dye with liquid_splat or
 * writes a cell by hand, then reads it back directly or after stepping. The grid's fields are
 * public, so gravity_y, wrap and rainbow are set in place to isolate one effect. Sampling, mixing
 * and drawing are checked without a step, and the surface points need no grid at all.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "physics/liquid.h"

namespace tovu::physics {
namespace {

// Sides below 2 are raised to 2, so 1 by 0 still gives 2 * 2 = 4 cells.
TEST(LiquidNew, SmallSidesBecomeTwoAndLimitsHold) {
    const LiquidGrid g = liquid_new(1, 0);
    EXPECT_EQ(g.width, 2u);
    EXPECT_EQ(g.height, 2u);
    EXPECT_EQ(g.u.size(), 4u);
    EXPECT_EQ(liquid_new(64, 64).dye_a.size(), 4096u);
    EXPECT_TRUE(liquid_size_allowed(0, 0));
    EXPECT_TRUE(liquid_size_allowed(2048, 2048));
    EXPECT_FALSE(liquid_size_allowed(kMaxLiquidSide + 1, 2));
    EXPECT_FALSE(liquid_size_allowed(4096, 4096));
}

TEST(LiquidSplat, WeightsFallLinearlyToTheRadius) {
    LiquidGrid g = liquid_new(32, 32);
    // The weight is 1 - distance / radius: with radius 4, distance 1 gives 0.75 and distance 4
    // gives exactly 0.
    liquid_splat(g, 10, 10, 0, 1, 4);
    EXPECT_FLOAT_EQ(liquid_dye_a_at(g, 10, 10), 1.0f);
    EXPECT_FLOAT_EQ(liquid_dye_a_at(g, 11, 10), 0.75f);
    EXPECT_FLOAT_EQ(liquid_dye_a_at(g, 14, 10), 0.0f);
    EXPECT_FLOAT_EQ(liquid_dye_a_at(g, 15, 10), 0.0f);
    EXPECT_EQ(liquid_dye_b_total(g), 0.0);
    liquid_splat(g, 10, 10, 1, 1, 4);
    EXPECT_FLOAT_EQ(liquid_dye_b_at(g, 10, 10), 1.0f);
    // Dye numbers other than 0 and 1 fall back to dye A, as 2 and -1 show.
    liquid_splat(g, 20, 20, 2, 1, 1);
    liquid_splat(g, 25, 25, -1, 1, 1);
    EXPECT_FLOAT_EQ(liquid_dye_a_at(g, 20, 20), 1.0f);
    EXPECT_FLOAT_EQ(liquid_dye_a_at(g, 25, 25), 1.0f);
    liquid_splat(g, NAN, 3, 0, 1, 4);  // nothing
    // 1e30 exceeds the range of every built-in integer type, so converting it to a cell index
    // unchecked would be undefined behaviour.
    liquid_splat(g, 1e30f, 3, 0, 1, 4);
    EXPECT_FLOAT_EQ(liquid_dye_a_at(g, 31, 3), 0.0f);
}

TEST(LiquidMix, OnlyDyeAIsZeroAndEverywhereBothIsOne) {
    LiquidGrid g = liquid_new(16, 16);
    EXPECT_EQ(liquid_mix(g), 0.0f);
    liquid_splat(g, 5, 5, 0, 1, 3);
    EXPECT_EQ(liquid_mix(g), 0.0f);
    // The same splat in dye B makes both amounts equal in every cell, which is a full mix.
    liquid_splat(g, 5, 5, 1, 1, 3);
    EXPECT_EQ(liquid_mix(g), 1.0f);
}

TEST(LiquidStep, StillGridStaysStillAndPhaseGrows) {
    LiquidGrid g = liquid_new(8, 8);
    g.gravity_y = 0;
    liquid_step(g, 0.016f);
    for (float x : g.u) EXPECT_EQ(x, 0.0f);
    // The phase advances by a quarter of the step: 0.016 * 0.25 = 0.004.
    EXPECT_NEAR(g.phase, 0.004f, 1e-7f);
}

TEST(LiquidStep, DyeSinksAndWrapsFromBottomToTop) {
    LiquidGrid g = liquid_new(16, 16);
    // Radius 2 around row 14 colours only rows 13 to 15, so dye found in rows 0 to 3 must have
    // crossed the bottom edge.
    liquid_splat(g, 8, 14, 0, 1, 2);
    for (int i = 0; i < 60; ++i) liquid_step(g, 0.05f);
    double top = 0;
    for (std::uint64_t y = 0; y < 4; ++y)
        for (std::uint64_t x = 0; x < 16; ++x) top += liquid_dye_a_at(g, x, y);
    EXPECT_GT(top, 0.05);
    for (float x : g.dye_a) EXPECT_GE(x, 0.0f);
}

TEST(LiquidStepAll, MatchesSteppingOneByOne) {
    std::vector<LiquidGrid> grids, alone;
    for (int k = 0; k < 5; ++k) {
        // Widths differ from grid to grid, and the results are compared exactly, so batch stepping
        // may not change even the rounding.
        LiquidGrid g = liquid_new(24 + k, 20);
        liquid_splat(g, 6.0f + k, 5, k % 2, 1, 3);
        grids.push_back(g);
        alone.push_back(g);
    }
    for (int s = 0; s < 5; ++s) {
        liquid_step_all(grids, 0.016f);
        for (LiquidGrid& g : alone) liquid_step(g, 0.016f);
    }
    for (std::size_t k = 0; k < grids.size(); ++k) {
        EXPECT_EQ(grids[k].dye_a, alone[k].dye_a);
        EXPECT_EQ(grids[k].v, alone[k].v);
    }
}

TEST(LiquidSample, WrapsAndClamps) {
    LiquidGrid g = liquid_new(4, 4);
    g.dye_a[0] = 1;
    EXPECT_FLOAT_EQ(liquid_sample(g, g.dye_a, 4, 4), 1.0f);
    // Column 3.5 lies halfway between column 3 (0) and, wrapped, column 0 (1). Column -0.5 is the
    // same place.
    EXPECT_FLOAT_EQ(liquid_sample(g, g.dye_a, 3.5f, 0), 0.5f);
    EXPECT_FLOAT_EQ(liquid_sample(g, g.dye_a, -0.5f, 0), 0.5f);
    g.wrap = false;
    EXPECT_FLOAT_EQ(liquid_sample(g, g.dye_a, -3, -3), 1.0f);
    // NaN never equals itself, so this also fails if NaN leaks into the result. The right side is
    // 0 because rows 2 and 3 hold no dye.
    EXPECT_EQ(liquid_sample(g, g.dye_a, NAN, INFINITY), liquid_sample(g, g.dye_a, 0, 2.999f));
    const NeighbourTables t = liquid_neighbours(4, false);
    EXPECT_EQ(t.prev[0], 0u);
    EXPECT_EQ(t.next[3], 3u);
    liquid_project(g);  // rebuilds the tables for the clamped edges
    EXPECT_EQ(g.x_prev[0], 0u);
}

TEST(LiquidColour, TwoColourAndRainbowCells) {
    LiquidGrid g = liquid_new(4, 4);
    // Colours are packed as red, green, blue from the high byte down; a cell without dye shows the
    // background.
    EXPECT_EQ(liquid_draw_fields(g, 0, 0), 0x05060Eu);
    g.dye_a[0] = 1;
    EXPECT_EQ(liquid_draw_fields(g, 0, 0), (44u << 16) | (115u << 8) | 248u);
    g.dye_b[0] = 1;
    EXPECT_EQ(liquid_draw_fields(g, 0, 0), (144u << 16) | (148u << 8) | 153u);
    g.dye_b[0] = 0;
    g.rainbow = true;
    EXPECT_EQ(liquid_draw_fields(g, 0, 0), (255u << 16) | (12u << 8) | 12u);
    EXPECT_EQ(liquid_draw_fields(g, 9, 9), liquid_draw_fields(g, 3, 3));
}

TEST(LiquidSurface, ShapesPlacePointsAndNormals) {
    const std::array<float, 3> c{1, 2, 3};
    // Centre (1, 2, 3) and size 2 put this corner at x = 1 - 2 and z = 3 + 2.
    const SurfacePoint plane = liquid_surface_point(0, 0, 1, c, 2, 3);
    EXPECT_FLOAT_EQ(plane.point[0], -1.0f);
    EXPECT_FLOAT_EQ(plane.point[2], 5.0f);
    EXPECT_FLOAT_EQ(plane.normal[1], -1.0f);
    const SurfacePoint pole = liquid_surface_point(7, 0, 0, c, 2, 3);
    EXPECT_FLOAT_EQ(pole.point[1], 4.0f);
    EXPECT_FLOAT_EQ(pole.normal[1], 1.0f);
    const SurfacePoint cyl = liquid_surface_point(2, 0, 1, c, 2, 3);
    EXPECT_FLOAT_EQ(cyl.point[0], 3.0f);
    // The height 3 is centred on the middle: 2 + 3 / 2 = 3.5.
    EXPECT_FLOAT_EQ(cyl.point[1], 3.5f);
    const SurfacePoint bowl = liquid_surface_point(4, 0, 0, c, 2, 3);
    EXPECT_FLOAT_EQ(bowl.point[1], 0.0f);
}

}  // namespace
}  // namespace tovu::physics
