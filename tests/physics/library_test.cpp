// The pure functions of the physics library: vectors, forces, terrain,
// foliage, world records, sky and the Poincare ball.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "physics/foliage.h"
#include "physics/forces.h"
#include "physics/hyper.h"
#include "physics/sky.h"
#include "physics/terrain.h"
#include "physics/vec.h"
#include "physics/world.h"

namespace tovu::physics {
namespace {

TEST(PhysicsVec, EdgeCases) {
    // A length exactly at the limit is left alone, hence the exact comparison; a length of 50 is
    // scaled down to 5.
    EXPECT_EQ(vec_length(vec_clamp_length({3, 4, 0, 0}, 5)), 5.0f);
    EXPECT_FLOAT_EQ(vec_length(vec_clamp_length({30, 40, 0, 0}, 5)), 5.0f);
    // The tolerance is wide because acos is steep near 1: a cosine one float step below 1 already
    // gives an angle of about 3.5e-4.
    EXPECT_NEAR(vec_angle({1, 1, 0, 0}, {2, 2, 0, 0}), 0.0f, 5e-4f);
    EXPECT_EQ(vec_angle({3, 0, 0, 0}, {2, 0, 0, 0}), 0.0f);
    EXPECT_FLOAT_EQ(vec3_angle({1, 0, 0}, {-3, 0, 0}), std::numbers::pi_v<float>);
    const std::vector<float> sorted{1, 2, 2, 3};
    EXPECT_EQ(upper_bound(sorted, 0.5f), 0u);
    // The result is the index of the first element greater than the value, so both 2s are passed
    // over.
    EXPECT_EQ(upper_bound(sorted, 2), 3u);
    EXPECT_EQ(upper_bound(sorted, 9), 4u);
    EXPECT_EQ(upper_bound({}, 1), 0u);
    const Quat q{0.1f, 0.2f, 0.3f, 0.9f};
    // A default Quat is the identity rotation, so the product is q itself.
    const Quat r = quat_mul({}, q);
    EXPECT_EQ(r.x, q.x);
    EXPECT_EQ(r.w, q.w);
    // The axis has length 2 and must be normalised inside the function; used as it is, it would
    // stretch the turned vector.
    const Vec3 turned = vec3_rotate_axis_angle({1, 0, 0}, {0, 0, 2}, std::numbers::pi_v<float> / 2);
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);
    const Vec3 same = mat4_transform_vector(mat4_from_axis_angle({0, 0, 1}, std::numbers::pi_v<float> / 2), {1, 0, 0});
    EXPECT_NEAR(same.y, 1.0f, 1e-6f);
    const Quat e = quat_from_euler_xyz(0.3f, 0, 0);
    // A quaternion holds the sine of half the angle: 0.3 gives sin(0.15).
    EXPECT_NEAR(e.x, std::sin(0.15f), 1e-7f);
    EXPECT_FLOAT_EQ(vec_project({2, 3, 0, 0}, {5, 0, 0, 0}).x, 2.0f);
    EXPECT_FLOAT_EQ(vec_reject({2, 3, 0, 0}, {5, 0, 0, 0}).y, 3.0f);
    // The blend is 3t² - 2t³: at 0.25 that is 0.1875 - 0.03125 = 0.15625.
    EXPECT_FLOAT_EQ(vec_smooth_lerp({0, 0, 0, 0}, {4, 0, 0, 0}, 0.25f).x, 4 * 0.15625f);
    const Mat4 proj = mat4_compose({0, 0, 0}, {}, {1, 1, 1});
    EXPECT_FLOAT_EQ(mat4_project_point(proj, {1, 2, 3}).z, 3.0f);
}

TEST(PhysicsForces, GuardsAndSymmetry) {
    const Vec4 p{0, 0, 0, 0}, q{2, 0, 0, 0};
    const Vec4 g = gravity_force(p, q, 1, 2, 3), c = coulomb_force(p, q, 1, 2, 3);
    // The product 1 * 2 * 3 over the squared distance 4 is 1.5, pointing from p to q. Equal signs
    // of charge give the same size the other way.
    EXPECT_FLOAT_EQ(g.x, 1.5f);
    EXPECT_EQ(c.x, -g.x);
    // Below a distance of 0.01 the force is zero, which keeps the division away from zero; 0.01
    // itself still counts.
    EXPECT_EQ(gravity_force(p, {0.009f, 0, 0, 0}, 1, 1, 1).x, 0.0f);
    EXPECT_NE(gravity_force(p, {0.01f, 0, 0, 0}, 1, 1, 1).x, 0.0f);
    // At zero distance the result is negative zero. An equality check cannot tell it from 0, so
    // the sign bit is tested.
    EXPECT_TRUE(std::signbit(coulomb_force(p, p, 1, 1, 1).x));
    EXPECT_TRUE(std::signbit(coulomb_force3({}, {}, 1, 1, 1).y));
    // The points are 2 apart, so a rest length of 2 gives no force, 1 pulls towards q and 4 pushes
    // away.
    EXPECT_EQ(spring_force(p, q, 3, 2).x, 0.0f);
    EXPECT_GT(spring_force(p, q, 3, 1).x, 0.0f);  // stretched: pulled towards q
    EXPECT_LT(spring_force(p, q, 3, 4).x, 0.0f);
    // Masses under 0.001 give no acceleration instead of a huge one; at 0.001 the division is done
    // and gives 1000.
    EXPECT_EQ(acceleration_from_force({1, 0, 0, 0}, 0.0009f).x, 0.0f);
    EXPECT_FLOAT_EQ(acceleration_from_force({1, 0, 0, 0}, 0.001f).x, 1000.0f);
    EXPECT_EQ(drag_force({1, -2, 0, 0}, 0.5f).y, 1.0f);
    // The speed into the surface, 2, is turned round and halved by the restitution of 0.5.
    EXPECT_EQ(bounce_velocity({1, -2, 0, 0}, {0, 1, 0, 0}, 0.5f).y, 1.0f);
}

TEST(PhysicsForces, NbodyUsesTheShorterListAndMatchesThePairSum) {
    EXPECT_TRUE(nbody_accelerations({}, {1}, 1, 0).empty());
    const auto one = nbody_accelerations({{1, 2, 3}}, {5}, 1, 0);
    ASSERT_EQ(one.size(), 1u);
    // A body exerts no force on itself, even with a softening of 0, where that term would divide
    // by zero.
    EXPECT_EQ(one[0].x, 0.0f);
    // Two masses for three positions make two bodies, and the third position must not pull on
    // them. The first gets 0.5 * 4 / 2² = 0.5, the second 0.5 * 1 / 2² the other way.
    const auto two = nbody_accelerations({{0, 0, 0}, {2, 0, 0}, {9, 9, 9}}, {1, 4}, 0.5f, 0);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_FLOAT_EQ(two[0].x, 0.5f * 4 / 4);
    EXPECT_FLOAT_EQ(two[1].x, -0.5f * 1 / 4);
    std::vector<Vec3> many;
    std::vector<float> masses;
    for (int i = 0; i < 300; ++i) {
        many.push_back({std::sin(i * 1.3f) * 5, std::cos(i * 0.7f) * 5, i * 0.01f});
        masses.push_back(1 + i % 3);
    }
    const auto a = nbody_accelerations(many, masses, 1, 0.1f), b = nbody_accelerations(many, masses, 1, 0.1f);
    // Float sums depend on the order of addition, so exact equality holds only if both runs add
    // the pairs in the same order.
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].x, b[i].x);
}

TEST(PhysicsTerrain, FlatNoiseChunksAndLevels) {
    TerrainParams flat;
    // No octaves means no noise: every height is 0 and the normals point straight up.
    flat.octaves = 0;
    Terrain t = terrain_new(flat, 7);
    terrain_update(t, {5, 0, 5}, 0);
    ASSERT_EQ(t.chunks.size(), 1u);
    const TerrainChunk* c = terrain_chunk(t, 0, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->lod, 0u);
    EXPECT_EQ(terrain_height(t, 3, 4), 0.0f);
    EXPECT_EQ(c->normals[40].y, 1.0f);
    // x = 37 lies in the next chunk, yet chunk 0 is kept while it is only one away. Four chunks
    // off, it is dropped.
    terrain_update(t, {37, 0, 5}, 0);
    EXPECT_NE(terrain_chunk(t, 0, 0), nullptr);
    terrain_update(t, {5 + 32 * 4, 0, 5}, 0);
    EXPECT_EQ(terrain_chunk(t, 0, 0), nullptr);
    TerrainParams p;
    p.chunk_size = 32;
    p.lod_levels = 3;
    Terrain lod = terrain_new(p, 1);
    terrain_build_chunk(lod, 0, 0, 2);
    // Level 2 samples every 4 units, so 32 units have 8 cells a side: 9 * 9 = 81 vertices and 8 *
    // 8 * 6 = 384 indices.
    EXPECT_EQ(terrain_chunk(lod, 0, 0)->positions.size(), 81u);
    EXPECT_EQ(terrain_chunk(lod, 0, 0)->indices.size(), 384u);
    EXPECT_EQ(terrain_chunk(lod, 0, 0)->positions[1].x, 4.0f);
    const std::uint32_t seed = 3;
    const float n = terrain_noise(5, 7, 1, seed);
    // Repeats the noise's hash by hand. At whole-number coordinates there is nothing to
    // interpolate, so a single octave equals one hashed value, scaled to the range 0 to 1 and
    // halved. The sums and products rely on unsigned wrap-around.
    const std::uint32_t h = seed * 6271u + 5u + 7u * 1619u;
    const std::uint32_t a = (h ^ (h >> 17)) * 0xBF324C81u;
    const std::uint32_t b = (a ^ (a >> 31)) * 0x045D9F3Bu;
    EXPECT_EQ(n, static_cast<float>(b) * 0x1p-32f * 0.5f);
    Terrain full = terrain_new(p, 9);
    terrain_build_chunk(full, 0, 0, 0);
    // Level 0 has a vertex on each whole unit, so the height at (4, 6) is the noise value itself
    // with no blending between vertices.
    EXPECT_EQ(terrain_height(full, 4, 6), terrain_noise(4 * p.frequency, 6 * p.frequency, p.octaves, 9) * p.amplitude);
    TerrainParams bad;
    bad.chunk_size = 32;
    bad.lod_levels = 7;
    Terrain mended = terrain_new(bad, 0);
    // Each level doubles the spacing, and a chunk of 32 allows 1, 2, 4, 8, 16 and 32: six levels.
    // A seventh would step over the whole chunk.
    EXPECT_EQ(mended.params.lod_levels, 6u);
    terrain_build_chunk(mended, 0, 0, 99);
    // Level 99 is cut to the coarsest, 5, where one cell spans the chunk and has four corners.
    EXPECT_EQ(terrain_chunk(mended, 0, 0)->positions.size(), 4u);
    EXPECT_TRUE(std::isfinite(terrain_height(mended, 31.9f, 31.9f)));
}

TEST(PhysicsFoliage, TreesAreDeterministicAndCounted) {
    TreeParams p;
    p.max_depth = 0;
    EXPECT_TRUE(tree_mesh_build(p).branch_positions.empty());
    p.max_depth = 1;
    const FoliageMesh trunk = tree_mesh_build(p);
    EXPECT_EQ(trunk.branch_positions.size(), 12u);
    EXPECT_EQ(trunk.branch_indices.size(), 36u);
    EXPECT_EQ(trunk.leaf_positions.size(), 4u);
    // Weight 0 marks vertices that the wind does not move, here the whole trunk.
    for (float w : trunk.branch_weights) EXPECT_EQ(w, 0.0f);
    p.max_depth = 2;
    p.branch_count = 3;
    FoliageRng rng(p.seed);
    // One trunk and its three branches make four segments. Only the three tips carry leaves of 4
    // vertices each, hence the 12 below.
    EXPECT_EQ(tree_grow(p, {}, {0, 1, 0}, 0.1f, 0, 0, rng).size(), 4u);
    const FoliageMesh a = tree_mesh_build(p), b = tree_mesh_build(p);
    EXPECT_EQ(a.leaf_positions.size(), 12u);
    EXPECT_EQ(a.branch_positions[20].x, b.branch_positions[20].x);
    FoliageMesh swayed = a;
    foliage_sway(p, swayed, 1, 0, 1, 0.7f);
    EXPECT_EQ(swayed.branch_positions[0].x, a.branch_positions[0].x);  // trunk foot, weight 0
    // Each segment has 12 vertices, so index 20 is in the first branch, which sways along x but
    // keeps its height.
    EXPECT_NE(swayed.branch_positions[20].x, a.branch_positions[20].x);
    EXPECT_EQ(swayed.branch_positions[20].y, a.branch_positions[20].y);
    p.max_depth = 40;
    p.branch_count = 9;
    // Nine branches at each of 40 levels would grow without practical end; the segment cap bounds
    // the mesh at 12 vertices each.
    EXPECT_LE(tree_mesh_build(p).branch_positions.size(), 12 * kMaxTreeSegments);
}

TEST(PhysicsFoliage, ScatterDraws) {
    EXPECT_TRUE(foliage_scatter({}, 5, 0, 1).empty());
    // With a radius of 0 all instances land on the centre.
    for (const FoliageInstance& i : foliage_scatter({1, 2, 3}, 0, 5, 8)) EXPECT_EQ(i.position.x, 1.0f);
    // This seed makes the draws come out as zero: scale stays at its minimum and yaw at 0, and z
    // stays at the centre although the radius is 4.
    for (const FoliageInstance& i : foliage_scatter({1, 2, 3}, 4, 5, 0xDEADBEEFCAFEBABEull)) {
        EXPECT_EQ(i.position.z, 3.0f);
        EXPECT_EQ(i.scale, 0.15f);
        EXPECT_EQ(i.yaw, 0.0f);
    }
    for (const FoliageInstance& i : foliage_scatter({}, 4, 50, 2)) {
        EXPECT_GE(i.scale, 0.15f);
        EXPECT_LE(i.scale, 0.5f);
        // The radius is measured on the ground plane only, with a little room for rounding.
        EXPECT_LE(std::hypot(i.position.x, i.position.z), 4.0f + 1e-5f);
    }
}

TEST(PhysicsWorld, ObjectsAndRegions) {
    World w = world_new();
    EXPECT_EQ(w.name, "New World");
    EXPECT_EQ(w.environment, "cell_day");
    EXPECT_EQ(world_find_object(w, 1), nullptr);
    WorldObject a, b, c;
    a.id = 1;
    a.name = "a";
    b.id = 1;
    b.name = "b";
    c.id = 2;
    c.translation = {1, 2, 3};
    world_add_object(w, a);
    world_add_object(w, b);
    world_add_object(w, c);
    // Ids need not be unique: lookup returns the object added first, while removal takes out every
    // object with that id, so three become one.
    EXPECT_EQ(world_find_object(w, 1)->name, "a");
    world_remove_objects(w, 9);
    EXPECT_EQ(w.objects.size(), 3u);
    world_remove_objects(w, 1);
    ASSERT_EQ(w.objects.size(), 1u);
    const Mat4 m = object_matrix(w.objects[0]);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m[14], 3.0f);
    EXPECT_EQ(m[15], 1.0f);
    RegionSet set;
    WorldRegion r;
    r.id = 5;
    r.position = {3, 0, 0};
    regions_add(set, r);
    // The region is exactly 3 away and the limit is exclusive, so a radius of 3 misses it.
    EXPECT_FALSE(regions_find_near(set, {}, 3).has_value());
    EXPECT_EQ(regions_find_near(set, {}, 3.01f), std::optional<std::uint64_t>(5));
    // Comparisons with NaN are false, so a search written as "distance less than radius" finds
    // nothing.
    EXPECT_FALSE(regions_find_near(set, {}, NAN).has_value());
}

TEST(PhysicsSky, KeyframesCloudsAndSun) {
    const auto near3 = [](Vec3 a, Vec3 b) {
        EXPECT_NEAR(a.x, b.x, 1e-6f);
        EXPECT_NEAR(a.y, b.y, 1e-6f);
        EXPECT_NEAR(a.z, b.z, 1e-6f);
    };
    near3(sky_colour({10, 0, 0}), {0.5f, 0.75f, 1.0f});
    near3(sky_colour({11, 0, 0}), {0.45f, 0.725f, 1.0f});
    near3(sky_colour({22.25f, 0, 0}), {0.015f, 0.025f, 0.07f});
    near3(sky_colour({24, 0, 0}), {0.01f, 0.02f, 0.06f});
    // Hours before 0 give the same night colour as 24.
    near3(sky_colour({-1, 0, 0}), {0.01f, 0.02f, 0.06f});
    near3(sky_colour({12, 0, 1}), {0.24f, 0.455f, 0.8f});
    EXPECT_FLOAT_EQ(daylight({6, 0, 0}), 0.5f);
    EXPECT_FLOAT_EQ(daylight({18, 0, 0}), 0.5f);
    // Hours are not wrapped: 30 taken as 6 would give 0.5.
    EXPECT_EQ(daylight({30, 0, 0}), 0.0f);
    near3(sun_colour({20, 0, 0}), {0.15f, 0.18f, 0.35f});
    near3(sun_colour({6, 0, 0}), {0.925f, 0.8375f, 0.625f});
    // Strong wind is limited to a gust of 1, and no wind gives exactly 0.
    EXPECT_EQ(wind_gust({12, 40, 0}, 3), 1.0f);
    EXPECT_EQ(wind_gust({12, 0, 0}, 0), 0.0f);
    near3(fog_colour({10, 0, 0}), {0.5f, 0.725f, 0.95f});
    EXPECT_NEAR(ambient_colour({12, 0, 0}).z, 1.0f * 0.35f + 0.02f, 1e-6f);
}

TEST(PhysicsHyper, BallOperations) {
    const Vec3 a{0.2f, 0, 0.1f}, b{-0.3f, 0, 0.4f};
    // The origin is neutral on either side. Both orders are checked because addition in the ball
    // is not commutative.
    EXPECT_EQ(zadedi_add({}, b).x, b.x);
    EXPECT_EQ(zadedi_add(a, {}).z, a.z);
    EXPECT_NEAR(length(zadedi_add(-a, a)), 0, 1e-7f);
    const auto dirs = hyper_directions();
    EXPECT_NEAR(std::hypot(dirs[0][0], dirs[0][1]), 0.485868f, 1e-5f);
    // The distance from the centre is 2 * atanh(r), so r = 0.485868 gives 1.06128.
    EXPECT_NEAR(hyper_distance({}, {dirs[2][0], 0, dirs[2][1]}), 1.06128f, 1e-4f);
    EXPECT_EQ(hyper_distance(a, a), 0.0f);
    EXPECT_EQ(hyper_exp(a, {}).x, a.x);
    // The step from a point to itself has no direction, so it must come out as zero and not as 0 /
    // 0.
    EXPECT_EQ(length(hyper_log(a, a)), 0.0f);
    // hyper_exp undoes hyper_log: walking from a along the logarithm of b ends at b.
    const Vec3 back = hyper_exp(a, hyper_log(a, b));
    EXPECT_NEAR(back.x, b.x, 1e-5f);
    EXPECT_NEAR(back.z, b.z, 1e-5f);
    const Vec3 v{0.3f, -0.2f, 0.5f}, moved = hyper_transport(a, b, v);
    // Both points have y = 0, so the transport turns vectors within the xz plane and leaves y as
    // it was.
    EXPECT_NEAR(moved.y, v.y, 1e-6f);
    EXPECT_EQ(hyper_tessellate(0).size(), 1u);
    const auto one = hyper_tessellate(1);
    // One ring is the centre cell and its five neighbours.
    ASSERT_EQ(one.size(), 6u);
    EXPECT_NEAR(one[1].z, -0.388695f, 1e-5f);
    // The number of cells grows quickly with each ring, so a limit caps the result.
    EXPECT_LE(hyper_tessellate(12).size(), kMaxTessellation);
    EXPECT_EQ(hyper_neighbours({}, dirs)[3].x, dirs[3][0]);
    // Dividing by the scale of 2 maps 0.4 to 0.2 in the unit ball before measuring.
    EXPECT_NEAR(hyper_distance_scaled(2, {0.4f, 0, 0}, {}), hyper_distance({0.2f, 0, 0}, {}), 1e-6f);
}

}  // namespace
}  // namespace tovu::physics
