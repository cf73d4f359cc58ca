// Face lighting (point lights, banded lights, the material model), the 3-D
// triangle and polygon pipelines with their near-plane clip, and baked
// meshes drawn through the same pipeline.
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/face_light.h"

using namespace tovu::gfx;

namespace {

PointLight light_at(float x, float y, float z, float range = 0.0f, float intensity = 1.0f) {
  PointLight l;
  l.x = x;
  l.y = y;
  l.z = z;
  l.range = range;
  l.intensity = intensity;
  return l;
}

GfxContext lit_context() {
  GfxContext c = gfx_context_new();
  c.flat_shade = 1;  // vertex colours are the current colour, to compare positions
  return c;
}

}  // namespace

TEST(FaceLight, PointLightShadingCases) {
  struct Case {
    const char* what;
    std::vector<PointLight> lights;
    float ambient;
    uint32_t want;
  } cases[] = {
      {"no lights: ambient only", {}, 0.15f, 0x262626},
      {"light beyond its range adds nothing", {light_at(0, 0, 10, 10)}, 0.0f, 0x000000},
      {"half way to its range adds half", {light_at(0, 0, 5, 10)}, 0.0f, 0x7F7F7F},
      {"no falloff without a range", {light_at(0, 0, 1000)}, 0.0f, 0xFFFFFF},
      {"a light at the point still lights", {light_at(0, 0, 0)}, 0.0f, 0x000000},
      {"faces are lit from behind too", {light_at(0, 0, -3)}, 0.0f, 0xFFFFFF},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shade_polygon_colour(0xFFFFFF, {0, 0, 1}, {0, 0, 0}, c.lights, c.ambient), c.want) << c.what;
  // A zero normal keeps ambient only, whatever the lights.
  EXPECT_EQ(shade_polygon_colour(0xFFFFFF, {0, 0, 0}, {0, 0, 0}, {light_at(0, 0, 1)}, 0.15f), 0x262626u);
}

TEST(FaceLight, LightAtThePointUsesATinyDistance) {
  // d = 0: dist 1e-6, the direction is (0, 0, 0) and n.l is 0; the light is
  // reached (no range), so only its zero diffuse term is added.
  EXPECT_EQ(shade_polygon_colour(0x808080, {0, 1, 0}, {1, 2, 3}, {light_at(1, 2, 3)}, 0.5f), 0x404040u);
}

TEST(FaceLight, MeshShadingUsesThreeBands) {
  // The face normal at an angle to the light picks the band; ndl values
  // chosen away from the band edges: 0.2 -> 0.08, 0.4 -> 0.5, 0.8 -> 1.
  struct Case {
    float ndl;
    uint32_t want;
  } cases[] = {{0.2f, 0x141414}, {0.4f, 0x7F7F7F}, {0.8f, 0xFFFFFF}};
  for (const Case& c : cases) {
    const float s = std::sqrt(1.0f - c.ndl * c.ndl);
    EXPECT_EQ(shade_mesh_colour(0xFFFFFF, {0, c.ndl, s}, {0, 0, 0}, {light_at(0, 100, 0)}, 0.0f), c.want) << c.ndl;
  }
}

TEST(FaceLight, MaterialToneMapsBrightLight) {
  ShadingMaterial m;
  // Ambient 2 on a white albedo: grey 2.0, Y = 2, scaled by (1 - e^-1.64) / 2.
  EXPECT_EQ(shade_material_colour(m, {0, 0, 1}, {0, 0, 1}, {0, 0, 0}, {}, 2.0f), 0xCDCDCDu);
  // Below Y = 1 the channels are only capped.
  EXPECT_EQ(shade_material_colour(m, {0, 0, 1}, {0, 0, 1}, {0, 0, 0}, {}, 0.5f), 0x7F7F7Fu);
  // Emission adds light; a zero normal falls back to (0, 0, 1).
  m.emission = 0xFF0000;
  m.emission_strength = 0.5f;
  EXPECT_EQ(shade_material_colour(m, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {}, 0.0f), 0x7F0000u);
}

TEST(FaceLight, EyePointIsInWorldUnits) {
  ViewCamera cam;
  const Point3 eye = camera_eye_point(cam);
  EXPECT_FLOAT_EQ(eye[0], 0.0f);
  EXPECT_FLOAT_EQ(eye[1], 0.0f);
  EXPECT_FLOAT_EQ(eye[2], -5.0f);
  // The eye projects to true depth 0: a point there is exactly at depth -5.
  cam.yaw_cos = 0.0f;
  cam.yaw_sin = 1.0f;
  const Point3 turned = camera_eye_point(cam);
  EXPECT_FLOAT_EQ(turned[0], -5.0f);
  EXPECT_FLOAT_EQ(camera_view_depth(cam, turned[0], turned[1], turned[2]), -5.0f);
}

TEST(FaceLight, TrianglePipelineClipsAtTheNearPlane) {
  struct Case {
    const char* what;
    Point3 a, b, c;
    size_t commands;
  } cases[] = {
      {"in front", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1},
      {"one vertex behind: a quadrilateral", {0, 0, -6}, {1, 0, 0}, {0, 1, 0}, 2},
      {"two vertices behind", {0, 0, -6}, {1, 0, -6}, {0, 1, 0}, 1},
      {"all behind", {0, 0, -6}, {1, 0, -6}, {0, 1, -7}, 0},
  };
  for (const Case& cs : cases) {
    GfxContext c = lit_context();
    draw_triangle3d(c, cs.a, cs.b, cs.c);
    ASSERT_EQ(c.draw_list.commands.size(), cs.commands) << cs.what;
    for (const DrawCmd& cmd : c.draw_list.commands) {
      EXPECT_EQ(cmd.kind, kColourTriangle);
      EXPECT_EQ(cmd.bands, 3u);
      EXPECT_EQ(cmd.mark, 1u);
      for (float z : cmd.z) EXPECT_GE(z, camera_near_depth(c.camera) - 1e-5f) << cs.what;
    }
  }
}

TEST(FaceLight, LensGuardDropsTheWholeTriangle) {
  // One vertex at true depth 0.3, the others farther.
  for (float guard : {0.5f, 0.0f}) {
    GfxContext c = lit_context();
    c.lens_guard = guard;
    draw_triangle3d(c, {0, 0, -4.7f}, {1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(c.draw_list.commands.size(), guard > 0 ? 0u : 1u) << guard;
  }
}

TEST(FaceLight, TriangleProjectsThroughTheCamera) {
  GfxContext c = lit_context();
  c.colour = 0x123456;
  draw_triangle3d(c, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  ASSERT_EQ(c.draw_list.commands.size(), 1u);
  const DrawCmd& cmd = c.draw_list.commands[0];
  EXPECT_FLOAT_EQ(cmd.x[0], 960.0f);
  EXPECT_FLOAT_EQ(cmd.x[1], 1176.0f);
  EXPECT_FLOAT_EQ(cmd.y[2], 756.0f);
  EXPECT_EQ(cmd.vertex_colour[1], 0x123456u);
}

TEST(FaceLight, FogMovesColoursTowardTheFogColour) {
  GfxContext c = lit_context();
  EXPECT_EQ(apply_fog(c, 0x102030, 50.0f), 0x102030u);  // off by default
  c.fog_colour = 0xFFFFFF;
  c.fog_start = 0.0f;
  c.fog_end = 10.0f;
  EXPECT_EQ(apply_fog(c, 0x000000, 5.0f), 0x7F7F7Fu);
  EXPECT_EQ(apply_fog(c, 0x000000, 20.0f), 0xFFFFFFu);
  EXPECT_EQ(apply_fog(c, 0x000000, -1.0f), 0x000000u);
  c.fog_start = 10.0f;  // start not below end: off
  EXPECT_EQ(apply_fog(c, 0x000000, 20.0f), 0x000000u);
}

TEST(FaceLight, PolygonClipReachesNineVertices) {
  // An octagon whose first corner lies behind the plane: that corner gives
  // way to two crossings.
  PolyVertex in[8];
  for (int i = 0; i < 8; ++i) {
    const float a = static_cast<float>(i) * 0.785398f;
    in[i] = {std::cos(a), std::sin(a), 0.0f, i == 0 ? -1.0f : 1.0f, 0xFF0000u};
  }
  PolyVertex out[kMaxClippedPolygon];
  EXPECT_EQ(clip_coloured_polygon_near(in, 8, 0.0f, out), 9u);
  EXPECT_EQ(out[0].depth, 0.0f);
  EXPECT_EQ(out[0].colour, 0xFF0000u);
  // Colours interpolate with truncation at the crossing.
  PolyVertex two[3] = {{0, 0, 0, -1, 0x000000}, {0, 0, 0, 1, 0xFFFFFF}, {0, 0, 0, 1, 0xFFFFFF}};
  ASSERT_EQ(clip_coloured_polygon_near(two, 3, 0.0f, out), 4u);
  EXPECT_EQ(out[3].colour, 0x7F7F7Fu);
  DrawList list;
  ProjectedVertex proj[9];
  for (int i = 0; i < 9; ++i) proj[i] = {static_cast<float>(i), 0, 1, 0};
  queue_depth_polygon(proj, 9, list, 0);
  EXPECT_EQ(list.commands.size(), 7u);
}

TEST(FaceLight, PolygonPathQueuesAFan) {
  GfxContext c = lit_context();
  const Point3 quad[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  draw_polygon3d(c, quad, 4);
  EXPECT_EQ(c.draw_list.commands.size(), 2u);
  draw_polygon3d(c, quad, 2);  // fewer than 3 corners: nothing
  EXPECT_EQ(c.draw_list.commands.size(), 2u);
}

TEST(BakedMesh, AxesScaleAndColoursFollowTheSlot) {
  GfxContext c = lit_context();
  c.colour = 0xABCDEF;
  BakedTriangle t{0, 0, 0, 1, 0, 0, 0, 1, 1, 0x112233};
  const uint32_t slot = mesh_store(c, {t});
  // u = (2, 0, 0), v = (0, 2, 0): w = (0, 0, 4).
  draw_baked_mesh(c, slot, {0, 0, 0}, {2, 0, 0}, {0, 2, 0}, 1.0f, true);
  ASSERT_EQ(c.draw_list.commands.size(), 1u);
  const DrawCmd& cmd = c.draw_list.commands[0];
  EXPECT_EQ(cmd.vertex_colour[0], 0x112233u);
  EXPECT_EQ(c.colour, 0xABCDEFu);  // restored
  // Vertex b = (2, 0, 0); vertex c = (0, 2, 4) at true depth 9.
  EXPECT_FLOAT_EQ(cmd.x[1], 960.0f + 1080.0f * 2.0f / 5.0f);
  EXPECT_FLOAT_EQ(cmd.y[2], 540.0f + 1080.0f * 2.0f / 9.0f);
  EXPECT_FLOAT_EQ(cmd.z[2], 4.0f);
  EXPECT_EQ(c.mesh_slots[slot].size(), 1u);  // the slot keeps its mesh
  draw_baked_mesh(c, 99, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1.0f, false);  // no such slot
  EXPECT_EQ(c.draw_list.commands.size(), 1u);
}

TEST(BakedMesh, BehindTheCameraQueuesNothing) {
  GfxContext c = lit_context();
  const uint32_t slot = mesh_store(c, {BakedTriangle{0, 0, 0, 1, 0, 0, 0, 1, 0, 0}});
  draw_baked_mesh(c, slot, {0, 0, -20}, {1, 0, 0}, {0, 1, 0}, 1.0f, false);
  EXPECT_TRUE(c.draw_list.commands.empty());
}

TEST(FaceLight, ManyPointFormsMatchTheSingleOnes) {
  const std::vector<PointLight> lights{{0, 4, 0, 1, 0.8f, 0.6f, 1.2f, 10}, {3, 0, 2, 0.2f, 0.5f, 1, 0.7f, 0}};
  const std::array<Point3, 3> points{Point3{0, 0, 0}, Point3{1, 0.5f, 0}, Point3{-2, 0, 1}};
  const std::array<Point3, 3> normals{Point3{0, 1, 0}, Point3{1, 1, 0}, Point3{0, 0, 0}};
  const uint32_t colour = 0xC08040;
  const auto shared = shade_polygon_colour_3(colour, normals[1], points, lights, 0.15f);
  const auto own = shade_polygon_colour_3n(colour, normals, points, lights, 0.15f);
  ShadingMaterial m;
  const Point3 eye{0, 2, 6};
  const auto mat = shade_material_3(m, normals, points, eye, lights, 0.15f);
  std::vector<uint32_t> listed(2, 7);  // the shortest list: two points
  shade_material_points(m, {normals.begin(), normals.end()}, {points.begin(), points.end()}, eye, lights, 0.15f,
                        listed);
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(shared[k], shade_polygon_colour(colour, normals[1], points[k], lights, 0.15f)) << k;
    EXPECT_EQ(own[k], shade_polygon_colour(colour, normals[k], points[k], lights, 0.15f)) << k;
    const Point3 view{eye[0] - points[k][0], eye[1] - points[k][1], eye[2] - points[k][2]};
    EXPECT_EQ(mat[k], shade_material_colour(m, normals[k], view, points[k], lights, 0.15f)) << k;
    if (k < 2) {
      EXPECT_EQ(listed[k], mat[k]) << k;
    }
  }
  EXPECT_NE(own[0], own[1]);  // the normals do count
}
