/*
 * Runs the body simulation from parameters to recorded sound, and checks the distance fields it
 * starts from. body_rest_shape_build makes the grid and signed distances, body_wave_grid_setup
 * joins them with the sources into a BodySim, and body_sim_advance steps it; slices and the
 * membrane's range are then read from that state. The first two steps return either a result or an
 * error text, so the variant must be examined before use.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "body/sdf.h"
#include "body/sim.h"

namespace tovu::body {
namespace {

TEST(BodySim, RestShapeGridSizes) {
    ParamMap p = param_defaults();
    // A low rate gives large cells and a small margin gives few of them, which keeps the grid
    // quick to build.
    body_param_set_value(p, "sr", 8000);
    body_param_set_value(p, "margin", 8);
    body_param_set_value(p, "up", 1);
    auto r = body_rest_shape_build(p, nullptr);
    ASSERT_TRUE(std::holds_alternative<BodyRestShape>(r)) << std::get<std::string>(r);
    const auto& rest = std::get<BodyRestShape>(r);
    // The cell size follows from the sample rate: 343 * 1.732 / (0.9 * 8000) is about 0.0825 m, so
    // a higher sr means smaller cells and a larger grid.
    float A = 343.0f * std::sqrt(3.0f) / (0.9f * 8000);
    EXPECT_FLOAT_EQ(rest.geometry.cell, A);
    EXPECT_EQ(rest.sdf.size(), rest.geometry.points());
    EXPECT_FLOAT_EQ(rest.dt, 1.0f / 8000);
    // the figure's inside is negative
    float chest[3] = {0, 0.7f * 1.7f, 0};
    EXPECT_LT(grid_sample_world(rest.geometry, rest.sdf, chest), 0);

    body_param_set_value(p, "up", 2.5);  // acts as 3
    auto r3 = std::get<BodyRestShape>(body_rest_shape_build(p, nullptr));
    EXPECT_EQ(r3.up, 3u);
    // With up at 3, the cells along an axis must split evenly into groups of three, so nx is a
    // multiple of 3 plus one.
    EXPECT_EQ((r3.geometry.nx - 1) % 3, 0u);

    ParamMap big = param_defaults();
    body_param_set_value(big, "sr", 96000);
    body_param_set_value(big, "margin", 40);
    body_param_set_value(big, "up", 4);
    auto fail = body_rest_shape_build(big, nullptr);
    ASSERT_TRUE(std::holds_alternative<std::string>(fail));
    EXPECT_NE(std::get<std::string>(fail).find("cells is too large; lower sr or margin"), std::string::npos);
    // A null pointer builds the figure from the parameters, but a pointer to an empty list means a
    // mesh was given and has no triangles, which is an error.
    std::vector<float> none;
    EXPECT_EQ(std::get<std::string>(body_rest_shape_build(p, &none)), "body has no triangles");
}

TEST(BodySim, SetupStepsAndSlices) {
    ParamMap p = param_defaults();
    body_param_set_value(p, "sr", 8000);
    body_param_set_value(p, "margin", 8);
    body_param_set_value(p, "up", 1);
    body_param_set_value(p, "steps", 50);
    body_param_set_value(p, "mem_every", 64);
    auto rest = std::get<BodyRestShape>(body_rest_shape_build(p, nullptr));
    EXPECT_EQ(std::get<std::string>(body_wave_grid_setup(p, {}, rest)), "add at least one acoustic source");
    BodySource s;
    s.pos[1] = 1.0f;
    s.pos[2] = 0.3f;
    auto r = body_wave_grid_setup(p, {s}, rest);
    ASSERT_TRUE(std::holds_alternative<BodySim>(r)) << std::get<std::string>(r);
    BodySim sim = std::move(std::get<BodySim>(r));
    EXPECT_EQ(sim.total_steps, 50u);
    EXPECT_FLOAT_EQ(sim.mem_dt, 3.0f);  // one update for the whole run
    EXPECT_FALSE(sim.surface_cells.empty());
    // Zero asks for all the steps that remain, here 50. Once total_steps is reached, a further
    // call changes nothing, whatever its count.
    body_sim_advance(sim, 0);
    EXPECT_EQ(sim.grid.step, 50u);
    EXPECT_EQ(sim.grid.recordings[0].size(), 50u);
    body_sim_advance(sim, 1000);
    EXPECT_EQ(sim.grid.step, 50u);
    GridSlice mid = body_sim_slice(sim, 2, 0.5f);
    EXPECT_EQ(mid.w, sim.grid.geometry.nx);
    EXPECT_EQ(mid.values.size(), mid.w * mid.h);
    // A position below 0 still yields a full slice. Across axis 0 the slice is nz wide and ny
    // high.
    GridSlice x = body_sim_slice(sim, 0, -3);
    EXPECT_EQ(x.w, sim.grid.geometry.nz);
    EXPECT_EQ(x.h, sim.grid.geometry.ny);
    auto [lo, hi] = membrane_displacement_range(sim.membrane);
    EXPECT_LE(lo, 0);
    EXPECT_GE(hi, 0);
}

TEST(BodySdf, DistanceTransformsAndVoxels) {
    GridGeometry g;
    g.nx = g.ny = g.nz = 5;
    std::vector<std::uint8_t> mask(125, 0);
    // With no voxel set there is nothing to measure to, so each distance is the square root of the
    // 1e20 used as "far".
    auto none = distance_transform_3d(mask, g);
    EXPECT_FLOAT_EQ(none[0], 1e10f);
    // Cells are stored with x fastest, x + nx * (y + ny * z), so this sets the centre (2, 2, 2).
    // Cell (3, 3, 3) is then the square root of 3 away.
    mask[2 + 5 * (2 + 5 * 2)] = 1;
    auto d = distance_transform_3d(mask, g);
    EXPECT_FLOAT_EQ(d[3 + 5 * (3 + 5 * 3)], std::sqrt(3.0f));
    EXPECT_FLOAT_EQ(d[0 + 5 * (2 + 5 * 2)], 2.0f);
    // The one-dimensional pass works on squared distances: with its only zero at index 2, index 0
    // gives 4 rather than 2.
    std::vector<float> row = {1e20f, 1e20f, 0, 1e20f}, out(4);
    std::vector<std::int64_t> v;
    std::vector<float> z;
    distance_transform_1d(row.data(), out.data(), 4, v, z);
    EXPECT_EQ(out, (std::vector<float>{4, 1, 0, 1}));

    // a closed box of triangles is negative inside
    GridGeometry box;
    box.nx = box.ny = box.nz = 16;
    box.cell = 0.1f;
    std::vector<float> soup;
    auto quad = [&](float a[3], float b[3], float c[3], float d4[3]) {
        for (float* p : {a, b, c, a, c, d4}) soup.insert(soup.end(), p, p + 3);
    };
    float lo = 0.4f, hi = 1.1f;
    float P[8][3];
    // Bits 0, 1 and 2 of k choose hi or lo for x, y and z, so P[5] is (hi, lo, hi).
    for (int k = 0; k < 8; ++k) P[k][0] = k & 1 ? hi : lo, P[k][1] = k & 2 ? hi : lo, P[k][2] = k & 4 ? hi : lo;
    // Opposite faces are wound the same way round, so one normal points into the box and the other
    // out. The sign inside must come out negative all the same.
    quad(P[0], P[1], P[3], P[2]);
    quad(P[4], P[5], P[7], P[6]);
    quad(P[0], P[1], P[5], P[4]);
    quad(P[2], P[3], P[7], P[6]);
    quad(P[0], P[2], P[6], P[4]);
    quad(P[1], P[3], P[7], P[5]);
    auto f = mesh_to_sdf_grid(soup, box, 1);
    EXPECT_LT(f[7 + 16 * (7 + 16 * 7)], 0);
    EXPECT_GT(f[0], 0);
    // No triangles means no inside, so the whole grid stays positive.
    auto empty = mesh_to_sdf_grid({}, box, 1);
    for (float x : empty) ASSERT_GT(x, 0);
}

}  // namespace
}  // namespace tovu::body
