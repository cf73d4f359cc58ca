#include "physics/forces.h"

#include <algorithm>
#include <cmath>

#include "gfx/worker_pool.h"

namespace tovu::physics {

namespace {

// The same sums as the rendering backend's n-body pass: p holds x, y, z of
// each body.
void nbody_pass(const std::vector<float>& p, const std::vector<float>& m, std::size_t n, float g, float soft,
                std::vector<float>& out) {
    if (n == 0) return;
    const float soft2 = soft * soft;
    constexpr std::size_t kBlock = 64;
    const std::size_t blocks = (n + kBlock - 1) / kBlock;
    gfx::shared_pool().run(blocks, [&](std::size_t blk) {
        const std::size_t end = std::min(n, (blk + 1) * kBlock);
        for (std::size_t i = blk * kBlock; i < end; ++i) {
            float ax = 0, ay = 0, az = 0;
            for (std::size_t j = 0; j < n; ++j) {
                if (j == i) continue;
                const float dx = p[3 * j] - p[3 * i], dy = p[3 * j + 1] - p[3 * i + 1], dz = p[3 * j + 2] - p[3 * i + 2];
                const float r2 = dx * dx + dy * dy + dz * dz + soft2;
                const float k = g * m[j] / (r2 * std::sqrt(r2));
                ax += k * dx;
                ay += k * dy;
                az += k * dz;
            }
            out[3 * i] = ax;
            out[3 * i + 1] = ay;
            out[3 * i + 2] = az;
        }
    });
}

}  // namespace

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
    nbody_pass(flat, masses, n, g, softening, out);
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
