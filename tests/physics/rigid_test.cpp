/*
 * Checks the rigid body code on unit boxes with hand-computed results, from a whole rb_step down
 * to the single stages: rigid_contact for a pair, rigid_integrate for motion and
 * rigid_floor_contact for the ground. The stages change the bodies passed to them in place, so a
 * test sets velocities or flags first and reads the same bodies afterwards. Expected values rely
 * on the defaults of rigid_box, above all restitution 0.6.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "physics/rigid.h"

namespace tovu::physics {
namespace {

TEST(RigidWorld, OneBodyFallsUnderGravityForOneStep) {
    RigidWorld w;
    EXPECT_EQ(rb_add(w, rigid_box({0, 0, 0}, 1)), 0u);
    rb_step(w, 0.016f);
    // Velocity is updated before position: -9.81 * 0.016 = -0.15696, and that new velocity times
    // 0.016 gives -0.00251136. Using the old velocity would leave the box at 0.
    EXPECT_NEAR(w.bodies[0].velocity.y, -0.15696f, 1e-6f);
    EXPECT_NEAR(w.bodies[0].position.y, -0.00251136f, 1e-8f);
    EXPECT_EQ(w.bodies[0].orientation.w, 1.0f);
}

TEST(RigidWorld, NewBoxHasSphereInertiaAndDefaults) {
    const RigidBody b = rigid_box({1, 2, 3}, 2);
    // A solid sphere of radius 0.5 has inertia 0.4 * 2 * 0.25 = 0.2, so the inverse is 5.
    EXPECT_FLOAT_EQ(b.inv_inertia, 1.0f / (0.4f * 2 * 0.25f));
    EXPECT_FLOAT_EQ(b.restitution, 0.6f);
    EXPECT_FLOAT_EQ(b.friction, 0.3f);
    // A mass of 0 is raised to 1e-6 for the inertia: I = 1e-7, still above 1e-9.
    EXPECT_FLOAT_EQ(rigid_box({}, 0).inv_inertia, 1.0f / (0.4f * 1e-6f * 0.25f));
}

TEST(RigidContact, RestingNeighboursArePushedApartAlongX) {
    RigidBody a = rigid_box({0, 0, 0}, 1), b = rigid_box({0.9f, 0, 0}, 1);
    rigid_contact(a, b);
    // The overlap is 0.1, of which 0.08 is corrected, split evenly between equal masses. At rest
    // no impulse is added.
    EXPECT_NEAR(a.position.x, -0.04f, 1e-6f);
    EXPECT_NEAR(b.position.x, 0.94f, 1e-6f);
    EXPECT_EQ(a.velocity.x, 0.0f);
}

TEST(RigidContact, EqualDepthsKeepThePlusXNormalAndStaticBodiesTakeNothing) {
    RigidBody a = rigid_box({0, 0, 0}, 1), b = rigid_box({0, 0, 0}, 1);
    a.velocity = {-1, 0, 0};
    rigid_contact(a, b);  // all depths 1: +x normal, vn = -1, j = 0.8
    // j = (1 + 0.6) * 1 / (1 + 1) = 0.8, added to a and taken from b.
    EXPECT_FLOAT_EQ(a.velocity.x, -0.2f);
    EXPECT_FLOAT_EQ(b.velocity.x, -0.8f);
    RigidBody s = rigid_box({0, 0.9f, 0}, 1), m = rigid_box({0, 0, 0}, 1);
    s.is_static = true;
    m.velocity = {0, 1, 0};
    rigid_contact(m, s);
    EXPECT_EQ(s.position.y, 0.9f);
    EXPECT_NEAR(m.position.y, -0.08f, 1e-6f);  // the whole correction: W = wa
    // Against a static body only one inverse mass counts, so j = 1.6 and the velocity becomes 1 -
    // 1.6 = -0.6.
    EXPECT_NEAR(m.velocity.y, -0.6f, 1e-6f);
}

TEST(RigidContact, TouchingBoxesBounceOnlyWhenApproaching) {
    // Centres exactly 1 apart have zero overlap, yet still count as touching.
    RigidBody a = rigid_box({0, 0, 0}, 1), b = rigid_box({1, 0, 0}, 1);
    a.velocity = {-1, 0, 0};  // moving away from b
    rigid_contact(a, b);
    EXPECT_EQ(a.velocity.x, -1.0f);
    a.velocity = {1, 0, 0};
    rigid_contact(a, b);
    EXPECT_LT(a.velocity.x, 1.0f);
}

TEST(RigidContact, NanAndZeroMassBodiesStayFinite) {
    RigidBody a = rigid_box({0, 0, 0}, 0), b = rigid_box({0.5f, 0, 0}, 0);
    rigid_contact(a, b);
    EXPECT_TRUE(std::isfinite(a.position.x) && std::isfinite(b.position.x));
    RigidBody c = rigid_box({std::nanf(""), 0, 0}, 1), d = rigid_box({0, 0, 0}, 1);
    rigid_contact(c, d);
    // A NaN position must not spread to the other body of the pair.
    EXPECT_EQ(d.position.x, 0.0f);
}

TEST(RigidIntegrate, TinySpinLeavesOrientationUnchangedAndTorqueTurns) {
    RigidBody b = rigid_box({}, 1);
    b.angular_velocity = {1e-6f, 0, 0};
    rigid_integrate(b, 0.016f, {});
    EXPECT_EQ(b.orientation.x, 0.0f);
    EXPECT_EQ(b.orientation.w, 1.0f);
    b.torque = {0, 1, 0};
    rigid_integrate(b, 0.5f, {});
    // Inverse inertia 1 / (0.4 * 0.25) = 10, so torque 1 over 0.5 s gives 5. The torque is then
    // cleared, so it acts for one step only.
    EXPECT_NEAR(b.angular_velocity.y, 5.0f, 1e-5f);
    EXPECT_NEAR(b.orientation.x * b.orientation.x + b.orientation.y * b.orientation.y +
                    b.orientation.z * b.orientation.z + b.orientation.w * b.orientation.w,
                1.0f, 1e-6f);
    EXPECT_GT(b.orientation.y, 0.0f);
    EXPECT_EQ(b.torque.y, 0.0f);
}

TEST(RigidFloor, BouncesDownwardBodiesOnly) {
    RigidBody b = rigid_box({0, 0.2f, 0}, 1);
    b.velocity = {1, -3, 2};
    rigid_floor_contact(b, 0, 0.6f, 0.6f);
    // The centre is lifted to floor plus half a side, 0 + 0.5, and the fall of 3 returns as 3 *
    // 0.6 = 1.8.
    EXPECT_FLOAT_EQ(b.position.y, 0.5f);
    EXPECT_FLOAT_EQ(b.velocity.y, 1.8f);
    EXPECT_FLOAT_EQ(b.angular_velocity.z, -1.0f / 0.5f * 0.6f);
    EXPECT_FLOAT_EQ(b.angular_velocity.x, 2.0f / 0.5f * 0.6f);
    EXPECT_FLOAT_EQ(b.velocity.x, 1.0f * (1 - 0.18f));
    RigidBody up = rigid_box({0, 0.2f, 0}, 1);
    up.velocity = {0, 3, 0};
    rigid_floor_contact(up, 0, 0.6f, 0.6f);
    // A rising body is left alone even while it overlaps the floor.
    EXPECT_FLOAT_EQ(up.position.y, 0.2f);
}

}  // namespace
}  // namespace tovu::physics
