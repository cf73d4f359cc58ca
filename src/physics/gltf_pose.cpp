// Posing a model by its rig bones, sampling animation channels, and the
// fixed one-quad model.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "physics/gltf_model.h"

namespace tovu::physics {

// The pose holds three angles a bone, x, y, z, in bone order; missing ones count as 0. Bones must
// be listed parent first, since a parent that comes later still has the identity in global.
std::vector<Mat4> pose_skin_matrices(const GltfModel& model, const std::vector<float>& pose) {
    const std::size_t n = model.bones.size();
    std::vector<Mat4> global(n, kMat4Identity), skin(n, kMat4Identity);
    const auto angle = [&](std::size_t i) { return i < pose.size() ? pose[i] : 0.0f; };
    for (std::size_t k = 0; k < n; ++k) {
        const RigBone& bone = model.bones[k];
        const Quat r = quat_from_euler_xyz(angle(3 * k), angle(3 * k + 1), angle(3 * k + 2));
        // A parent outside the list counts as no parent.
        const bool has_parent = bone.parent >= 0 && static_cast<std::uint64_t>(bone.parent) < n;
        const Vec3 offset = has_parent ? bone.head - model.bones[static_cast<std::size_t>(bone.parent)].head : bone.head;
        const Mat4& parent = has_parent ? global[static_cast<std::size_t>(bone.parent)] : kMat4Identity;
        // The offset is applied in the parent's posed frame, so a child moves along when its
        // parent turns; the bone's own rotation then acts about its head.
        global[k] = mat4_mul(mat4_mul(parent, mat4_translation(offset)), mat4_from_quat(r));
        // Taking the head to the origin first undoes the rest placement. With zero angles the two
        // cancel: a head at height 1.5 is moved down 1.5 here and up 1.5 by global, so vertices
        // stay put.
        skin[k] = mat4_mul(global[k], mat4_translation(-bone.head));
    }
    return skin;
}

std::vector<std::vector<Vec3>> gltf_rest_positions(const GltfModel& model) {
    std::vector<std::vector<Vec3>> out;
    out.reserve(model.meshes.size());
    for (const GltfMesh& mesh : model.meshes) {
        std::vector<Vec3> ps;
        ps.reserve(mesh.vertices.size());
        for (const SkinVertex& v : mesh.vertices) ps.push_back(v.position);
        out.push_back(std::move(ps));
    }
    return out;
}

std::vector<std::vector<Vec3>> gltf_pose_apply(const GltfModel& model, const std::vector<float>& pose) {
    // With no matrices every joint would be skipped and all vertices would land on the origin, so
    // the rest positions are returned instead.
    if (model.bones.empty()) return gltf_rest_positions(model);
    std::vector<std::vector<Vec3>> out;
    out.reserve(model.meshes.size());
    const std::vector<Mat4> m = pose_skin_matrices(model, pose);
    for (const GltfMesh& mesh : model.meshes) {
        std::vector<Vec3> ps;
        ps.reserve(mesh.vertices.size());
        for (const SkinVertex& v : mesh.vertices) {
            Vec3 p;
            for (int s = 0; s < 4; ++s) {
                // A joint outside the bone list contributes nothing.
                if (v.weights[s] == 0 || v.joints[s] >= m.size()) continue;
                // The weights are used as stored and need to sum to 1: 0.75 and 0.25 on x values
                // of 4 and 8 give 5.
                p = p + mat4_transform_point(m[v.joints[s]], v.position) * v.weights[s];
            }
            ps.push_back(p);
        }
        out.push_back(std::move(ps));
    }
    return out;
}

// Time loops at the last key: with that key at 2, t = 2.5 samples 0.5 and t = -0.5 samples 1.5.
// Key times must ascend for the search to work. A channel without keys gives zeros.
std::array<float, 4> channel_sample(const GltfChannel& c, float t) {
    const std::size_t n = std::min(c.times.size(), c.values.size());
    if (n == 0) return {0, 0, 0, 0};
    const float last = c.times[n - 1];
    float tw = std::fmod(t, last);
    if (tw < 0) tw = std::fabs(last) + tw;
    if (std::isnan(tw)) tw = 0;  // a zero-length or non-finite key list
    std::size_t i = 0;
    if (!(c.times[0] > tw)) {
        std::size_t lo = 0, hi = n;  // last i with times[i] <= tw
        // times[lo] <= tw holds throughout, and hi is n or a key later than tw. For keys 0, 1, 2,
        // 4 and tw = 2.5 the search ends at 2, and the blend factor below is 0.25.
        while (hi - lo > 1) {
            const std::size_t mid = (lo + hi) / 2;
            if (c.times[mid] <= tw)
                lo = mid;
            else
                hi = mid;
        }
        i = lo;
    }
    if (i + 1 < n && c.interpolation != 1) {
        // Before the first key the fraction is negative, and the clamp holds the first value.
        const float f = std::clamp((tw - c.times[i]) / (c.times[i + 1] - c.times[i]), 0.0f, 1.0f);
        std::array<float, 4> out{};
        for (int k = 0; k < 4; ++k) out[k] = (1 - f) * c.values[i][k] + f * c.values[i + 1][k];
        return out;
    }
    return c.values[std::min(i, n - 1)];
}

Mat4 node_animated_local(const GltfModel& model, std::uint64_t node, std::uint64_t animation, float t) {
    const Mat4 base = node < model.nodes.size() ? model.nodes[node].matrix : kMat4Identity;
    Vec3 translation{base[12], base[13], base[14]};
    Quat rotation = quat_from_mat4(base);
    Vec3 scale{1, 1, 1};
    if (animation < model.animations.size())
        for (const GltfChannel& c : model.animations[animation].channels) {
            // A channel replaces its part of the transform instead of adding to it, so the last
            // channel for a part wins. Morph weights change nothing here.
            if (c.node != node) continue;
            const std::array<float, 4> s = channel_sample(c, t);
            if (c.path == 0) {
                translation = {s[0], s[1], s[2]};
            } else if (c.path == 1) {
                // Blending two unit quaternions component by component can shorten the result, so
                // it is scaled back to length 1.
                const float len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2] + s[3] * s[3]);
                rotation = {s[0] / len, s[1] / len, s[2] / len, s[3] / len};
            } else if (c.path == 2) {
                scale = {s[0], s[1], s[2]};
            }
        }
    return mat4_compose(translation, rotation, scale);
}

std::vector<Mat4> skin_joint_matrices(const GltfModel& model, std::uint64_t skin, const std::vector<Mat4>& world) {
    std::vector<Mat4> out;
    if (skin >= model.skins.size()) return out;
    // The inverse bind matrix acts first and takes a vertex into the joint's space; the world
    // matrix then places it. Results keep the skin's joint order.
    for (const GltfJoint& j : model.skins[skin].joints)
        out.push_back(mat4_mul(j.node < world.size() ? world[j.node] : kMat4Identity, j.inverse_bind));
    return out;
}

GltfModel quad_test_model() {
    GltfModel m;
    GltfMesh mesh;
    mesh.name = "Cube";
    const Vec3 ps[4] = {{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}};
    const std::array<float, 2> uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        SkinVertex v;
        v.position = ps[i];
        v.normal = {0, 0, 1};
        v.uv = uvs[i];
        mesh.vertices.push_back(v);
    }
    // Two triangles share the diagonal from corner 0 to corner 2, counter-clockwise seen from +z,
    // in line with the normals.
    mesh.indices = {0, 1, 2, 0, 2, 3};
    m.meshes.push_back(std::move(mesh));
    GltfNode node;
    node.mesh = 0;
    node.name = "Cube";
    m.nodes.push_back(std::move(node));
    m.roots = {0};
    return m;
}

std::uint64_t gltf_triangle_count(const GltfModel& model) {
    std::uint64_t n = 0;
    for (const GltfMesh& mesh : model.meshes) n += mesh.indices.size();
    return n / 3;
}

std::uint32_t gltf_mesh_colour(const std::string& name) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The first match wins, so the order of the tests is their priority: a name with both "hair"
    // and "top" gets the hair colour.
    if (lower.find("hair") != std::string::npos) return 0x7A4A28;
    if (lower.find("cloth") != std::string::npos || lower.find("top") != std::string::npos) return 0x4A86E0;
    if (lower.find("wing") != std::string::npos) return 0xE6ECF5;
    if (lower.find("star") != std::string::npos) return 0xFFD24D;
    return 0xF2D6B8;
}

}  // namespace tovu::physics
