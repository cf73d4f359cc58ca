// The ready-made solids: vertex and index counts (with the raised minimum
// counts), bounds, the worked vertices, normals and winding of each builder.
#include "gfx/geometry_shapes.h"
#include "gfx/shape_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

using namespace tovu::gfx;

namespace {

using Vec3 = std::array<float, 3>;

void expect_near3(const Vec3& got, const Vec3& want, const char* what, float tol = 1e-5f) {
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(got[a], want[a], tol) << what << " axis " << a;
}

// The outward side of a triangle: the cross product of its edges against the
// direction from the centre of the solid.
float facing(const GeometryMesh& m, size_t t) {
  const Vec3& p0 = m.vertices[m.indices[3 * t]].position;
  const Vec3& p1 = m.vertices[m.indices[3 * t + 1]].position;
  const Vec3& p2 = m.vertices[m.indices[3 * t + 2]].position;
  const Vec3 e1 = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]}, e2 = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
  const Vec3 n = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
  // The centroid stands for the outward direction, which holds only for a solid around the origin;
  // a flat plane through the origin would give 0. Positive means the counter-clockwise side looks
  // outward, negative inward. A triangle of the cube of half-extent 1 has a cross product of
  // length 4 on a face at distance 1, so it yields 4.
  const Vec3 c = {(p0[0] + p1[0] + p2[0]) / 3, (p0[1] + p1[1] + p2[1]) / 3, (p0[2] + p1[2] + p2[2]) / 3};
  return n[0] * c[0] + n[1] * c[1] + n[2] * c[2];
}

}  // namespace

TEST(GeometryShapes, CountsAndMinimums) {
  const struct {
    const char* what;
    std::function<GeometryMesh()> build;
    size_t vertices, indices;
  } cases[] = {
      {"cone 0 segments", [] { return geometry_cone(1, 2, 0); }, 10, 18},
      {"cone 2 segments", [] { return geometry_cone(1, 2, 2); }, 10, 18},
      {"cone 16", [] { return geometry_cone(1, 2, 16); }, 36, 96},
      {"cube", [] { return geometry_cube(1); }, 24, 36},
      {"plane 0", [] { return geometry_plane(1, 0); }, 4, 6},
      {"plane 4", [] { return geometry_plane(1, 4); }, 25, 96},
      {"torus 3x3", [] { return geometry_torus(2, 0.5f, 3, 3); }, 16, 54},
      {"torus raised", [] { return geometry_torus(2, 0.5f, 1, 0); }, 16, 54},
      {"sphere 1x1", [] { return geometry_uv_sphere(1, 1, 1); }, 12, 36},
      {"sphere 8x12", [] { return geometry_uv_sphere(1, 8, 12); }, 117, 576},
      {"pyramid", [] { return geometry_pyramid(1, 2); }, 16, 18},
      {"cylinder 3", [] { return geometry_cylinder(1, 2, 3); }, 18, 36},
      {"cylinder 0", [] { return geometry_cylinder(1, 2, 0); }, 18, 36},
      {"icosphere 0", [] { return geometry_icosphere(1, 0); }, 12, 60},
      {"icosphere 1", [] { return geometry_icosphere(1, 1); }, 42, 240},
      {"icosphere 3", [] { return geometry_icosphere(1, 3); }, 642, 3840},
  };
  for (const auto& c : cases) {
    // Round shapes repeat their first column at the seam: sphere 8x12 has 9 * 13 = 117 vertices
    // and 8 * 12 * 6 = 576 indices. Requests that are too small are raised: sphere 1x1 is built as
    // 2 rings by 3 columns, with 3 * 4 = 12 vertices and 2 * 3 * 6 = 36 indices.
    const GeometryMesh m = c.build();
    EXPECT_EQ(m.vertices.size(), c.vertices) << c.what;
    EXPECT_EQ(m.indices.size(), c.indices) << c.what;
    for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size()) << c.what;
    for (const auto& v : m.vertices) EXPECT_EQ(v.color, (std::array<float, 4>{1, 1, 1, 1})) << c.what;
  }
}

TEST(GeometryShapes, BoundsOfTheUnitSolids) {
  const struct {
    const char* what;
    GeometryMesh mesh;
  } cases[] = {
      {"cone", geometry_cone(1, 2, 4)},         {"cube", geometry_cube(1)},
      {"pyramid", geometry_pyramid(1, 2)},      {"cylinder", geometry_cylinder(1, 2, 4)},
      {"sphere", geometry_uv_sphere(1, 4, 4)},  {"icosphere", geometry_icosphere(1, 2)},
  };
  // Four segments put ring points on both the x and the z axis in each direction, so the circles
  // touch the box. Three would reach only x = -0.5 on the negative side.
  for (const auto& c : cases) {
    expect_near3(c.mesh.bounds_min, {-1, -1, -1}, c.what, 1e-3f);
    expect_near3(c.mesh.bounds_max, {1, 1, 1}, c.what, 1e-3f);
  }
}

TEST(GeometryShapes, WorkedVertices) {
  const GeometryMesh cone = geometry_cone(1, 2, 4);
  expect_near3(cone.vertices[0].position, {0, 1, 0}, "cone apex");
  expect_near3(cone.vertices[2].position, {1, -1, 0}, "cone side 2");
  // With radius 1 and height 2 the slope's normal is (height, radius) = (2, 1) divided by its
  // length, sqrt(5).
  expect_near3(cone.vertices[2].normal, {2 / std::sqrt(5.0f), 1 / std::sqrt(5.0f), 0}, "cone side normal");
  // Four segments need five ring vertices, 2 to 6: the last lies where the first does but closes
  // the u range.
  EXPECT_EQ(cone.vertices[6].uv, (std::array<float, 2>{1, 1})) << "the seam vertex has u = 1";

  const GeometryMesh cube = geometry_cube(1);
  // The size is a half-extent, so 1 spans -1 to 1. Vertices 0 and 2 are opposite corners of the +z
  // face.
  expect_near3(cube.vertices[0].position, {-1, -1, 1}, "cube 0");
  EXPECT_EQ(cube.vertices[0].uv, (std::array<float, 2>{0, 0}));
  expect_near3(cube.vertices[2].position, {1, 1, 1}, "cube 2");

  const GeometryMesh plane = geometry_plane(1, 0);
  expect_near3(plane.vertices[0].position, {-1, 0, -1}, "plane 0");
  expect_near3(plane.vertices[3].position, {1, 0, 1}, "plane 3");
  EXPECT_EQ(plane.indices, (std::vector<uint32_t>{0, 2, 1, 1, 2, 3}));

  const GeometryMesh torus = geometry_torus(2, 0.5f, 3, 3);
  // Ring radius 2 plus tube radius 0.5 gives x = 2.5; the normal points away from the tube's
  // centre at x = 2.
  expect_near3(torus.vertices[0].position, {2.5f, 0, 0}, "torus 0");
  expect_near3(torus.vertices[0].normal, {1, 0, 0}, "torus 0 normal");

  const GeometryMesh sphere = geometry_uv_sphere(1, 1, 1);
  // Raised to 2 rings by 3 columns, each row has 4 vertices with the seam: 0 to 3 sit on the top
  // pole, 4 to 7 on the equator, 8 to 11 on the bottom pole.
  for (int i : {0, 1, 2, 3}) expect_near3(sphere.vertices[i].position, {0, 1, 0}, "sphere top");
  for (int i : {8, 9, 10, 11}) expect_near3(sphere.vertices[i].position, {0, -1, 0}, "sphere bottom");

  const GeometryMesh pyramid = geometry_pyramid(1, 2);
  expect_near3(pyramid.vertices[0].normal, {0, -1 / std::sqrt(5.0f), 2 / std::sqrt(5.0f)}, "pyramid side");
  expect_near3(pyramid.vertices[12].normal, {0, -1, 0}, "pyramid base");

  const GeometryMesh cylinder = geometry_cylinder(1, 2, 3);
  // With three segments the side takes vertices 0 to 7, two rings of four. Each cap then adds a
  // centre and its own ring of four, so the centres are 8 and 13 and the total is 18.
  expect_near3(cylinder.vertices[8].position, {0, 1, 0}, "cylinder top centre");
  expect_near3(cylinder.vertices[13].position, {0, -1, 0}, "cylinder bottom centre");

  const GeometryMesh ico = geometry_icosphere(1, 1);
  const Vec3 a = ico.vertices[0].position, b = ico.vertices[11].position;
  Vec3 m = {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
  const float len = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
  // Subdivision appends its points after the 12 corners, which keep their numbers, so 12 is the
  // first edge split. The sum of the two ends, scaled to length 1, lies on the unit sphere.
  expect_near3(ico.vertices[12].position, {m[0] / len, m[1] / len, m[2] / len}, "icosphere midpoint 0-11");
  // The icosahedron's corners lie off the y axis: their tangents have unit length.
  for (const auto& v : geometry_icosphere(2, 0).vertices) {
    const Vec3& t = v.tangent;
    EXPECT_NEAR(t[0] * t[0] + t[1] * t[1] + t[2] * t[2], 1.0f, 1e-5f);
  }
}

TEST(GeometryShapes, Winding) {
  // Outward (counter-clockwise from outside) for these...
  for (const auto& [what, mesh] : {std::pair{"cube", geometry_cube(1)}, std::pair{"icosphere", geometry_icosphere(1, 1)},
                                   std::pair{"cylinder", geometry_cylinder(1, 2, 8)}}) {
    // The strict comparison also fails for a triangle without area.
    for (size_t t = 0; t < mesh.indices.size() / 3; ++t) EXPECT_GT(facing(mesh, t), 0) << what << " " << t;
  }
  // ...inward for the cone and the pyramid, sides and base alike.
  for (const auto& [what, mesh] : {std::pair{"cone", geometry_cone(1, 2, 8)}, std::pair{"pyramid", geometry_pyramid(1, 2)}}) {
    for (size_t t = 0; t < mesh.indices.size() / 3; ++t) EXPECT_LT(facing(mesh, t), 0) << what << " " << t;
  }
  // The plane faces +y.
  const GeometryMesh plane = geometry_plane(1, 2);
  for (size_t t = 0; t < plane.indices.size() / 3; ++t) {
    const Vec3& p0 = plane.vertices[plane.indices[3 * t]].position;
    const Vec3& p1 = plane.vertices[plane.indices[3 * t + 1]].position;
    const Vec3& p2 = plane.vertices[plane.indices[3 * t + 2]].position;
    // This is the y part of the cross product. In the one-cell plane the triangle 0, 2, 1 has (x,
    // z) corners (-1,-1), (-1,1) and (1,-1), which gives 2 * 2 - 0 * 0 = 4.
    const float ny = (p1[2] - p0[2]) * (p2[0] - p0[0]) - (p1[0] - p0[0]) * (p2[2] - p0[2]);
    EXPECT_GT(ny, 0) << t;
  }
}

TEST(GeometryShapes, IcosphereBuildsEveryLevelAskedFor) {
  // Level 9 is past any fixed ceiling a builder might set: 10 * 4^9 + 2
  // vertices and 60 * 4^9 indices.
  const GeometryMesh m = geometry_icosphere(1, 9);
  // 4^9 is 262144. Each level splits a face into four, and an edge's midpoint is shared by the two
  // faces beside it, or the vertex count would be higher.
  EXPECT_EQ(m.vertices.size(), 2621442u);
  EXPECT_EQ(m.indices.size(), 15728640u);
}

// The mesh icosphere and the shape-call icosphere subdivide through the same
// step: the same points, met in the same order, on the same faces.
TEST(GeometryShapes, BothIcospheresShareTheirSubdivision) {
  for (uint32_t level : {1u, 2u, 4u}) {
    const GeometryMesh g = geometry_icosphere(1, level);
    const std::optional<ShapeMesh> s = shape_mesh("icosphere", static_cast<float>(level), 0, 0);
    ASSERT_TRUE(s) << level;
    ASSERT_EQ(g.vertices.size(), s->positions.size()) << level;
    // Compared without a tolerance: the floats are equal only if both builders compute each
    // midpoint the same way and in the same order.
    for (size_t i = 0; i < g.vertices.size(); ++i) EXPECT_EQ(g.vertices[i].position, s->positions[i]) << level << " " << i;
    ASSERT_EQ(g.indices.size(), s->triangles.size() * 3) << level;
    for (size_t t = 0; t < s->triangles.size(); ++t)
      for (size_t k = 0; k < 3; ++k) EXPECT_EQ(g.indices[t * 3 + k], s->triangles[t][k]) << level << " " << t;
  }
  // The sum (1,1,0) has length sqrt(2), so both parts become 1/sqrt(2), which is sqrt(0.5).
  const std::array<float, 3> m = icosphere_midpoint({1, 0, 0}, {0, 1, 0});
  EXPECT_FLOAT_EQ(m[0], std::sqrt(0.5f));
  EXPECT_FLOAT_EQ(m[1], std::sqrt(0.5f));
  EXPECT_EQ(m[2], 0.0f);
}
