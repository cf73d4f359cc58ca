// The named shapes: name lookup, the generators' sizes and parameter rules,
// the per-thread mesh cache, placement with normals, and the drawer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gfx/shape_draw.h"
#include "gfx/shape_mesh.h"

using namespace tovu::gfx;

// Follows a named shape from its spelling to queued draw commands, comparing counts, coordinates
// and colours with fixed expectations. A name resolves to a canonical shape, its parameters build
// a bare mesh of positions, triangles and edges, and placement then moves a copy and gives it
// normals. The drawer turns that mesh into triangle and segment commands. Most tests stand alone,
// but the cache test depends on the order of its own calls, because entries stay in the cache
// between them. The clip and toon shading functions are tested directly on hand-made input.
TEST(ShapeNames, EverySpellingGivesItsCanonicalName) {
  struct Case {
    const char* name;
    const char* canonical;  // nullptr: not a shape
  } cases[] = {
      {"cube", "cube"}, {"box", "cube"}, {"กล่อง", "cube"}, {"ลูกบาศก์", "cube"}, {"方块", "cube"},
      {"立方体", "cube"}, {"箱", "cube"}, {"상자", "cube"}, {"정육면체", "cube"}, {"star", "star_razuv"},
      {"chain", "capsule_chain"}, {"ring", "torus"}, {"cog", "gear"}, {"d4", "tetrahedron"}, {"d8", "octahedron"},
      {"d12", "dodecahedron"}, {"d20", "icosahedron"}, {"뫼비우스", "zadedi"}, {"Cube", nullptr},
      {"CUBE", nullptr}, {" cube", nullptr}, {"cube ", nullptr}, {"c", nullptr}, {"", nullptr},
  };
  for (const Case& c : cases) {
    const auto got = shape_kind_from_name(c.name);
    // A null canonical means the name must be rejected. For the others, value_or turns a failed
    // lookup into "?", so the test reports a mismatch instead of reading an empty optional.
    if (c.canonical)
      EXPECT_EQ(got.value_or("?"), c.canonical) << c.name;
    else
      EXPECT_FALSE(got.has_value()) << c.name;
  }
}

// The counts follow from the construction. The sphere's 221 positions are 17 x 13, a grid of 16 x
// 12 cells with its seam vertices repeated, and two triangles per cell give 384. The stairs are 5
// boxes of 8 corners and 12 triangles, giving 40 and 60.
TEST(ShapeMeshes, DefaultSizes) {
  struct Case {
    const char* name;
    size_t positions, triangles, edges;
  } cases[] = {
      {"cube", 8, 12, 24},        {"tetrahedron", 4, 4, 6},     {"octahedron", 6, 8, 12},
      {"icosahedron", 12, 20, 30}, {"icosphere", 42, 80, 120},   {"dodecahedron", 20, 36, 60},
      {"razuv", 12, 20, 18},      {"star_razuv", 20, 36, 30},   {"frustum", 48, 92, 72},
      {"cylinder", 50, 96, 72},   {"gear", 98, 192, 144},       {"pyramid", 5, 6, 8},
      {"cone", 26, 48, 48},       {"sphere", 221, 384, 604},    {"capsule", 221, 384, 0},
      {"torus", 384, 768, 1152},  {"helix", 584, 1152, 1736},   {"spring", 1160, 2304, 3464},
      {"zadedi", 122, 120, 241},  {"capsule_chain", 351, 576, 924}, {"stairs", 40, 60, 120},
      {"gyro", 960, 1920, 2880},
  };
  for (const Case& c : cases) {
    // Zero for a parameter selects the shape's default, so this row of zeros pins the default
    // sizes.
    const auto m = shape_mesh(c.name, 0, 0, 0);
    ASSERT_TRUE(m) << c.name;
    EXPECT_EQ(m->positions.size(), c.positions) << c.name;
    EXPECT_EQ(m->triangles.size(), c.triangles) << c.name;
    // An edge count of 0 in the table means "not checked", as for the capsule; it does not claim
    // that the mesh has no edges.
    if (c.edges) { EXPECT_EQ(m->edges.size(), c.edges) << c.name; }
    EXPECT_TRUE(m->normals.empty());
    // Indices must be strictly below the vertex count, since one equal to it would already read
    // past the end of positions.
    for (const auto& t : m->triangles)
      for (uint32_t i : t) ASSERT_LT(i, m->positions.size()) << c.name;
    for (const auto& e : m->edges)
      for (uint32_t i : e) ASSERT_LT(i, m->positions.size()) << c.name;
  }
  for (const char* other : {"dome", "arch"}) EXPECT_TRUE(shape_mesh(other, 0, 0, 0)) << other;
  EXPECT_FALSE(shape_mesh("star", 0, 0, 0));  // only the Latin aliases of the builder
  EXPECT_FALSE(shape_mesh("立方体", 0, 0, 0));
  EXPECT_EQ(shape_mesh("box", 0, 0, 0)->positions, shape_mesh("cube", 0, 0, 0)->positions);
}

// Counts are rounded, then held to a range. An icosphere has 10 x 4^n + 2 positions: 2.5 rounds to
// n = 3 and gives 642, while 9 is capped at n = 4 and gives 2562. A razuv has two positions per
// side, so 2 is raised to 3 sides (6 positions) and 1000 is cut to 128 (256 positions).
TEST(ShapeMeshes, ParameterRules) {
  struct Case {
    const char* name;
    float a, b;
    size_t positions;
  } cases[] = {
      {"icosphere", 0.0f, 0, 42},   {"icosphere", 0.3f, 0, 42},    {"icosphere", NAN, 0, 42},
      {"icosphere", 0.6f, 0, 42},   {"icosphere", 2.5f, 0, 642},   {"icosphere", 9.0f, 0, 2562},
      {"razuv", 2.0f, 0, 6},        {"razuv", 1000.0f, 0, 256},    {"star_razuv", 4.0f, 0, 16},
      {"sphere", 2.0f, 1.0f, 12},   {"dome", 0, 1.0f, 51},         {"stairs", 1.0f, 0, 16},
      {"helix", 30.0f, 0, 577 * 8}, {"arch", 3.0f, 0, 70},         {"capsule", 0, 1.0f, 51},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shape_mesh(c.name, c.a, c.b, 0)->positions.size(), c.positions) << c.name << " " << c.a;
  // Sizes: the frustum's top cap needs a top radius above 0.001.
  EXPECT_EQ(shape_mesh("frustum", 0, 0.0005f, 0)->triangles.size(), 48u + 22u);
  // A half rounds up: 2.5 becomes 3, which lies within the limit of 4.
  EXPECT_EQ(shape_count(2.5f, 1, 0, 4), 3);
  // A small positive size is raised to the minimum, while the exact zero on the next line takes
  // the default 0.25 instead.
  EXPECT_EQ(shape_size(0.01f, 0.25f, 0.02f, 0.6f), 0.02f);
  EXPECT_EQ(shape_size(0.0f, 0.25f, 0.02f, 0.6f), 0.25f);
}

TEST(ShapeMeshes, ExtentsAndSeams) {
  const auto cube = shape_mesh("cube", 0, 0, 0);
  // The mirror test further down also relies on index 6 being the (1, 1, 1) corner.
  EXPECT_EQ(cube->positions[6], (std::array<float, 3>{1, 1, 1}));
  const auto helix = shape_mesh("helix", 0, 0, 0);
  // The first ring is centred on (1, -1, 0).
  float cx = 0, cy = 0;
  // Each ring has 8 evenly spaced vertices, so averaging them cancels the tube's radius and leaves
  // the ring's centre.
  for (int k = 0; k < 8; ++k) {
    cx += helix->positions[k][0];
    cy += helix->positions[k][1];
  }
  EXPECT_NEAR(cx / 8, 1.0f, 1e-5f);
  EXPECT_NEAR(cy / 8, -1.0f, 1e-5f);
  const auto strip = shape_mesh("zadedi", 0, 2.0f, 0);
  const size_t last = strip->positions.size() - 2;
  // The strip stores its vertices in pairs across its width. The last pair must meet the first
  // with its two ends swapped, which is the half twist; a plain loop would match 0 with 0 and 1
  // with 1.
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(strip->positions[last][k], strip->positions[1][k], 1e-5f);
    EXPECT_NEAR(strip->positions[last + 1][k], strip->positions[0][k], 1e-5f);
  }
}

// The nine placement numbers are translation, scale and rotation in radians. A quarter turn about
// x takes y to z, about y takes z to x, and about z takes x to y. In the last row scale comes
// before translation: x = 1 x 2 + 1 = 3.
TEST(ShapePlacement, RotationsScaleAndNormals) {
  struct Case {
    ShapePlacement p;
    std::array<float, 3> in, out;
  } cases[] = {
      {{0, 0, 0, 1, 1, 1, 1.5707964f, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 0, 0, 1, 1, 1, 0, 1.5707964f, 0}, {0, 0, 1}, {1, 0, 0}},
      {{0, 0, 0, 1, 1, 1, 0, 0, 1.5707964f}, {1, 0, 0}, {0, 1, 0}},
      {{1, 2, 3, 2, 1, 1, 0, 0, 0}, {1, 1, 1}, {3, 3, 4}},
  };
  for (const Case& c : cases) {
    ShapeMesh m;
    m.positions = {c.in};
    place_positions(m, c.p);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(m.positions[0][k], c.out[k], 1e-6f);
  }
  // Scale 0 collapses everything: every normal stays (0, 0, 0).
  const auto flat = shape_mesh_from_name("cube", {5, 6, 7, 0, 0, 0, 0, 0, 0}, 0, 0, 0);
  for (const auto& p : flat->positions) EXPECT_EQ(p, (std::array<float, 3>{5, 6, 7}));
  for (const auto& n : flat->normals) EXPECT_EQ(n, (std::array<float, 3>{0, 0, 0}));
  // The cube's faces wind inwards; a mirror turns every normal outwards.
  const auto in = shape_mesh_from_name("cube", {}, 0, 0, 0);
  // A negative scale on one axis reverses the winding while the triangle indices stay the same, so
  // normals computed from the placed triangles change side.
  const auto out = shape_mesh_from_name("cube", {0, 0, 0, -1, 1, 1, 0, 0, 0}, 0, 0, 0);
  ASSERT_EQ(in->normals.size(), 8u);
  // At corner (1, 1, 1) the outward direction has three positive components, so a negative sum
  // means the normal points inwards.
  EXPECT_LT(in->normals[6][0] + in->normals[6][1] + in->normals[6][2], 0.0f);
  // Vertex 6 (1, 1, 1) mirrors to (-1, 1, 1), whose outward direction has x < 0.
  EXPECT_LT(out->normals[6][0], 0.0f);
  EXPECT_GT(out->normals[6][1] + out->normals[6][2], 0.0f);
}

TEST(ShapePlacement, CacheKeysByNameAndParameterBits) {
  // Sizes are compared with this starting value because earlier tests on the same thread may
  // already have filled the cache.
  const size_t before = shape_mesh_cache_size();
  shape_mesh_from_name("torus", {1, 2, 3, 1, 1, 1, 0, 0, 0}, 0.5f, 0, 0);
  // Only the placement differs from the call before, and placement is not part of the key, so both
  // calls share one entry.
  shape_mesh_from_name("torus", {9, 9, 9, 2, 2, 2, 1, 1, 1}, 0.5f, 0, 0);
  EXPECT_EQ(shape_mesh_cache_size(), before + 1);
  // This is the next float above 0.5, so even a one-bit difference makes a new entry.
  shape_mesh_from_name("torus", {}, 0.50000006f, 0, 0);
  EXPECT_EQ(shape_mesh_cache_size(), before + 2);
  // -0.0f equals 0.0f in a comparison but has a different sign bit, so a key made of bits keeps
  // them apart.
  shape_mesh_from_name("torus", {}, 0.5f, -0.0f, 0);
  EXPECT_EQ(shape_mesh_cache_size(), before + 3);
  // A failed lookup must leave no entry behind.
  EXPECT_FALSE(shape_mesh_from_name("no_such_shape", {}, 0, 0, 0));
  EXPECT_EQ(shape_mesh_cache_size(), before + 3);
  // Placement never changes the cached mesh.
  const auto again = shape_mesh_cached("torus", 0.5f, 0, 0);
  EXPECT_EQ(again->positions, shape_mesh("torus", 0.5f, 0, 0)->positions);
}

TEST(ShapeClip, NearPlanePolygonClip) {
  // The seventh number of each vertex is the depth compared with the near plane. At near 0 two
  // vertices are kept and the third is replaced by two crossing points, making a quad. Depth 2 to
  // -2 crosses 0 halfway, hence y = 0.5.
  std::vector<std::array<float, 7>> tri = {{0, 0, 0, 1, 1, 1, 2}, {1, 0, 0, 1, 1, 1, 2}, {0, 1, 0, 1, 1, 1, -2}};
  EXPECT_EQ(clip_polygon_near(tri, -5).size(), 3u);
  EXPECT_EQ(clip_polygon_near(tri, 5).size(), 0u);
  const auto quad = clip_polygon_near(tri, 0);
  ASSERT_EQ(quad.size(), 4u);
  EXPECT_FLOAT_EQ(quad[2][1], 0.5f);
}

TEST(ToonShade, BandsRimAndSkyFill) {
  ShadeSettings s;
  s.rim_strength = 0;
  s.sky_fill = 0;
  const std::array<float, 3> base{1, 1, 1};
  const auto start = shade_toon_lights(base, {0, 0, 1}, {0, 0, 0}, {0, 0, -5}, {}, s);
  EXPECT_FLOAT_EQ(start[0], 0.22f + 0.1f * 0.78f);
  struct Case {
    float ndl, band;
  } cases[] = {{0.3f, 0.2f}, {0.425f, 0.6f}, {0.55f, 1.0f}, {0.1f, 0.2f}};
  // With the base weight and shadow colour at zero, only the light's band is left in the result.
  s.base_weight = 0;
  s.shadow_r = s.shadow_g = s.shadow_b = 0;
  for (const Case& c : cases) {
    PointLight l;
    l.y = 100.0f;
    // The light is straight up the y axis, so the normal's y is the cosine itself, and side brings
    // the normal to unit length. A cosine of 0.425 is midway between 0.3 and 0.55, so its band is
    // midway between 0.2 and 1.0: 0.6, giving 0.5 x 0.6 = 0.3.
    const float side = std::sqrt(1 - c.ndl * c.ndl);
    const auto got = shade_toon_lights({0.5f, 0.5f, 0.5f}, {0, c.ndl, side}, {0, 0, 0}, {0, 0, 0}, {l}, s);
    EXPECT_NEAR(got[0], 0.5f * c.band, 1e-5f) << c.ndl;
  }
  // Zero normal: band 0.2 from every light, rim factor 1, sky lift 0.035 x (base x 0.6 + 0.4).
  ShadeSettings full;
  full.base_weight = 0;
  full.shadow_r = full.shadow_g = full.shadow_b = 0;
  full.rim_r = full.rim_g = full.rim_b = 0.1f;
  full.rim_strength = 1.0f;
  // A black base and no lights leave just the rim and the sky lift: 0.1 + 0.014 = 0.114.
  const auto z = shade_toon_lights({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 5}, {}, full);
  EXPECT_NEAR(z[0], 0.1f + 0.4f * 0.035f, 1e-6f);
}

TEST(ShapeDraw, ModesAndNearPlane) {
  auto count_kinds = [](const GfxContext& c, uint8_t kind) {
    size_t n = 0;
    for (const DrawCmd& d : c.draw_list.commands) n += d.kind == kind;
    return n;
  };
  const auto cube = shape_mesh_from_name("cube", {}, 0, 0, 0);
  struct Case {
    int32_t mode;
    uint8_t shade_mode;
    size_t colour_tris, flat_tris, segments;
  } cases[] = {{0, 2, 12, 0, 0}, {0, 0, 0, 12, 0}, {1, 2, 0, 0, 24}, {2, 2, 12, 0, 24}, {3, 2, 0, 0, 0},
               {-1, 2, 0, 0, 0}};
  for (const Case& cs : cases) {
    // A new context for each case keeps commands from adding up across modes.
    GfxContext c = gfx_context_new();
    c.shade_mode = cs.shade_mode;
    draw_shape_mesh(c, *cube, cs.mode);
    EXPECT_EQ(count_kinds(c, kColourTriangle), cs.colour_tris) << cs.mode;
    EXPECT_EQ(count_kinds(c, kFlatTriangle), cs.flat_tris) << cs.mode;
    EXPECT_EQ(count_kinds(c, kSegment), cs.segments) << cs.mode;
  }
  // Edges of mode 2 sort 0.03 nearer than their mean depth.
  GfxContext c = gfx_context_new();
  // Having no triangles, this mesh queues a single segment even in mode 2, so command 0 is surely
  // the edge. Its mean depth is (1 + 3) / 2 = 2.
  ShapeMesh seg;
  seg.positions = {{0, 0, 1}, {0, 0, 3}};
  seg.edges = {{0, 1}};
  draw_shape_mesh(c, seg, 2);
  ASSERT_EQ(c.draw_list.commands.size(), 1u);
  EXPECT_FLOAT_EQ(c.draw_list.commands[0].sort_depth, 2.0f - 0.03f);
  // A cube behind the camera queues nothing.
  GfxContext far = gfx_context_new();
  // Mode 2 asks for both faces and edges, so an empty list shows that both are dropped behind the
  // near plane.
  draw_shape_mesh(far, *shape_mesh_from_name("cube", {0, 0, -20, 1, 1, 1, 0, 0, 0}, 0, 0, 0), 2);
  EXPECT_TRUE(far.draw_list.commands.empty());
}
