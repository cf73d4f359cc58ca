// Soft bodies: spring-and-node balls integrated with position Verlet, kept
// round by a pull towards a sphere of their radius and held in boxes or
// above floors by velocity-reflecting clamps. Canvas convention: +y points
// down, so gravity is positive and a floor is the largest allowed y.
// Velocities are per step (position change over one step).
#pragma once

#include <cstdint>
#include <vector>

#include "physics/vec.h"

namespace tovu::physics {

struct SoftNode {
    Vec3 pos, prev, vel;
    float mass = 1;
    bool pinned = false;
};

struct SoftSpring {
    std::uint64_t a = 0, b = 0;
    float rest = 0;
    float stiffness = 0.9f;
};

struct SoftBody {
    std::vector<SoftNode> nodes;
    std::vector<SoftSpring> springs;
    float damping = 0.98f;
    float radius = 0;
    float shape_strength = 0.12f;
};

// Largest ring and segment counts a ball is built with (larger ones are
// lowered to these), which keeps a ball under about a million nodes.
inline constexpr std::uint32_t kMaxSoftRings = 1024;
inline constexpr std::uint32_t kMaxSoftSegments = 1024;

SoftBody soft_ball(Vec3 centre, float radius, std::uint32_t rings, std::uint32_t segments);
void soft_step(SoftBody& body, float dt, Vec3 gravity, std::uint32_t substeps);
void soft_bounce(SoftBody& body, float floor, float restitution);
void soft_contain(SoftBody& body, Vec3 min, Vec3 max, float bounce);
void soft_spin(SoftBody& body, Vec3 axis, float speed);
// Adds strength along the unit direction to every free node's per-step
// velocity; a direction of (almost) zero length does nothing.
void soft_kick(SoftBody& body, Vec3 direction, float strength);
Vec3 soft_angular_velocity(const SoftBody& body);
float soft_angular_speed(const SoftBody& body);
float soft_deform(const SoftBody& body);
std::vector<float> soft_node_distances(const SoftBody& body, Vec3 point);
// The mean position of the nodes whose three coordinates are finite;
// (0, 0, 0) when none is.
Vec3 soft_centroid(const SoftBody& body);

}  // namespace tovu::physics
