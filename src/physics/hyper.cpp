/*
 * Moves, measures and tiles points of the Poincare ball without keeping state. Most of it rests on
 * zadedi_add, Möbius addition, which carries b by the shift that takes the origin to a, so the
 * order of its arguments matters. hyper_exp follows a velocity from a point, and hyper_log finds
 * the velocity that leads from one point to another. Where 1 - |x|^2 is a divisor it has a floor,
 * because it goes to 0 at the rim.
 */
#include "physics/hyper.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tovu::physics {

namespace {

float hyper_neighbour_radius() { return static_cast<float>(std::tanh(std::acosh(1.1441228))); }

std::array<FloorPos, 5> hyper_ring(float r) {
    std::array<FloorPos, 5> out{};
    for (int k = 0; k < 5; ++k) {
        // Five directions 72 degrees apart, the first along negative z.
        const double theta = (-90.0 + 72.0 * k) * std::numbers::pi / 180.0;
        out[static_cast<std::size_t>(k)] = {r * static_cast<float>(std::cos(theta)),
                                            r * static_cast<float>(std::sin(theta))};
    }
    return out;
}

}  // namespace

Vec3 zadedi_add(Vec3 a, Vec3 b) {
    const float ab = dot(a, b), a2 = dot(a, a), b2 = dot(b, b);
    const float d = 1 + 2 * ab + a2 * b2;
    if (std::fabs(d) < 1e-6f) return a;
    // Two shifts of 0.5 along one axis give 1.25 / 1.5625 = 0.8, not 1.
    return (a * (1 + 2 * ab + b2) + b * (1 - a2)) / d;
}

float hyper_distance(Vec3 u, Vec3 v) {
    const Vec3 d = u - v;
    const float den = std::max((1 - dot(u, u)) * (1 - dot(v, v)), 1e-6f);
    // Rounding must not push the argument below 1, where acosh is undefined. From the origin to
    // length 0.5 it is 1 + 0.5 / 0.75, a distance of about 1.1.
    return std::acosh(std::max(1 + 2 * dot(d, d) / den, 1.0f));
}

float hyper_distance_scaled(float s, Vec3 u, Vec3 v) { return hyper_distance(u / s, v / s); }

Vec3 hyper_exp(Vec3 x, Vec3 v) {
    const float n = length(v);
    if (n < 1e-6f) return x;
    const float lambda = 2 / std::max(1 - dot(x, x), 1e-6f);
    // tanh limits the step to length 1: from the origin, a velocity of length 1 lands at about
    // 0.76.
    return zadedi_add(x, v / n * std::tanh(lambda * n / 2));
}

Vec3 hyper_log(Vec3 x, Vec3 y) {
    const Vec3 m = zadedi_add(-x, y);
    const float t = length(m);
    if (t < 1e-6f) return {};
    const float artanh = 0.5f * std::log(1 + 2 * t / (1 - t));
    return m * (std::max(1 - dot(x, x), 1e-6f) * artanh / t);
}

Vec3 hyper_transport(Vec3 a, Vec3 b, Vec3 v) {
    const Vec3 m = zadedi_add(-a, b);
    const float m2 = dot(m, m);
    if (std::sqrt(m2) < 1e-6f) return v;
    const float k = dot(m, v) / m2;
    return (v - m * k) + m * k;
}

std::array<FloorPos, 5> hyper_directions() { return hyper_ring(hyper_neighbour_radius()); }

std::vector<Vec3> hyper_translate_points(Vec3 q, const std::vector<FloorPos>& points) {
    std::vector<Vec3> out;
    out.reserve(points.size());
    for (const FloorPos& p : points) out.push_back(zadedi_add(q, {p[0], 0, p[1]}));
    return out;
}

std::array<Vec3, 5> hyper_neighbours(Vec3 q, const std::array<FloorPos, 5>& directions) {
    std::array<Vec3, 5> out{};
    for (std::size_t k = 0; k < 5; ++k) out[k] = zadedi_add(q, {directions[k][0], 0, directions[k][1]});
    return out;
}

std::vector<Vec3> hyper_tessellate(std::uint32_t iterations) {
    const std::array<FloorPos, 5> gen = hyper_ring(0.8f * hyper_neighbour_radius());
    std::vector<Vec3> set{{0, 0, 0}};
    // New points wait here because growing set while looping over it would invalidate p. The first
    // pass takes 1 point to 6.
    std::vector<Vec3> fresh;
    for (std::uint32_t it = 0; it < iterations && set.size() < kMaxTessellation; ++it) {
        fresh.clear();
        for (const Vec3& p : set)
            for (const FloorPos& g : gen) {
                if (set.size() + fresh.size() >= kMaxTessellation) break;
                const Vec3 c = zadedi_add(p, {g[0], 0, g[1]});
                if (length(c) < 0.99f) fresh.push_back(c);
            }
        set.insert(set.end(), fresh.begin(), fresh.end());
        std::size_t kept = 1;
        // Each point is compared only with the last one kept; the origin at index 0 stays.
        for (std::size_t i = 1; i < set.size(); ++i)
            if (!(length(set[i] - set[kept - 1]) < 0.01f)) set[kept++] = set[i];
        set.resize(kept);
    }
    return set;
}

}  // namespace tovu::physics
