// The rigid world: boxes that fall under gravity, turn under angular
// velocity and torque, and push each other apart as axis-aligned boxes (the
// orientation never enters a contact). y points up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "physics/vec.h"

namespace tovu::physics {

struct RigidBody {
    Quat orientation;
    Vec3 position;
    Vec3 velocity;
    Vec3 force;  // pending acceleration, added unscaled by the mass at the next step
    float mass = 1;
    float restitution = 0.6f;
    float friction = 0.3f;  // kept with the body; the world does not read it
    Vec3 half_extents{0.5f, 0.5f, 0.5f};
    float gravity_scale = 1;
    Vec3 angular_velocity;
    Vec3 torque;
    float inv_inertia = 0;
    bool is_static = false;
};

struct RigidWorld {
    std::vector<RigidBody> bodies;
    Vec3 gravity{0, -9.81f, 0};
};

// Most bodies one world holds; the adder refuses more.
inline constexpr std::size_t kMaxRigidBodies = std::size_t{1} << 20;

// A unit cube at `position` as the built-ins make it: inverse inertia of a
// solid sphere of radius 0.5 (the mass raised to at least 1e-6 for it).
RigidBody rigid_box(Vec3 position, float mass);

// Appends a copy and answers its index (the body count before the call).
std::size_t rb_add(RigidWorld& world, const RigidBody& body);
// Integrates every body, then resolves every pair once, in index order.
void rb_step(RigidWorld& world, float dt);
void rigid_integrate(RigidBody& body, float dt, Vec3 gravity);
// Overlapping boxes: one impulse along the axis of least penetration and a
// position correction. A body whose mass is not above 0 counts as immovable
// here, and a pair whose depth is not a number (infinite coordinates) is
// left alone.
void rigid_contact(RigidBody& a, RigidBody& b);
// Holds a body moving down through the floor at floor_y on it, bounced and
// rolled the way it slides.
void rigid_floor_contact(RigidBody& body, float floor_y, float restitution, float friction);

}  // namespace tovu::physics
