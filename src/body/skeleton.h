// The parametric humanoid: 21 named joints in a T-pose and 18 tapered
// capsules whose smooth union is the body at rest.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "body/grid.h"

namespace tovu::body {

using Vec3 = std::array<float, 3>;

struct BodyCapsule {
    Vec3 a{}, b{};
    float ra = 0, rb = 0;
    float sx = 1, sy = 1, sz = 1;
};

struct BodyJoint {
    std::optional<std::size_t> parent;
    std::string name;
    Vec3 position{};
};

struct BodySkeleton {
    std::vector<BodyCapsule> prims;
    std::vector<BodyJoint> joints;
    float height = 0;
    float blend = 0;
};

BodySkeleton body_humanoid_figure(float height, float build, float arm_span, float head_scale);
// Fitted to a bounding box: its height, arm span from its width, centred.
BodySkeleton body_humanoid_fit(const Vec3& lo, const Vec3& hi);
void skeleton_translate(BodySkeleton& s, const Vec3& offset);
std::optional<std::size_t> skeleton_find_joint(const BodySkeleton& s, std::string_view name);
// The parent of joint i of every figure; -1 for the root or an index out of range.
long long body_joint_parent(long long i);

// One segment per joint with a parent, in joint order.
struct BoneSegment {
    std::uint64_t parent = 0;
    Vec3 a{}, b{};  // parent position, joint position
};
std::vector<BoneSegment> bone_segments(const std::vector<BodyJoint>& joints);
// base + i for every joint i whose parent is r, ascending.
std::vector<std::uint64_t> child_joint_indices(const std::vector<BodyJoint>& joints, std::size_t r, std::uint64_t base);
// a's position minus b's.
Vec3 joint_offset(const BodyJoint& a, const BodyJoint& b);

// Signed distance of the smooth union of the capsules, negative inside.
float skeleton_distance(const BodySkeleton& s, const Vec3& p);
std::vector<float> skeleton_distance_grid(const BodySkeleton& s, const GridGeometry& g);

// Smallest and largest coordinates of a flat xyz list, NaN skipped; false
// when no point has a number on some axis.
bool points_bounds(const std::vector<float>& xyz, Vec3& lo, Vec3& hi);

}  // namespace tovu::body
