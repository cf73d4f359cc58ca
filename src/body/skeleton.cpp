/*
 * Builds a stick figure of joints with tapered capsules around it, and turns those capsules into a
 * signed distance, for one point or for a whole grid. Joint positions are computed first and the
 * limb capsules read them back by index, so the order in which joints are added is part of the
 * contract. Fitting to a box builds a figure at the origin and then shifts it. The remaining
 * functions answer questions about joint lists and point clouds and keep no state, apart from one
 * cached unit figure.
 */
#include "body/skeleton.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovu::body {

namespace {

// Drops a NaN operand in favour of the other one; the result is NaN only when both are.
float nan_min(float a, float b) { return std::isnan(a) ? b : (std::isnan(b) ? a : std::min(a, b)); }

float capsule_distance(const BodyCapsule& c, const Vec3& p) {
    Vec3 m{(c.a[0] + c.b[0]) / 2, (c.a[1] + c.b[1]) / 2, (c.a[2] + c.b[2]) / 2};
    const float s[3] = {c.sx, c.sy, c.sz};
    Vec3 q;
    for (int i = 0; i < 3; ++i) q[i] = m[i] + (p[i] - m[i]) / s[i];
    Vec3 d{c.b[0] - c.a[0], c.b[1] - c.a[1], c.b[2] - c.a[2]};
    float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    float t = 0;
    // Endpoints that coincide would divide by zero; t stays 0 and the shape is a sphere of radius
    // ra.
    if (dd > 1e-12f) {
        t = ((q[0] - c.a[0]) * d[0] + (q[1] - c.a[1]) * d[1] + (q[2] - c.a[2]) * d[2]) / dd;
        t = std::clamp(t, 0.0f, 1.0f);
    }
    float r = c.ra + (c.rb - c.ra) * t;
    float ex = q[0] - c.a[0] - t * d[0], ey = q[1] - c.a[1] - t * d[1], ez = q[2] - c.a[2] - t * d[2];
    float len = std::sqrt(ex * ex + ey * ey + ez * ez);
    // Distances in the unstretched space are too long along a squeezed axis, so the result is
    // multiplied by the smallest scale. The zero level, and with it the surface, does not move.
    float smin = nan_min(nan_min(c.sx, c.sy), c.sz);
    return smin * (len - r);
}

}  // namespace

// Every length is a fraction of H, with the floor at y = 0 and the body centred on x = z = 0. B
// widens the trunk and limb capsules, S sizes the head alone, and A stretches the arms outward
// from fixed shoulders.
BodySkeleton body_humanoid_figure(float H, float B, float A, float S) {
    BodySkeleton sk;
    auto joint = [&](std::optional<std::size_t> parent, std::string name, float x, float y, float z) {
        sk.joints.push_back({parent, std::move(name), Vec3{x, y, z}});
        return sk.joints.size() - 1;
    };
    // The trunk takes indices 0 to 4, and the literal parents here and in the side loop (0 for the
    // hips, 2 for the chest) rely on that.
    joint(std::nullopt, "hips", 0, 0.53f * H, 0);
    joint(0, "spine", 0, 0.62f * H, 0);
    joint(1, "chest", 0, 0.72f * H, 0);
    joint(2, "neck", 0, 0.82f * H, 0);
    joint(3, "head", 0, 0.90f * H, 0);
    // Each side adds eight joints, so the left side starts at index 5 and the right at 13.
    // Inserting or reordering a joint means changing the bases used for the limb capsules below.
    for (int side = 0; side < 2; ++side) {
        float s = side == 0 ? 1.0f : -1.0f;
        std::string p = side == 0 ? "l" : "r";
        std::size_t sh = joint(2, p + "_shoulder", 0.115f * s * H, 0.8f * H, 0);
        std::size_t el = joint(sh, p + "_elbow", (0.165f * A + 0.115f) * s * H, 0.8f * H, 0);
        std::size_t wr = joint(el, p + "_wrist", (0.31f * A + 0.115f) * s * H, 0.8f * H, 0);
        joint(wr, p + "_hand", (0.395f * A + 0.115f) * s * H, 0.8f * H, 0);
        std::size_t hip = joint(0, p + "_hip", 0.055f * s * H, 0.52f * H, 0);
        std::size_t kn = joint(hip, p + "_knee", 0.058f * s * H, 0.285f * H, 0.004f * H);
        std::size_t an = joint(kn, p + "_ankle", 0.06f * s * H, 0.045f * H, 0);
        joint(an, p + "_toe", 0.062f * s * H, 0.02f * H, 0.11f * H);
    }
    float BH = B * H;
    auto cap = [&](Vec3 a, Vec3 b, float ra, float rb, float sx, float sy, float sz) {
        sk.prims.push_back({a, b, ra, rb, sx, sy, sz});
    };
    cap({0, 0.54f * H, 0}, {0, 0.76f * H, 0}, 0.082f * BH, 0.088f * BH, 1, 1, 0.72f);
    cap({0, 0.76f * H, 0}, {0, 0.80f * H, 0}, 0.085f * BH, 0.05f * BH, 1, 1, 0.72f);
    cap({0, 0.80f * H, 0}, {0, 0.855f * H, 0}, 0.033f * BH, 0.031f * BH, 1, 1, 1);
    cap({0, 0.905f * H, 0}, {0, 0.925f * H, 0}, 0.062f * S * H, 0.062f * S * H, 1, 1.1f, 1);
    cap({-0.055f * H, 0.52f * H, 0}, {0.055f * H, 0.52f * H, 0}, 0.075f * BH, 0.075f * BH, 1, 1, 0.8f);
    cap({-0.115f * H, 0.795f * H, 0}, {0.115f * H, 0.795f * H, 0}, 0.04f * BH, 0.04f * BH, 1, 1, 1);
    // P(0) to P(3) run from shoulder to hand and P(4) to P(7) from hip to toe, for the side that
    // starts at base.
    for (std::size_t base : {std::size_t{5}, std::size_t{13}}) {
        auto P = [&](std::size_t k) { return sk.joints[base + k].position; };
        cap(P(0), P(1), 0.038f * BH, 0.03f * BH, 1, 1, 1);
        cap(P(1), P(2), 0.03f * BH, 0.022f * BH, 1, 1, 1);
        cap(P(2), P(3), 0.022f * BH, 0.012f * BH, 1, 0.5f, 1);
        cap(P(4), P(5), 0.062f * BH, 0.042f * BH, 1, 1, 1);
        cap(P(5), P(6), 0.042f * BH, 0.028f * BH, 1, 1, 1);
        cap(P(6), P(7), 0.03f * BH, 0.022f * BH, 1, 1, 1);
    }
    sk.height = H;
    sk.blend = 0.03f * H;
    return sk;
}

// The hands of a figure with A = 1 are 2 * (0.395 + 0.115) = 1.02 heights apart, hence the
// division by 1.02. A box 1.8 high and 1.836 wide gives A = 1; the clamp keeps odd boxes between
// 0.6 and 1.4.
BodySkeleton body_humanoid_fit(const Vec3& m, const Vec3& M) {
    float H = std::max(M[1] - m[1], 0.1f);
    float A = std::min(1.4f, std::max(0.6f, (M[0] - m[0]) / H / 1.02f));
    BodySkeleton sk = body_humanoid_figure(H, 1.0f, A, 1.0f);
    skeleton_translate(sk, {(m[0] + M[0]) / 2, m[1], (m[2] + M[2]) / 2});
    return sk;
}

// Capsules hold their own copies of the end positions, so prims and joints have to move together.
void skeleton_translate(BodySkeleton& s, const Vec3& o) {
    for (BodyCapsule& c : s.prims)
        for (int i = 0; i < 3; ++i) {
            c.a[i] += o[i];
            c.b[i] += o[i];
        }
    for (BodyJoint& j : s.joints)
        for (int i = 0; i < 3; ++i) j.position[i] += o[i];
}

std::optional<std::size_t> skeleton_find_joint(const BodySkeleton& s, std::string_view name) {
    for (std::size_t i = 0; i < s.joints.size(); ++i)
        if (s.joints[i].name == name) return i;
    return std::nullopt;
}

// Parent links do not depend on the proportions, so one unit figure, built on the first call,
// answers for all sizes.
long long body_joint_parent(long long i) {
    static const BodySkeleton unit = body_humanoid_figure(1, 1, 1, 1);
    if (i < 0 || static_cast<std::size_t>(i) >= unit.joints.size()) return -1;
    const auto& p = unit.joints[static_cast<std::size_t>(i)].parent;
    return p ? static_cast<long long>(*p) : -1;
}

// Capsules are folded in one at a time with a polynomial smooth minimum. Where two distances
// differ by k or more the smaller wins unchanged; where they are equal the result drops by k / 4,
// so 0.1 and 0.1 with k = 0.06 give 0.085. Without capsules the result is infinity.
float skeleton_distance(const BodySkeleton& s, const Vec3& p) {
    float D = std::numeric_limits<float>::infinity();
    float k = std::max(s.blend, 1e-6f);
    for (const BodyCapsule& c : s.prims) {
        float e = capsule_distance(c, p);
        // The first capsule is taken as it is: blending with an infinite D would compute infinity
        // * 0, which is NaN.
        if (std::isinf(D)) {
            D = e;
            continue;
        }
        float h = std::clamp(0.5f + 0.5f * (e - D) / k, 0.0f, 1.0f);
        D = D * h + e * (1 - h) - k * h * (1 - h);
    }
    return D;
}

std::vector<float> skeleton_distance_grid(const BodySkeleton& s, const GridGeometry& g) {
    std::vector<float> out(g.points(), 0.0f);
    std::size_t slab = g.nx * g.ny;
    if (slab == 0) return out;
    // Each z writes only its own slab of out, so the slabs can be filled in parallel without
    // locking.
    parallel_for(g.nz, [&](std::size_t z) {
        float* row = out.data() + z * slab;
        for (std::uint64_t y = 0; y < g.ny; ++y)
            for (std::uint64_t x = 0; x < g.nx; ++x) {
                Vec3 p{static_cast<float>(x) * g.cell + g.origin[0], static_cast<float>(y) * g.cell + g.origin[1],
                       static_cast<float>(z) * g.cell + g.origin[2]};
                row[x + g.nx * y] = skeleton_distance(s, p);
            }
    });
    return out;
}

// Starting from inverted infinite bounds makes an empty list, or an axis with nothing but NaN,
// fail the final lo <= hi test. A trailing group of fewer than three floats is ignored.
bool points_bounds(const std::vector<float>& xyz, Vec3& lo, Vec3& hi) {
    const float inf = std::numeric_limits<float>::infinity();
    lo = {inf, inf, inf};
    hi = {-inf, -inf, -inf};
    for (std::size_t i = 0; i + 2 < xyz.size(); i += 3)
        for (int a = 0; a < 3; ++a) {
            float v = xyz[i + a];
            if (std::isnan(v)) continue;
            lo[a] = std::min(lo[a], v);
            hi[a] = std::max(hi[a], v);
        }
    return lo[0] <= hi[0] && lo[1] <= hi[1] && lo[2] <= hi[2];
}

std::vector<BoneSegment> bone_segments(const std::vector<BodyJoint>& joints) {
    std::vector<BoneSegment> out;
    for (const BodyJoint& j : joints)
        if (j.parent && *j.parent < joints.size()) out.push_back({*j.parent, joints[*j.parent].position, j.position});
    return out;
}

// For the humanoid, r = 2 and base = 100 give 103, 105 and 113: the neck and both shoulders.
std::vector<std::uint64_t> child_joint_indices(const std::vector<BodyJoint>& joints, std::size_t r, std::uint64_t base) {
    std::vector<std::uint64_t> out;
    for (std::size_t i = 0; i < joints.size(); ++i)
        if (joints[i].parent && *joints[i].parent == r) out.push_back(base + i);
    return out;
}

Vec3 joint_offset(const BodyJoint& a, const BodyJoint& b) {
    return {a.position[0] - b.position[0], a.position[1] - b.position[1], a.position[2] - b.position[2]};
}

}  // namespace tovu::body
