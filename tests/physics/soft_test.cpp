/*
 * Exercises the soft ball, a shell of nodes joined by springs, and the calls that push, confine
 * and measure it. Motion is carried by the gap between a node's pos and prev, so bounce, kick and
 * the speed limit are tested by setting or reading prev. Gravity is an argument of soft_step, and
 * positive y points down in these tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "physics/soft.h"

namespace tovu::physics {
namespace {

TEST(SoftBall, BuiltinBallHas86NodesAnd180Springs) {
    const SoftBody b = soft_ball({1, 2, 3}, 1, 8, 12);
    // Two poles plus 7 inner rings of 12 make 86 nodes; 7 * 12 springs around the rings and 8 * 12
    // from pole to pole make 180. A wrong count stops the test here, before nodes are indexed.
    ASSERT_EQ(b.nodes.size(), 86u);
    EXPECT_EQ(b.springs.size(), 180u);
    EXPECT_FLOAT_EQ(b.nodes[0].pos.y, 3.0f);
    EXPECT_FLOAT_EQ(b.nodes[1].pos.y, 1.0f);
    const Vec3 c = soft_centroid(b);
    EXPECT_NEAR(c.x, 1, 1e-5);
    EXPECT_NEAR(c.y, 2, 1e-5);
    EXPECT_NEAR(c.z, 3, 1e-5);
    EXPECT_NEAR(soft_deform(b), 0, 1e-5);
    EXPECT_EQ(soft_angular_speed(b), 0.0f);
    for (const SoftSpring& s : b.springs) EXPECT_GT(s.rest, 0.0f);
}

TEST(SoftBall, ZeroRadiusHasNoSpringsAndHugeCountsAreLowered) {
    const SoftBody b = soft_ball({}, 0, 8, 12);
    EXPECT_EQ(b.nodes.size(), 86u);
    // With radius 0 the nodes coincide, and springs of zero rest length are not made.
    EXPECT_TRUE(b.springs.empty());
    const SoftBody big = soft_ball({}, 1, 4000000000u, 4000000000u);
    EXPECT_EQ(big.nodes.size(), 2u + (kMaxSoftRings - 1) * std::size_t{kMaxSoftSegments});
}

TEST(SoftStep, FallsAndKeepsItsShape) {
    SoftBody b = soft_ball({}, 1, 8, 12);
    for (int i = 0; i < 10; ++i) soft_step(b, 0.016f, {0, 15, 0}, 4);
    EXPECT_GT(soft_centroid(b).y, 0.0f);
    EXPECT_LT(soft_deform(b), 0.05f);
    EXPECT_GT(b.nodes[0].vel.y, 0.0f);
}

TEST(SoftStep, SpeedLimitAndRepair) {
    SoftBody b = soft_ball({}, 1, 8, 12);
    // A prev 3 units behind pos makes the node far too fast, and the NaN below spoils another. One
    // step must cure both.
    b.nodes[5].prev = b.nodes[5].pos - Vec3{3, 0, 0};
    b.nodes[7].pos = {NAN, 0, 0};
    soft_step(b, 0.016f, {}, 4);
    for (const SoftNode& n : b.nodes) {
        EXPECT_TRUE(finite(n.pos) && finite(n.prev));
        EXPECT_LE(length(n.vel), 1.47f + 1e-5f);
    }
}

TEST(SoftBounce, SlowNodesStopAndFastOnesLeaveAtCappedSpeed) {
    SoftBody b;
    // Each node is listed as pos, prev, vel. They cross the floor at y = 1 by a small move of 0.1,
    // by a large one of 2, and not at all.
    b.nodes = {{{0, 1.1f, 0}, {0, 1.0f, 0}, {}}, {{0, 3.0f, 0}, {0, 1.0f, 0}, {}}, {{0, -1, 0}, {0, -1, 0}, {}}};
    soft_bounce(b, 1, 0.5f);
    EXPECT_FLOAT_EQ(b.nodes[0].pos.y, 1.0f);
    EXPECT_FLOAT_EQ(b.nodes[0].prev.y, 1.0f);
    // The move of 2 is capped at 1.5 and scaled by 0.5. A prev of 1.75, below the floor, sends the
    // node up by 0.75.
    EXPECT_FLOAT_EQ(b.nodes[1].prev.y, 1.0f + 1.5f * 0.5f);
    EXPECT_FLOAT_EQ(b.nodes[2].pos.y, -1.0f);
    b.nodes[1].pos.y = 3.0f;
    b.nodes[1].prev.y = 1.0f;
    soft_bounce(b, 1, 5);  // restitution capped at 0.99
    EXPECT_FLOAT_EQ(b.nodes[1].prev.y, 1.0f + 1.5f * 0.99f);
}

TEST(SoftContain, ReflectsInwardsAndInvertedBoxEndsAtMax) {
    SoftBody b;
    b.nodes = {{{-6, 0, 0}, {-5.5f, 0, 0}, {}}};
    soft_contain(b, {-5, -5, -5}, {5, 5, 5}, 0.5f);
    EXPECT_FLOAT_EQ(b.nodes[0].pos.x, -5.0f);
    EXPECT_FLOAT_EQ(b.nodes[0].prev.x, -5.0f + 0.5f * 0.5f);
    // Here min x is 3 and max x is 1. The upper limit wins, so the node ends at 1.
    soft_contain(b, {3, -5, -5}, {1, 5, 5}, 0.5f);
    EXPECT_FLOAT_EQ(b.nodes[0].pos.x, 1.0f);
}

TEST(SoftSpin, ZeroAxisDoesNothingAndSpinIsMeasured) {
    SoftBody b = soft_ball({}, 1, 8, 12);
    const SoftBody before = b;
    soft_spin(b, {0, 0, 0}, 1);
    soft_spin(b, {0, 1, 0}, 0);  // at rest: delta 0
    for (std::size_t i = 0; i < b.nodes.size(); ++i) EXPECT_EQ(b.nodes[i].prev.x, before.nodes[i].prev.x);
    soft_spin(b, {0, 1, 0}, 0.2f);
    // The step carries the added spin into the node motion that the queries measure.
    soft_step(b, 0.016f, {}, 4);
    EXPECT_GT(soft_angular_speed(b), 0.01f);
    const Vec3 w = soft_angular_velocity(b);
    EXPECT_GT(std::fabs(w.y), std::fabs(w.x));
}

TEST(SoftKick, MovesPreviousPositionsOfFreeNodes) {
    SoftBody b = soft_ball({}, 1, 8, 12);
    b.nodes[3].pinned = true;
    const float y0 = b.nodes[0].prev.y;
    soft_kick(b, {0, 0, 0}, 1);
    EXPECT_EQ(b.nodes[0].prev.y, y0);
    soft_kick(b, {0, 2, 0}, 0.1f);
    // Only the direction of the vector counts: its length of 2 is ignored and prev moves back by
    // the strength, 0.1.
    EXPECT_FLOAT_EQ(b.nodes[0].prev.y, y0 - 0.1f);
    EXPECT_EQ(b.nodes[3].prev.y, b.nodes[3].pos.y);
}

TEST(SoftQueries, EmptyBodyAnswersZeros) {
    const SoftBody b;
    // An average over no nodes would be 0 / 0, so empty bodies need their own answer.
    EXPECT_EQ(soft_deform(b), 0.0f);
    EXPECT_EQ(soft_angular_speed(b), 0.0f);
    EXPECT_EQ(soft_centroid(b).x, 0.0f);
    EXPECT_TRUE(soft_node_distances(b, {}).empty());
}

}  // namespace
}  // namespace tovu::physics
