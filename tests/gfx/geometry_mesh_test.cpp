// Geometry meshes: bounds, the builder, and the normal and tangent passes
// on small worked triangles, including the degenerate and unused cases.
#include "gfx/geometry_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tovu::gfx;

namespace {

using Vec3 = std::array<float, 3>;

// Sets position and uv only; normal and tangent keep their defaults until a pass writes them.
GeometryVertex at(float x, float y, float z, float u = 0, float v = 0) {
  GeometryVertex g;
  g.position = {x, y, z};
  g.uv = {u, v};
  return g;
}

}  // namespace

TEST(GeometryMesh, Bounds) {
  const struct {
    const char* what;
    std::vector<GeometryVertex> vertices;
    std::vector<uint32_t> indices;
    Vec3 lo, hi;
  } cases[] = {
      {"empty, indices given", {}, {0, 1, 2}, {0, 0, 0}, {0, 0, 0}},
      {"one vertex", {at(1, 2, 3)}, {}, {1, 2, 3}, {1, 2, 3}},
      {"spread", {at(1, -2, 3), at(-4, 5, 0.5f), at(2, 0, -7)}, {0, 1, 2}, {-4, -2, -7}, {2, 5, 3}},
  };
  for (const auto& c : cases) {
    // Bounds are taken per axis from the vertices alone: in the spread row the low corner has its
    // x from the second vertex, y from the first and z from the third. Without vertices both
    // corners are zero, while the indices are kept as given.
    const GeometryMesh m = geometry_mesh_new(c.vertices, c.indices);
    EXPECT_EQ(m.bounds_min, c.lo) << c.what;
    EXPECT_EQ(m.bounds_max, c.hi) << c.what;
    EXPECT_EQ(m.indices, c.indices) << c.what;
    EXPECT_EQ(m.vertices.size(), c.vertices.size()) << c.what;
  }
}

TEST(GeometryMesh, Builder) {
  GeometryBuilder b;
  EXPECT_EQ(geometry_builder_add_vertex(b, at(0, 0, 0)), 0u);
  EXPECT_EQ(geometry_builder_add_vertex(b, at(2, 0, 0)), 1u);
  EXPECT_EQ(geometry_builder_add_vertex(b, at(0, 3, 0)), 2u);
  geometry_builder_add_triangle(b, 2, 0, 1);
  geometry_builder_add_triangle(b, 7, 8, 9);  // unchecked
  // Building passes the indices 7 to 9 through without looking them up, and it empties the
  // builder, so a later build would start from nothing.
  const GeometryMesh m = geometry_builder_build(b);
  EXPECT_EQ(m.indices, (std::vector<uint32_t>{2, 0, 1, 7, 8, 9}));
  EXPECT_EQ(m.bounds_max, (Vec3{2, 3, 0}));
  EXPECT_TRUE(b.vertices.empty());
  EXPECT_TRUE(b.indices.empty());
}

TEST(GeometryMesh, Normals) {
  const std::vector<GeometryVertex> tri = {at(0, 0, 0), at(1, 0, 0), at(0, 1, 0), at(5, 5, 5)};
  const struct {
    const char* what;
    std::vector<uint32_t> indices;
    Vec3 first, unused;
  } cases[] = {
      {"counter-clockwise", {0, 1, 2}, {0, 0, 1}, {0, 0, 0}},
      {"clockwise", {0, 2, 1}, {0, 0, -1}, {0, 0, 0}},
      {"degenerate only", {0, 0, 1}, {0, 0, 0}, {0, 0, 0}},
      {"out of range and partial triples passed over", {0, 1, 2, 0, 1, 9, 3, 0}, {0, 0, 1}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    // In the last row the triple 0 1 9 is dropped whole, because 9 is past the four vertices, and
    // the trailing 3 0 is too short to be a face. Vertex 3 therefore belongs to no face and its
    // normal stays zero, though it still sets the upper bound.
    GeometryMesh m = geometry_mesh_new(tri, c.indices);
    geometry_compute_normals(m);
    EXPECT_EQ(m.vertices[0].normal, c.first) << c.what;
    EXPECT_EQ(m.vertices[3].normal, c.unused) << c.what;
    EXPECT_EQ(m.bounds_max, (Vec3{5, 5, 5})) << c.what;
  }
  // Two faces of a roof: the shared edge takes the area-weighted mean.
  GeometryMesh roof = geometry_mesh_new({at(0, 0, 0), at(1, 0, 0), at(0, 1, 0), at(0, 0, 2)}, {0, 1, 2, 0, 3, 1});
  geometry_compute_normals(roof);
  // The raw cross products are summed and normalised once: (0,2,1) has length sqrt(5). Normalising
  // each face first would make the y and z parts equal, at 1/sqrt(2).
  const Vec3 n = roof.vertices[0].normal;
  EXPECT_NEAR(n[0], 0, 1e-6f);
  EXPECT_NEAR(n[1], 2 / std::sqrt(5.0f), 1e-6f);  // (0,0,1) + (0,2,0): the larger face weighs twice
  EXPECT_NEAR(n[2], 1 / std::sqrt(5.0f), 1e-6f);
  // A squared length beyond a float gives zero, not NaN.
  const float big = 1e30f;
  // The edges multiply to 1e60, past the float limit of about 3.4e38, and infinity divided by
  // infinity would be NaN.
  GeometryMesh huge = geometry_mesh_new({at(0, 0, 0), at(big, 0, 0), at(0, big, 0)}, {0, 1, 2});
  geometry_compute_normals(huge);
  EXPECT_EQ(huge.vertices[0].normal, (Vec3{0, 0, 0}));
}

TEST(GeometryMesh, Tangents) {
  const struct {
    const char* what;
    std::vector<GeometryVertex> vertices;
    Vec3 want;
  } cases[] = {
      {"u along x", {at(0, 0, 0, 0, 0), at(1, 0, 0, 1, 0), at(0, 1, 0, 0, 1)}, {1, 0, 0}},
      {"u along y", {at(0, 0, 0, 0, 0), at(1, 0, 0, 0, 1), at(0, 1, 0, 1, 0)}, {0, 1, 0}},
      {"u reversed", {at(0, 0, 0, 1, 0), at(1, 0, 0, 0, 0), at(0, 1, 0, 1, 1)}, {-1, 0, 0}},
      {"equal uvs: nothing", {at(0, 0, 0, 0.5f, 0.5f), at(1, 0, 0, 0.5f, 0.5f), at(0, 1, 0, 0.5f, 0.5f)}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    GeometryMesh m = geometry_mesh_new(c.vertices, {0, 1, 2});
    // The tangent is the direction in which u grows across the face. In the reversed row u falls
    // by 1 along (1,0,0) and does not change along (0,1,0), which gives (-1,0,0). With equal uvs
    // there is no such direction and the result stays zero.
    geometry_compute_tangents(m);
    for (int i = 0; i < 3; ++i)
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(m.vertices[i].tangent[a], c.want[a], 1e-6f) << c.what;
  }
}
