/*
 * Checks the skeleton figure that stands in for a body: joint positions from proportions or from a
 * bounding box, the joint tree, and the signed distance to the blended limbs. Positions scale with
 * height, and distances are negative inside. The grid version is held to the same value as the
 * pointwise one.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "body/skeleton.h"

namespace tovu::body {
namespace {

TEST(BodySkeleton, DefaultFigureJoints) {
    BodySkeleton s = body_humanoid_figure(1.7f, 1, 1, 1);
    ASSERT_EQ(s.joints.size(), 21u);
    EXPECT_EQ(s.prims.size(), 18u);
    EXPECT_EQ(s.joints[8].name, "l_hand");
    // The hand lies at (0.395 + 0.115) * 1.7 = 0.867 with an arm span of 1.
    EXPECT_NEAR(s.joints[8].position[0], 0.867f, 1e-5);
    EXPECT_NEAR(s.joints[8].position[1], 1.36f, 1e-5);
    EXPECT_EQ(s.joints[20].name, "r_toe");
    EXPECT_NEAR(s.joints[20].position[0], -0.1054f, 1e-5);
    EXPECT_NEAR(s.joints[20].position[1], 0.034f, 1e-5);
    EXPECT_NEAR(s.joints[20].position[2], 0.187f, 1e-5);
    EXPECT_FLOAT_EQ(s.blend, 0.03f * 1.7f);
    EXPECT_EQ(skeleton_find_joint(s, "l_hand"), 8u);
    EXPECT_FALSE(skeleton_find_joint(s, "L_hand"));
}

TEST(BodySkeleton, ParentsOfTheJointTree) {
    // Index 0 is the root and has no parent; indices outside 0 to 20 also give -1 instead of
    // failing.
    struct Case { long long i, parent; } cases[] = {{0, -1}, {5, 2}, {17, 0}, {21, -1}, {-1, -1}, {12, 11}};
    for (const auto& c : cases) EXPECT_EQ(body_joint_parent(c.i), c.parent) << c.i;
}

TEST(BodySkeleton, FitToABox) {
    BodySkeleton s = body_humanoid_fit({-0.9f, 0, -0.2f}, {0.9f, 1.7f, 0.4f});
    EXPECT_FLOAT_EQ(s.height, 1.7f);
    // arm span min(1.4, 1.8 / 1.7 / 1.02) ~ 1.038, centred on the box
    float A = 1.8f / 1.7f / 1.02f;
    EXPECT_NEAR(s.joints[8].position[0], (0.395f * A + 0.115f) * 1.7f, 1e-4);
    // The depth centre of the box is (-0.2 + 0.4) / 2 = 0.1.
    EXPECT_NEAR(s.joints[0].position[2], 0.1f, 1e-6);
}

TEST(BodySkeleton, SmoothUnionDistances) {
    BodySkeleton one;
    one.blend = 0.1f;
    // The radius runs from 0.2 to 0.4 along the limb, so halfway it is 0.3, and a point on the
    // axis there is 0.3 deep.
    one.prims.push_back({{0, 0, 0}, {1, 0, 0}, 0.2f, 0.4f, 1, 1, 1});
    EXPECT_NEAR(skeleton_distance(one, {0.5f, 0, 0}), -0.3f, 1e-6);
    BodySkeleton two = one;
    two.prims[0] = {{0, 0, 0}, {0, 0, 0}, 0.5f, 0.5f, 1, 1, 1};
    two.prims.push_back({{0, 0, 0}, {0, 0, 0}, 0.5f, 0.5f, 1, 1, 1});
    // equal distances e: e - k/4
    EXPECT_NEAR(skeleton_distance(two, {2, 0, 0}), 1.5f - 0.025f, 1e-6);
    // The distances are now 1.5 and 1.9. Their gap of 0.4 exceeds the blend of 0.1, so the nearer
    // one is returned unchanged.
    two.prims[1].ra = two.prims[1].rb = 0.1f;
    EXPECT_NEAR(skeleton_distance(two, {2, 0, 0}), 1.5f, 1e-6);
    EXPECT_TRUE(std::isinf(skeleton_distance(BodySkeleton{}, {0, 0, 0})));
}

TEST(BodySkeleton, DistanceGridMatchesPointwise) {
    BodySkeleton s = body_humanoid_figure(1.7f, 1, 1, 1);
    GridGeometry g;
    g.nx = 5, g.ny = 7, g.nz = 3;
    g.origin[0] = -0.3f, g.origin[1] = 0.8f, g.origin[2] = -0.1f;
    g.cell = 0.1f;
    auto grid = skeleton_distance_grid(s, g);
    ASSERT_EQ(grid.size(), 105u);
    // The comparison is exact, so the point is built as index * cell + origin; another order of
    // operations could round differently.
    EXPECT_EQ(grid[2 + 5 * (3 + 7 * 1)], skeleton_distance(s, {2 * 0.1f - 0.3f, 3 * 0.1f + 0.8f, 1 * 0.1f - 0.1f}));
}

}  // namespace
}  // namespace tovu::body
