#include "physics/forces.h"

#include <algorithm>
#include <cmath>

#include "gfx/cpu_backend.h"

namespace tovu::physics {

std::vector<Vec3> nbody_accelerations(const std::vector<Vec3>& positions, const std::vector<float>& masses, float g,
                                      float softening) {
    const std::size_t n = std::min(positions.size(), masses.size());
    if (n == 0) return {};
    std::vector<float> flat(3 * n), out(3 * n, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        flat[3 * i] = positions[i].x;
        flat[3 * i + 1] = positions[i].y;
        flat[3 * i + 2] = positions[i].z;
    }
    // The rendering backend owns the n-body pass, so a program gets the same
    // sums whichever built-in asks.
    gfx::gpu_backend().gravity_accelerations(flat, std::span<const float>(masses.data(), n), g, softening, out);
    std::vector<Vec3> acc(n);
    for (std::size_t i = 0; i < n; ++i) acc[i] = {out[3 * i], out[3 * i + 1], out[3 * i + 2]};
    return acc;
}

Vec4 gravity_force(Vec4 p, Vec4 q, float g, float m1, float m2) {
    const float r = vec_length(q - p);
    if (r < 0.01f) return {};
    return (q - p) / r * (g * m1 * m2 / (r * r));
}

Vec4 coulomb_force(Vec4 p, Vec4 q, float k, float q1, float q2) {
    const float r = vec_length(q - p);
    if (r < 0.01f) return Vec4{} * -1.0f;
    return (q - p) / r * -(k * q1 * q2 / (r * r));
}

Vec3 coulomb_force3(Vec3 p, Vec3 q, float k, float q1, float q2) {
    const float r = length(q - p);
    if (r < 0.01f) return Vec3{} * -1.0f;
    return (q - p) / r * -(k * q1 * q2 / (r * r));
}

Vec4 spring_force(Vec4 p, Vec4 q, float stiffness, float rest_length) {
    const float r = vec_length(p - q);
    if (r < 0.001f) return {};
    return (p - q) / r * (-stiffness * (r - rest_length));
}

Vec4 drag_force(Vec4 v, float k) { return v * -k; }

Vec4 bounce_velocity(Vec4 v, Vec4 n, float s) { return (v - n * (2.0f * vec_dot(v, n))) * s; }

Vec4 acceleration_from_force(Vec4 f, float m) {
    if (m < 0.001f) return {};
    return f / m;
}

}  // namespace tovu::physics
