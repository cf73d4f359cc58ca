// Point forces and n-body gravity. Callers integrate the results; nothing
// here keeps state. The four-component forms measure lengths over all four
// components, so callers keep w at 0.
#pragma once

#include <vector>

#include "physics/vec.h"

namespace tovu::physics {

// a_i = g sum_{j != i} m_j (p_j - p_i) / (|p_j - p_i|^2 + softening^2)^(3/2)
// for the first min(positions, masses) bodies, the bodies in parallel on the
// shared worker pool; each body's sum runs in index order, so the result
// does not depend on the number of workers. Empty input makes no pool call.
std::vector<Vec3> nbody_accelerations(const std::vector<Vec3>& positions, const std::vector<float>& masses, float g,
                                      float softening);

Vec4 gravity_force(Vec4 p, Vec4 q, float g, float m1, float m2);
Vec4 coulomb_force(Vec4 p, Vec4 q, float k, float q1, float q2);
Vec3 coulomb_force3(Vec3 p, Vec3 q, float k, float q1, float q2);
Vec4 spring_force(Vec4 p, Vec4 q, float stiffness, float rest_length);
Vec4 drag_force(Vec4 v, float k);
Vec4 bounce_velocity(Vec4 v, Vec4 n, float s);
Vec4 acceleration_from_force(Vec4 f, float m);

}  // namespace tovu::physics
