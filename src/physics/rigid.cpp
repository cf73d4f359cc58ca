/*
 * A step moves the bodies first and only then pushes overlapping pairs apart, so contacts work on
 * the new positions. Contacts edit velocity and position directly and keep no record between
 * steps. Floors are not part of the step: rigid_floor_contact is a separate call for one body.
 */
#include "physics/rigid.h"

#include <algorithm>
#include <cmath>

namespace tovu::physics {

RigidBody rigid_box(Vec3 position, float mass) {
    RigidBody b;
    b.position = position;
    b.mass = mass;
    // Only the inertia uses the raised mass; the body keeps the mass it was given, which
    // rigid_contact checks itself. Mass 1 gives inertia 0.1 and an inverse of 10.
    const float m = std::isnan(mass) ? 1e-6f : std::max(mass, 1e-6f);
    const float inertia = 0.4f * m * 0.25f;
    b.inv_inertia = inertia > 1e-9f ? 1.0f / inertia : 0.0f;
    return b;
}

std::size_t rb_add(RigidWorld& world, const RigidBody& body) {
    world.bodies.push_back(body);
    return world.bodies.size() - 1;
}

void rigid_integrate(RigidBody& b, float dt, Vec3 g) {
    if (b.is_static) return;
    // Velocity is updated before position, so the move already uses this step's acceleration
    // (semi-implicit Euler).
    b.velocity = b.velocity + (g * b.gravity_scale + b.force) * dt;
    b.position = b.position + b.velocity * dt;
    b.force = {};
    b.angular_velocity = b.angular_velocity + b.torque * (b.inv_inertia * dt);
    b.torque = {};
    const Vec3 w = b.angular_velocity;
    if (!(dot(w, w) > 1e-12f)) return;
    const Quat spin = quat_mul({w.x, w.y, w.z, 0}, b.orientation);
    const float h = 0.5f * dt;
    Quat q{b.orientation.x + spin.x * h, b.orientation.y + spin.y * h, b.orientation.z + spin.z * h,
           b.orientation.w + spin.w * h};
    // The first-order update lengthens the quaternion a little, so it is scaled back to unit
    // length every time.
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    b.orientation = {q.x / len, q.y / len, q.z / len, q.w / len};
}

void rb_step(RigidWorld& world, float dt) {
    for (RigidBody& b : world.bodies) rigid_integrate(b, dt, world.gravity);
    const std::size_t n = world.bodies.size();
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) rigid_contact(world.bodies[i], world.bodies[j]);
}

namespace {

float rigid_inverse_mass(const RigidBody& b) { return b.is_static || !(b.mass > 0) ? 0.0f : 1.0f / b.mass; }

}  // namespace

void rigid_contact(RigidBody& a, RigidBody& b) {
    const Vec3 amin = a.position - a.half_extents, amax = a.position + a.half_extents;
    const Vec3 bmin = b.position - b.half_extents, bmax = b.position + b.half_extents;
    if (!(amax.z >= bmin.z && bmax.z >= amin.z && amax.y >= bmin.y && bmax.x >= amin.x && amax.x >= bmin.x &&
          bmax.y >= amin.y))
        return;
    // n points from b towards a along the axis tried; on equal depths the earlier axis stays.
    float d = bmax.x - amin.x;
    Vec3 n{1, 0, 0};
    if (amax.x - bmin.x < d) {
        d = amax.x - bmin.x;
        n = {-1, 0, 0};
    }
    const struct {
        float depth;
        Vec3 normal;
    } later[] = {{bmax.y - amin.y, {0, 1, 0}}, {amax.y - bmin.y, {0, -1, 0}},
                 {bmax.z - amin.z, {0, 0, 1}}, {amax.z - bmin.z, {0, 0, -1}}};
    for (const auto& c : later)
        if (c.depth < d) {
            d = c.depth;
            n = c.normal;
        }
    if (std::isnan(d)) return;
    const float vn = dot(a.velocity - b.velocity, n);
    // Pairs already separating are left alone, position included.
    if (vn > 0) return;
    const float e = (a.restitution + b.restitution) / 2.0f;
    const float wa = rigid_inverse_mass(a), wb = rigid_inverse_mass(b);
    const float w = std::max(wa + wb, 1e-6f);
    // Two bodies of mass 1 with restitution 0.6 closing at 2: w = 2 and j = 1.6, so they part at
    // 1.2, which is 0.6 of 2.
    const float j = -(1.0f + e) * vn / w;
    if (!a.is_static && a.mass > 0) a.velocity = a.velocity + n * (j / a.mass);
    if (!b.is_static && b.mass > 0) b.velocity = b.velocity - n * (j / b.mass);
    // Removes 80% of the overlap, shared by inverse mass, so the heavier body moves less.
    const float c = 0.8f * d / w;
    if (!a.is_static) a.position = a.position + n * (c * wa);
    if (!b.is_static) b.position = b.position - n * (c * wb);
}

void rigid_floor_contact(RigidBody& b, float floor_y, float restitution, float friction) {
    if (!(floor_y > b.position.y - b.half_extents.y && b.velocity.y < 0)) return;
    b.position.y = floor_y + b.half_extents.y;
    b.velocity.y = -b.velocity.y * restitution;
    const float r = std::max({b.half_extents.x, b.half_extents.y, b.half_extents.z, 0.001f});
    // With y up, sliding towards +x rolls the body about -z and sliding towards +z about +x.
    b.angular_velocity.z -= b.velocity.x / r * friction;
    b.angular_velocity.x += b.velocity.z / r * friction;
    const float k = 1.0f - 0.3f * friction;
    b.velocity.x *= k;
    b.velocity.z *= k;
}

}  // namespace tovu::physics
