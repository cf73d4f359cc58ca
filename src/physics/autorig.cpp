// The procedural biped rig: 20 bones fitted to the model's bounding box
// (standing along +y, facing +z, its left towards +x) and every vertex
// bound to its four nearest bones with inverse-square weights.
#include <algorithm>
#include <cmath>
#include <limits>

#include "physics/gltf_model.h"

namespace tovu::physics {

namespace {

struct BoneRow {
    const char* name;
    std::int64_t parent;
    float head_x, head_h, tail_x, tail_h;  // x as multiples of W from the centre, heights as fractions
    bool foot;
};

constexpr BoneRow kBipedBones[20] = {
    {"Bip01", -1, 0, 0.50f, 0, 0.50f, false},
    {"Bip01 Pelvis", 0, 0, 0.50f, 0, 0.58f, false},
    {"Bip01 Spine", 1, 0, 0.58f, 0, 0.68f, false},
    {"Bip01 Spine1", 2, 0, 0.68f, 0, 0.78f, false},
    {"Bip01 Neck", 3, 0, 0.78f, 0, 0.86f, false},
    {"Bip01 Head", 4, 0, 0.86f, 0, 1.00f, false},
    {"Bip01 L Clavicle", 3, 0, 0.80f, 0.25f, 0.79f, false},
    {"Bip01 L UpperArm", 6, 0.25f, 0.79f, 0.58f, 0.76f, false},
    {"Bip01 L ForeArm", 7, 0.58f, 0.76f, 0.88f, 0.68f, false},
    {"Bip01 L Hand", 8, 0.88f, 0.68f, 1.02f, 0.62f, false},
    {"Bip01 R Clavicle", 3, 0, 0.80f, -0.25f, 0.79f, false},
    {"Bip01 R UpperArm", 10, -0.25f, 0.79f, -0.58f, 0.76f, false},
    {"Bip01 R ForeArm", 11, -0.58f, 0.76f, -0.88f, 0.68f, false},
    {"Bip01 R Hand", 12, -0.88f, 0.68f, -1.02f, 0.62f, false},
    {"Bip01 L Thigh", 1, 0.18f, 0.50f, 0.18f, 0.27f, false},
    {"Bip01 L Calf", 14, 0.18f, 0.27f, 0.18f, 0.06f, false},
    {"Bip01 L Foot", 15, 0.18f, 0.06f, 0.18f, 0.00f, true},
    {"Bip01 R Thigh", 1, -0.18f, 0.50f, -0.18f, 0.27f, false},
    {"Bip01 R Calf", 17, -0.18f, 0.27f, -0.18f, 0.06f, false},
    {"Bip01 R Foot", 18, -0.18f, 0.06f, -0.18f, 0.00f, true},
};

}  // namespace

std::uint32_t gltf_autorig(GltfModel& model) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    Vec3 lo{kInf, kInf, kInf}, hi{-kInf, -kInf, -kInf};
    bool nan = false;
    for (const GltfMesh& mesh : model.meshes)
        for (const SkinVertex& v : mesh.vertices) {
            const Vec3 p = v.position;
            // A NaN coordinate anywhere makes the box unusable, like an
            // infinite one.
            nan = nan || std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z);
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
    if (nan || !finite(lo) || !finite(hi)) return 0;
    const float h = std::max(hi.y - lo.y, 0.001f);
    const float cx = (lo.x + hi.x) / 2, cz = (lo.z + hi.z) / 2;
    const float w = std::max(hi.x - lo.x, 0.001f) / 2, d = std::max(hi.z - lo.z, 0.001f) / 2;
    model.bones.clear();
    for (const BoneRow& row : kBipedBones) {
        RigBone b;
        b.name = row.name;
        b.parent = row.parent;
        b.head = {cx + row.head_x * w, lo.y + row.head_h * h, cz};
        b.tail = {cx + row.tail_x * w, lo.y + row.tail_h * h, row.foot ? cz + 0.55f * d : cz};
        model.bones.push_back(std::move(b));
    }
    for (GltfMesh& mesh : model.meshes)
        for (SkinVertex& v : mesh.vertices) {
            float dist[4] = {kInf, kInf, kInf, kInf};
            std::uint16_t bone[4] = {0, 0, 0, 0};
            for (std::uint16_t k = 1; k < 20; ++k) {
                const RigBone& b = model.bones[k];
                const Vec3 s = b.tail - b.head;
                const float s2 = dot(s, s);
                const float t = s2 > 1e-9f ? std::clamp(dot(v.position - b.head, s) / s2, 0.0f, 1.0f) : 0.0f;
                const float dk = length(v.position - (b.head + s * t));
                for (int slot = 0; slot < 4; ++slot) {
                    if (!(dk < dist[slot])) continue;
                    for (int m = 3; m > slot; --m) {
                        dist[m] = dist[m - 1];
                        bone[m] = bone[m - 1];
                    }
                    dist[slot] = dk;
                    bone[slot] = k;
                    break;
                }
            }
            float wk[4], sum = 0;
            for (int s = 0; s < 4; ++s) sum += wk[s] = 1.0f / (dist[s] * dist[s] + 0.0001f);
            for (int s = 0; s < 4; ++s) {
                v.joints[s] = bone[s];
                v.weights[s] = wk[s] / sum;
            }
        }
    return 20;
}

}  // namespace tovu::physics
