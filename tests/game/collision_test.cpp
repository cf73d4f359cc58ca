#include <gtest/gtest.h>

#include <cmath>

#include "game/collision.h"

namespace tovu::game {
namespace {

const Mat3f kIdentity3 = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// One part of the given triangles, each corner a position.
GameMesh coll_mesh(const std::vector<std::array<Vec3f, 3>>& tris) {
    GameMesh m;
    m.parts.emplace_back();
    for (const auto& t : tris) {
        const auto base = static_cast<std::uint32_t>(m.parts[0].positions.size());
        for (const Vec3f& p : t) m.parts[0].positions.push_back(p);
        m.parts[0].triangles.push_back({base, base + 1, base + 2});
    }
    m.parts[0].uvs.resize(m.parts[0].positions.size());
    m.parts[0].normals.resize(m.parts[0].positions.size());
    return m;
}

// A floor at y = 0 around the origin, normal pointing down by winding.
const std::array<Vec3f, 3> kFloor = {Vec3f{-10, 0, -10}, Vec3f{10, 0, -10}, Vec3f{0, 0, 10}};

TEST(CollisionSet, BuildDropsDegenerateTrianglesAndSelectsParts) {
    GameMesh m = coll_mesh({kFloor, {Vec3f{0, 0, 0}, Vec3f{0, 0, 0}, Vec3f{1, 0, 0}}});
    EXPECT_EQ(CollisionSet::build(m, -1, {0, 0, 0}, 1, kIdentity3, 8).triangle_count(), 1u);
    EXPECT_EQ(CollisionSet::build(m, 1, {0, 0, 0}, 1, kIdentity3, 8).triangle_count(), 0u);
    EXPECT_EQ(CollisionSet::build(m, 0, {0, 0, 0}, 1, kIdentity3, 0.1f).cell_size(), 0.5f);
}

TEST(CollisionSet, RayHitsTheFloorWithItsStoredNormal) {
    CollisionSet set = CollisionSet::build(coll_mesh({kFloor}), -1, {0, 0, 0}, 1, kIdentity3, 8);
    struct Case {
        Vec3f o, d;
        float max;
        float t;
    } cases[] = {
        {{0, 5, 0}, {0, -2, 0}, 1000, 5},
        {{0, 0, 0}, {0, -1, 0}, 1000, -1},  // starting on the surface
        {{0, 5, 0}, {0, -1, 0}, 5, -1},     // the hit exactly at the limit
        {{0, 5, 0}, {0, 0, 0}, 1000, 5},    // no direction: straight down
        {{0, 5, 0}, {0, 1, 0}, 1000, -1},
        {{50, 5, 0}, {0, -1, 0}, 1000, -1},
    };
    for (const Case& c : cases) {
        RayHit h = set.ray(c.o, c.d, c.max);
        EXPECT_FLOAT_EQ(h.t, c.t) << c.o[0] << "," << c.o[1] << " dir " << c.d[1];
        if (c.t > 0) {
            EXPECT_FLOAT_EQ(std::fabs(h.normal[1]), 1.0f);
        }
    }
}

TEST(CollisionSet, SpherePushedOutOfTheFloor) {
    CollisionSet set = CollisionSet::build(coll_mesh({kFloor}), -1, {0, 0, 0}, 1, kIdentity3, 8);
    SpherePush p = set.sphere({1, 0.5f, 1}, 1);
    EXPECT_FLOAT_EQ(p.centre[1], 1.0f);
    EXPECT_FLOAT_EQ(p.normal[1], 1.0f);
    EXPECT_EQ(p.hits, 1u);
    EXPECT_FLOAT_EQ(p.depth, 0.5f);
    SpherePush tangent = set.sphere({1, 1, 1}, 1);
    EXPECT_EQ(tangent.hits, 0u);
    EXPECT_EQ(tangent.normal, (Vec3f{0, 0, 0}));
    SpherePush on = set.sphere({1, 0, 1}, 1);  // centre on the face: the stored normal
    EXPECT_EQ(on.hits, 1u);
    EXPECT_FLOAT_EQ(std::fabs(on.centre[1]), 1.0f);
}

TEST(CollisionSet, QuarterTurnAndBoundaryCells) {
    Mat3f r = rotation_about_y(1.5707964f);
    EXPECT_NEAR(r[6] * 1, -1.0f, 1e-6);  // (1,0,0) maps to about (0,0,-1)
    EXPECT_NEAR(r[0], 0.0f, 1e-6);
    // A wall at x = 8 with cell 8 lies in column 1: a query box inside
    // column 0 only finds nothing.
    CollisionSet wall = CollisionSet::build(coll_mesh({{Vec3f{8, 0, 0}, Vec3f{8, 1, 0}, Vec3f{8, 0, 1}}}), -1,
                                            {0, 0, 0}, 1, kIdentity3, 8);
    EXPECT_TRUE(wall.query({1, 0, 0}, {7.9f, 1, 1}).empty());
    EXPECT_EQ(wall.query({8, 0, 0}, {9, 1, 1}).size(), 1u);
}

TEST(CollisionSet, HugeBoxesTakeEveryTriangleInsteadOfWalking) {
    CollisionSet set = CollisionSet::build(coll_mesh({kFloor, {Vec3f{500, 0, 0}, Vec3f{501, 0, 0}, Vec3f{500, 0, 1}}}),
                                           -1, {0, 0, 0}, 1, kIdentity3, 1);
    // Differences 16 x 16 x 16 walk the grid; 17 x 16 x 16 take everything.
    EXPECT_EQ(set.query({0.5f, 1.5f, 0.5f}, {16.5f, 17.5f, 16.5f}).size(), 0u);
    EXPECT_EQ(set.query({0.5f, 1.5f, 0.5f}, {17.5f, 17.5f, 16.5f}).size(), 2u);
    // A long flat box: product 0, but billions of cells; found anyway.
    EXPECT_EQ(set.ray({-1e9f, 0.0f, 0.2f}, {1, 0, 0}, 2e9f).t, -1);  // in-plane ray misses
    EXPECT_EQ(set.query({-1e9f, 0, 0}, {1e9f, 0, 0}).size(), 2u);
}

TEST(CollisionSet, HugeTriangleOverTinyCellsStaysQueryable) {
    CollisionSet set = CollisionSet::build(coll_mesh({{Vec3f{-1e4f, 0, -1e4f}, Vec3f{1e4f, 0, -1e4f}, Vec3f{0, 0, 1e4f}}}),
                                           -1, {0, 0, 0}, 1, kIdentity3, 0.5f);
    EXPECT_FLOAT_EQ(set.ray({3, 2, 3}, {0, -1, 0}, 10).t, 2.0f);
}

TEST(CollisionCircles, OverlapsAreStrict) {
    EXPECT_EQ(overlapping_circles({0}, {0}, {1}, {2, 1.5f}, {0, 0}, {1, 1}), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_TRUE(overlapping_circles({0, 0, 0}, {0, 0}, {0, 0, 0}, {5}, {5}, {1}).empty());
    EXPECT_EQ(overlapping_circles({0, 0, 0}, {0, 0}, {1, 1, 1}, {0}, {0}, {1}), (std::vector<std::uint32_t>{0, 0, 1, 0}));
}

}  // namespace
}  // namespace tovu::game
