/*
 * Turns sampled fields into triangle meshes and checks the steps that refine them. Small grids
 * with known values feed the marching step, whose triangle counts and winding can be worked out by
 * hand. Hand-made triangle lists then test neighbour lists, smoothing, decimation, normals and
 * texture coordinates without a field. Values below the level are inside, and field values are
 * laid out with x running fastest.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "body/mesh.h"

namespace tovu::body {
namespace {

GridGeometry mesh_test_grid(std::uint64_t n, float cell, float origin) {
    GridGeometry g;
    g.nx = g.ny = g.nz = n;
    g.cell = cell;
    g.origin[0] = g.origin[1] = g.origin[2] = origin;
    return g;
}

// Signed distance to a sphere around the world origin, negative inside. The strides must match the
// order in which the mesher reads the grid.
std::vector<float> sphere_field(const GridGeometry& g, float r) {
    std::vector<float> v(g.points());
    for (std::uint64_t z = 0; z < g.nz; ++z)
        for (std::uint64_t y = 0; y < g.ny; ++y)
            for (std::uint64_t x = 0; x < g.nx; ++x) {
                float p[3] = {x * g.cell + g.origin[0], y * g.cell + g.origin[1], z * g.cell + g.origin[2]};
                v[x + g.nx * (y + g.ny * z)] = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) - r;
            }
    return v;
}

TEST(BodyMesher, OneCornerInside) {
    GridGeometry g = mesh_test_grid(2, 1, 0);
    std::vector<float> v = {-1, 3, 3, 3, 3, 3, 3, 3};
    BodyMesh m = march_tetrahedra(v, g, 0);
    // The cell is split into six tetrahedra that all touch corner 0, so each cuts off one
    // triangle. The vertices lie on the segments to the other seven corners and are shared, giving
    // 7 instead of 18.
    EXPECT_EQ(m.triangle_count(), 6u);
    EXPECT_EQ(m.vertex_count(), 7u);
    // the vertex on the segment from corner 0 (-1) to corner 1 (3) sits a quarter along
    EXPECT_FLOAT_EQ(m.positions[0], 0.25f);
}

TEST(BodyMesher, EmptyResults) {
    GridGeometry g = mesh_test_grid(3, 1, 0);
    EXPECT_EQ(march_tetrahedra(std::vector<float>(27, 1), g, 0).triangle_count(), 0u);
    // A field that is inside everywhere has no crossing, so the surface isn't closed off at the
    // grid's border.
    EXPECT_EQ(march_tetrahedra(std::vector<float>(27, -1), g, 0).triangle_count(), 0u);
    // a value equal to the level counts as outside
    EXPECT_EQ(march_tetrahedra(std::vector<float>(27, 0), g, 0).triangle_count(), 0u);
    GridGeometry flat = g;
    flat.nx = 1;
    // A single layer of nodes along x forms no cells, so the result is empty even though every
    // value is inside.
    EXPECT_EQ(march_tetrahedra(std::vector<float>(9, -1), flat, 0).triangle_count(), 0u);
}

TEST(BodyMesher, SphereIsClosedAndFacesOut) {
    GridGeometry g = mesh_test_grid(21, 0.1f, -1);
    BodyMesh m = body_mesh_from_field(sphere_field(g, 0.6f), g, 0, 3, 0);
    ASSERT_GT(m.triangle_count(), 100u);
    EXPECT_EQ(mesh_open_edge_count(m), 0u);
    for (std::size_t t = 0; t < m.triangle_count(); ++t) {
        const float* a = &m.positions[3 * m.indices[3 * t]];
        const float* b = &m.positions[3 * m.indices[3 * t + 1]];
        const float* c = &m.positions[3 * m.indices[3 * t + 2]];
        float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        // The sphere is centred on the origin, so a corner's position also points outwards. A
        // positive dot product with the face normal means that the triangle faces out.
        ASSERT_GT(n[0] * a[0] + n[1] * a[1] + n[2] * a[2], 0) << t;
    }
    ASSERT_EQ(m.normals.size(), m.positions.size());
    ASSERT_EQ(m.uvs.size(), m.vertex_count() * 2);
    // one triangle less opens three edges
    m.indices.resize(m.indices.size() - 3);
    EXPECT_EQ(mesh_open_edge_count(m), 3u);
}

TEST(BodyMesher, NeighboursSmoothingAndDecimation) {
    VertexNeighbours one = vertex_neighbours(3, {0, 1, 2});
    // Offsets are running totals with one entry more than there are vertices, so the neighbours of
    // v lie between entries v and v + 1.
    EXPECT_EQ(one.offsets, (std::vector<std::uint64_t>{0, 2, 4, 6}));
    VertexNeighbours two = vertex_neighbours(4, {0, 1, 2, 2, 1, 3});
    // Vertex 1 meets vertices 0, 2 and 3. It shares two triangles with vertex 2, which is still
    // listed once.
    EXPECT_EQ(two.offsets[2] - two.offsets[1], 3u);
    EXPECT_EQ(two.offsets[1] - two.offsets[0], 2u);

    BodyMesh patch;
    patch.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 5, 5, 5};
    patch.indices = {0, 1, 2, 2, 1, 3};
    BodyMesh before = patch;
    taubin_smooth(patch, 0);
    EXPECT_EQ(patch.positions, before.positions);
    taubin_smooth(patch, 7);
    // Averaging points of one plane can't leave that plane, so z stays exactly 0 whatever the
    // passes do to x and y.
    for (std::size_t v = 0; v < 4; ++v) EXPECT_EQ(patch.positions[3 * v + 2], 0.0f);
    EXPECT_EQ(patch.positions[12], 5.0f);  // isolated vertex stays

    before.normals = {1, 2, 3};
    // These three normals don't fit the mesh and serve as a mark: getting them back shows that a
    // cell size of zero or less returns the input untouched.
    for (float cell : {0.0f, -1.0f}) EXPECT_EQ(cluster_decimate(before, cell).normals, before.normals);
    BodyMesh all = cluster_decimate(before, 10);
    // One cell of size 10 takes in every vertex, and triangles whose corners fall together are
    // dropped.
    EXPECT_EQ(all.vertex_count(), 1u);
    EXPECT_EQ(all.triangle_count(), 0u);
    BodyMesh dup;
    dup.positions = {0.5f, 0.5f, 0.5f, 1.5f, 0.5f, 0.5f, 0.5f, 1.5f, 0.5f};
    dup.indices = {0, 1, 2, 2, 1, 0};
    BodyMesh d = cluster_decimate(dup, 1);
    // The same three vertices in reverse order count as a duplicate, and the first triangle keeps
    // its winding.
    EXPECT_EQ(d.indices, (std::vector<std::uint32_t>{0, 1, 2}));
    BodyMesh neg;
    neg.positions = {-0.5f, 0, 0, 0.5f, 0, 0, 0.5f, 3, 0};
    neg.indices = {0, 1, 2};
    // Cells are found by rounding down, so -0.5 and 0.5 fall into cells -1 and 0. Cutting towards
    // zero would merge them and leave two vertices.
    EXPECT_EQ(cluster_decimate(neg, 1).vertex_count(), 3u);
}

TEST(BodyMesher, NormalsAndTextureCoordinates) {
    BodyMesh m;
    m.positions = {0, 0, 0, 2, 0, 0, 0, 4, 0};
    m.indices = {0, 1, 2};
    mesh_compute_normals(m);
    EXPECT_EQ(m.normals, (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1}));
    mesh_compute_uvs(m);
    // Each axis is divided by its own extent, so widths of 2 and 4 both end at 1 and proportions
    // aren't kept.
    EXPECT_EQ(m.uvs, (std::vector<float>{0, 0, 1, 0, 0, 1}));
    BodyMesh few;
    few.positions = {1, 1, 1};
    mesh_compute_normals(few);
    // A vertex without triangles has no direction to take, so it gets +y instead of a zero vector.
    EXPECT_EQ(few.normals, (std::vector<float>{0, 1, 0}));
}

}  // namespace
}  // namespace tovu::body

namespace tovu::body {
namespace {

TEST(BodyMesher, FieldSmoothing) {
    // Vertex 3 belongs to no triangle and keeps its value.
    std::vector<std::uint32_t> tri = {0, 1, 2};
    // A pass moves each value halfway to its neighbours' mean, reading from a copy. With 3, 0, 0
    // the first becomes (3 + 0) / 2 = 1.5 and the others (0 + 1.5) / 2 = 0.75. Working in place
    // would let the new 1.5 leak into the second value, giving 0.375.
    struct Case {
        const char* name;
        int passes;
        std::vector<float> in, want;
    } cases[] = {
        {"no passes", 0, {3, 0, 0, 7}, {3, 0, 0, 7}},
        {"one pass from the copy", 1, {3, 0, 0, 7}, {1.5f, 0.75f, 0.75f, 7}},
        {"constant stays", 4, {2, 2, 2, 9}, {2, 2, 2, 9}},
    };
    for (const Case& c : cases) {
        std::vector<float> f = c.in;
        // The vertex count of 4 is passed explicitly, since the triangle list alone doesn't reveal
        // that vertex 3 exists.
        vertex_field_smooth(f, vertex_neighbours(4, tri), c.passes);
        EXPECT_EQ(f, c.want) << c.name;
    }
}

}  // namespace
}  // namespace tovu::body
