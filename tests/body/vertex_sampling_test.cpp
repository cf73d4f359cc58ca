#include <cmath>
#include <gtest/gtest.h>

#include "body/crease.h"
#include "body/vertex_sampling.h"

namespace tovu::body {
namespace {

// A 3 x 3 x 3 grid with 0.5 m cells starting at (-0.5, 0, 0); field(x) = x
// in world metres, so a sample reads back the vertex's own x.
GridGeometry small_grid() {
    GridGeometry g;
    g.nx = g.ny = g.nz = 3;
    g.origin[0] = -0.5f;
    g.cell = 0.5f;
    return g;
}

std::vector<float> world_x(const GridGeometry& g, float offset) {
    std::vector<float> f(g.points());
    for (std::uint64_t z = 0; z < g.nz; ++z)
        for (std::uint64_t y = 0; y < g.ny; ++y)
            for (std::uint64_t x = 0; x < g.nx; ++x)
                f[x + g.nx * (y + g.ny * z)] = g.origin[0] + g.cell * static_cast<float>(x) + offset;
    return f;
}

TEST(BodyVertexSampling, DisplacementInMillimetres) {
    GridGeometry g = small_grid();
    std::vector<float> a = world_x(g, 0.002f), b = world_x(g, 0.0f);
    // Inside, between cells and beyond the grid (clamped to its edge).
    std::vector<float> pos = {0, 0, 0, 0.25f, 0.5f, 0.3f, 7, -3, 9};
    struct Case {
        const char* name;
        const std::vector<float>& a;
        const std::vector<float>& b;
        float want;
    } cases[] = {
        {"equal fields are 0 everywhere", b, b, 0.0f},
        {"2 mm apart", a, b, 2.0f},
        {"sign follows a - b", b, a, -2.0f},
    };
    for (const Case& c : cases) {
        auto d = vertex_displacement_mm(pos, g, c.a, c.b);
        ASSERT_EQ(d.size(), 3u) << c.name;
        for (float v : d) EXPECT_NEAR(v, c.want, 1e-3) << c.name;
    }
    EXPECT_TRUE(vertex_displacement_mm({}, g, a, b).empty());
    // A field that does not fill the grid reads as 0 rather than out of bounds.
    auto short_field = vertex_displacement_mm(pos, g, std::vector<float>(3, 1.0f), b);
    EXPECT_NEAR(short_field[0], 0.0f, 1e-6);
}

TEST(BodyVertexSampling, FieldScaled) {
    GridGeometry g = small_grid();
    std::vector<float> f = world_x(g, 0.0f);
    std::vector<float> pos = {0.25f, 0, 0, -5, 0, 0, 5, 0, 0};
    auto v = vertex_field_scaled(pos, g, f, 4.0f);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_NEAR(v[0], 1.0f, 1e-6);   // x = 0.25 between two cells
    EXPECT_NEAR(v[1], -2.0f, 1e-6);  // clamped to the low edge, x = -0.5
    EXPECT_NEAR(v[2], 2.0f, 1e-6);   // clamped to the high edge, x = 0.5
    for (float x : vertex_field_scaled(pos, g, f, 0.0f)) EXPECT_EQ(x, 0.0f);
}

TEST(BodyVertexSampling, PlanarUvs) {
    std::vector<float> pos = {1, 2, 9, 3, 6, -9, 2, 4, 0};
    const float lo[2] = {1, 2}, size[2] = {2, 4};
    EXPECT_EQ(planar_uvs(pos, lo, size), (std::vector<float>{0, 0, 1, 1, 0.5f, 0.5f}));
    // A flat extent gives 0, never infinities or NaN.
    const float flat[2] = {0, 4};
    auto uv = planar_uvs(pos, lo, flat);
    EXPECT_EQ(uv, (std::vector<float>{0, 0, 0, 1, 0, 0.5f}));
    const float nan_size[2] = {std::nanf(""), 4};
    for (float x : planar_uvs(pos, lo, nan_size)) EXPECT_FALSE(std::isnan(x));
    EXPECT_TRUE(planar_uvs({}, lo, size).empty());
}

TEST(BodyPointLists, HomogeneousAndGather) {
    auto p = homogeneous_to_points({{2, 4, 6, 2}, {1, -1, 0.5, 1}, {3, 3, 3, -3}});
    EXPECT_EQ(p, (std::vector<Vec3d>{{1, 2, 3}, {1, -1, 0.5}, {-1, -1, -1}}));
    EXPECT_TRUE(homogeneous_to_points({}).empty());
    std::vector<Vec3d> pts = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
    EXPECT_EQ(gather_points(pts, {2, 0, 2}), (std::vector<Vec3d>{{2, 2, 2}, {0, 0, 0}, {2, 2, 2}}));
    EXPECT_TRUE(gather_points(pts, {}).empty());
}

}  // namespace
}  // namespace tovu::body
