#include "physics/foliage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tovu::physics {

namespace {

Vec3 normalise_or(Vec3 v, Vec3 fallback) {
    const float inv = 1.0f / length(v);
    return std::isfinite(inv) && inv > 0 ? v * inv : fallback;
}

// The deepest level count whose full tree stays within kMaxTreeSegments.
std::uint32_t foliage_depth_limit(const TreeParams& p) {
    std::uint64_t total = 0, level = 1;
    std::uint32_t depth = 0;
    while (depth < p.max_depth) {
        if (total + level > kMaxTreeSegments) break;
        total += level;
        ++depth;
        if (p.branch_count == 0) return p.max_depth;
        level = std::min<std::uint64_t>(level * p.branch_count, kMaxTreeSegments + 1);
    }
    return depth;
}

void tree_grow_into(const TreeParams& p, Vec3 start, Vec3 d, float radius, std::uint32_t depth, float sway,
                    FoliageRng& rng, std::vector<BranchSegment>& out) {
    if (depth >= p.max_depth) return;
    const float len = static_cast<float>(std::pow(0.6, static_cast<double>(depth))) * p.trunk_length;
    const Vec3 end = start + d * len;
    out.push_back({start, end, radius, depth, sway});
    if (depth + 1 >= p.max_depth || p.branch_count == 0) return;
    const Vec3 u = normalise_or(std::fabs(d.x) < 0.9f ? cross(d, {1, 0, 0}) : cross(d, {0, 0, 1}), {1, 0, 0});
    const Vec3 w = normalise_or(cross(u, d), {0, 0, 1});
    const float two_pi = 2.0f * std::numbers::pi_v<float>;
    for (std::uint32_t i = 0; i < p.branch_count; ++i) {
        const float r1 = rng.next();
        const float phi = two_pi * static_cast<float>(i) / static_cast<float>(p.branch_count) + (r1 * 0.6f - 0.3f);
        const float r2 = rng.next();
        const float theta = p.spread + (r2 * 0.4f * p.spread - 0.2f * p.spread);
        const Vec3 c = normalise_or(d * std::cos(theta) + (u * std::cos(phi) + w * std::sin(phi)) * std::sin(theta),
                                    {0, 1, 0});
        tree_grow_into(p, end, c, radius * p.radius_ratio, depth + 1, sway + (1 - sway) * 0.5f, rng, out);
    }
}

}  // namespace

float FoliageRng::next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<float>(static_cast<std::uint32_t>(state)) * 0x1p-32f;
}

std::vector<BranchSegment> tree_grow(const TreeParams& params, Vec3 start, Vec3 direction, float radius,
                                     std::uint32_t depth, float sway, FoliageRng& rng) {
    TreeParams p = params;
    p.max_depth = foliage_depth_limit(params);
    std::vector<BranchSegment> out;
    tree_grow_into(p, start, direction, radius, depth, sway, rng, out);
    return out;
}

FoliageMesh tree_mesh_build(const TreeParams& params) {
    TreeParams p = params;
    p.max_depth = foliage_depth_limit(params);
    FoliageRng rng(p.seed);
    const std::vector<BranchSegment> segments = tree_grow(p, {0, 0, 0}, {0, 1, 0}, p.trunk_radius, 0, 0, rng);
    FoliageMesh m;
    const float two_pi = 2.0f * std::numbers::pi_v<float>;
    for (const BranchSegment& seg : segments) {
        const auto base = static_cast<std::uint32_t>(m.branch_positions.size());
        const Vec3 a = normalise_or(seg.end - seg.start, {0, 1, 0});
        const Vec3 side = std::fabs(a.x) < 0.9f ? cross(a, {1, 0, 0}) : cross(a, {0, 0, 1});
        const Vec3 u = normalise_or(side, {1, 0, 0});
        const Vec3 v = normalise_or(cross(u, a), {0, 0, 1});
        for (int ring = 0; ring < 2; ++ring)
            for (int k = 0; k < 6; ++k) {
                const float alpha = static_cast<float>(k) / 6.0f * two_pi;
                const Vec3 r = u * std::cos(alpha) + v * std::sin(alpha);
                m.branch_positions.push_back((ring == 0 ? seg.start : seg.end) + r * seg.radius);
                m.branch_normals.push_back(r);
                m.branch_weights.push_back(ring == 0 ? 0.3f * seg.sway : seg.sway);
            }
        for (std::uint32_t k = 0; k < 6; ++k) {
            const std::uint32_t k1 = (k + 1) % 6;
            for (std::uint32_t i : {base + k, base + 6 + k, base + k1, base + k1, base + 6 + k, base + 6 + k1})
                m.branch_indices.push_back(i);
        }
        if (seg.depth + 1 >= p.max_depth) {
            const float inv = 1.0f / length(side);
            const Vec3 s = std::isfinite(inv) && inv > 0 ? side * inv * p.leaf_size : Vec3{p.leaf_size, 0, 0};
            const Vec3 h = s / 2.0f, g = a * (p.leaf_size / 2.0f);
            const auto b = static_cast<std::uint32_t>(m.leaf_positions.size());
            for (const Vec3& q : {seg.end - h, seg.end + h, seg.end + h + g, seg.end - h + g}) {
                m.leaf_positions.push_back(q);
                m.leaf_normals.push_back(a);
            }
            for (std::uint32_t i : {b, b + 1, b + 2, b, b + 2, b + 3}) m.leaf_indices.push_back(i);
        }
    }
    return m;
}

void foliage_sway(const TreeParams& params, FoliageMesh& mesh, float wind_x, float wind_z, float strength,
                  float time) {
    const std::size_t n = std::min(mesh.branch_positions.size(), mesh.branch_weights.size());
    for (std::size_t i = 0; i < n; ++i) {
        Vec3& p = mesh.branch_positions[i];
        const float k = (std::sin(p.y * 0.5f + 2.1f * time) * 0.6f + std::sin(p.y * 0.9f + 3.7f * time) * 0.4f) *
                        strength * (mesh.branch_weights[i] * params.flex);
        p.x += k * wind_x;
        p.z += k * wind_z;
    }
    for (Vec3& p : mesh.leaf_positions) {
        const float k = std::sin(p.y * 0.6f + 2.5f * time) * strength * params.flex;
        p.x += k * wind_x;
        p.z += k * wind_z;
    }
}

std::vector<FoliageInstance> foliage_scatter(Vec3 centre, float radius, std::uint32_t count, std::uint64_t seed) {
    count = std::min(count, kMaxScatter);
    FoliageRng rng(seed);
    std::vector<FoliageInstance> out;
    out.reserve(count);
    const float two_pi = 2.0f * std::numbers::pi_v<float>;
    for (std::uint32_t i = 0; i < count; ++i) {
        const float r1 = rng.next(), r2 = rng.next(), r3 = rng.next(), r4 = rng.next(), r5 = rng.next();
        const float angle = r1 * two_pi, dist = r2 * radius;
        out.push_back({{centre.x + dist * std::cos(angle), centre.y, centre.z + dist * std::sin(angle)},
                       0.15f + 0.35f * r3, 0.3f * r4, two_pi * r5});
    }
    return out;
}

}  // namespace tovu::physics
